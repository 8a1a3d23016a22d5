# SPDX-FileCopyrightText: 2026 The pointers authors
# SPDX-License-Identifier: CC0-1.0

"""model.py: values, statements, what a pointer points at, and the records
of captured runs."""

import struct
import unittest

from memview import model

from .support import by_name, records_of, stop


class Values(unittest.TestCase):
    def test_a_float_or_double_is_the_fewest_digits_that_read_back_the_same(self):
        cases = [
            (struct.pack("<d", 9.999), 8, "9.999"),
            (struct.pack("<d", 0.1 + 0.2), 8, "0.30000000000000004"),
            (struct.pack("<f", 0.1), 4, "0.1"),
            (struct.pack("<d", float("nan")), 8, "nan"),
            (struct.pack("<d", float("-inf")), 8, "-inf"),
        ]
        for data, size, text in cases:
            self.assertEqual(model.float_text(data, size), text)


class Statements(unittest.TestCase):
    LINES = ["int main() {", "  int x = f(1,", "            2); // two lines", "  if (x == 0)",
             "    x = 1;", "  for (int k = 0; k < 3; k++)", "  } else", "  return x;"]

    def test_a_statement_runs_to_its_end_but_an_if_or_a_loop_is_its_head(self):
        code = lambda line: model.code_line(self.LINES, line)
        self.assertEqual(model.statement_at(code, 2), "int x = f(1, 2);")
        self.assertEqual(model.statement_at(code, 4), "if (x == 0)")
        self.assertEqual(model.statement_at(code, 6), "for (int k = 0; k < 3; k++)")
        self.assertEqual(model.statement_at(code, 7), "} else")
        self.assertEqual(model.statement_at(code, 9), "")

    def test_a_type_is_written_as_a_learner_writes_it(self):
        cases = [
            ({"type": "std::vector<int, std::allocator<int> >", "name": "v"}, "std::vector<int> v"),
            ({"type": "std::__cxx11::basic_string<char, std::char_traits<char>, "
                      "std::allocator<char> >", "name": "s"}, "std::string s"),
            ({"type": "std::unique_ptr<int, std::default_delete<int> >", "name": "u"},
             "std::unique_ptr<int> u"),
            ({"type": "int (*)(int)", "name": "f"}, "int (*f)(int)"),
            ({"type": "int [3]", "name": "a"}, "int a[3]"),
            ({"type": "int *", "name": "ptr1"}, "int *ptr1"),
        ]
        for obj, text in cases:
            obj.update(id="main:" + obj["name"])
            self.assertEqual(model.declaration(obj), text)


def scalar(object_id, name, start, size, kind="int", region="main@1", **extra):
    obj = {"id": object_id, "name": name, "type": kind, "start": start, "size": size,
           "region": region, "parts": [{"path": name, "offset": 0, "size": size, "kind": "int"}]}
    obj.update(extra)
    return obj


def array(object_id, name, start, count, step=4, region="main@1", **extra):
    # A heap block's elements are [0], [1]...: the block has no name of its
    # own to start them with.
    prefix = "" if extra.get("heap") else name
    obj = {"id": object_id, "name": name, "type": "int [%d]" % count, "start": start,
           "size": count * step, "region": region,
           "parts": [{"path": "%s[%d]" % (prefix, k), "offset": k * step, "size": step,
                      "kind": "int"} for k in range(count)]}
    obj.update(extra)
    return obj


class Targets(unittest.TestCase):
    """What a pointer points at, the one place that decides it."""

    OBJECTS = [
        array("main:a", "a", 0x1000, 4),
        scalar("main:b", "b", 0x1010, 4),
        scalar("main:i", "i", 0x1020, 4),
        {"id": "main:pt", "name": "pt", "type": "Point", "start": 0x1030, "size": 16,
         "region": "main@1", "parts": [
             {"path": "pt.tag", "offset": 0, "size": 1, "kind": "char"},
             {"path": "pt.pos.x", "offset": 4, "size": 4, "kind": "int"},
             {"path": "pt.pos.y", "offset": 8, "size": 4, "kind": "int"}]},
        scalar("set_to@2:n", "n", 0x2000, 4, region="set_to@2"),
        array("heap:1", "the block from new[] on line 9", 0x5000, 3, heap=True, how="new[]",
              alloc_line=9),
        scalar("heap:2", "the block from new on line 10", 0x6000, 4, heap=True, how="new",
               alloc_line=10, state="freed"),
        scalar("main:j", "j", 0x1040, 4, state="gone"),
    ]

    def target(self, address, size=4, here="main@1", code=None, hint=None):
        return model.target_of(address, size, self.OBJECTS, here, code, hint)

    def test_each_kind_of_place_is_named_as_the_frame_that_holds_the_pointer_writes_it(self):
        cases = [
            (dict(address=0), "null", "nullptr"),
            (dict(address=0x401000, code="twice"), "twice", "&twice"),
            (dict(address=0x1020), "i", "&i"),
            (dict(address=0x1020, here="set_to@2"), "main's i", "&main's i"),
            (dict(address=0x2000, here="set_to@2"), "n", "&n"),
            (dict(address=0x1008), "a[2]", "&a[2]"),
            (dict(address=0x1000, size=16), "a", "&a"),
            (dict(address=0x1006, size=1), "byte 2 of a[1]", "(char *)&a[1] + 2"),
            (dict(address=0x1020, size=1), "byte 0 of i", "(char *)&i"),
            (dict(address=0x1030, size=16), "pt", "&pt"),
            (dict(address=0x1038), "pt.pos.y", "&pt.pos.y"),
            (dict(address=0x1034, size=8), "pt.pos", "&pt.pos"),
            (dict(address=0x5004), "[1] of the block from new[] on line 9",
             "[1] of the block from new[] on line 9"),
            (dict(address=0x5000, size=12), "the block from new[] on line 9",
             "the block from new[] on line 9"),
            (dict(address=0x9999), "no object this view knows", "0x9999"),
        ]
        for arguments, name, expression in cases:
            target = self.target(**arguments)
            self.assertEqual((target["name"], target["expression"]), (name, expression),
                             arguments)

    def test_one_past_the_end_of_an_array_is_said_so_when_the_statement_named_the_array(self):
        # a + 4 is where b starts: the names of the statement that made the
        # pointer tell which of the two it came from.
        self.assertEqual(self.target(0x1010, hint={"end", "a"})["name"], "one past the end of a")
        self.assertTrue(self.target(0x1010, hint={"end", "a"})["end"])
        self.assertEqual(self.target(0x1010, hint={"p", "b"})["name"], "b")
        self.assertEqual(self.target(0x1010)["name"], "b")

    def test_a_pointer_to_an_object_that_has_gone_or_been_freed_dangles(self):
        self.assertTrue(self.target(0x6000)["dangling"])
        self.assertTrue(self.target(0x1040)["dangling"])
        self.assertNotIn("dangling", self.target(0x1020))


class Records(unittest.TestCase):
    """The records of captured runs."""

    def test_main_cpp_has_a_stop_before_its_first_statement_and_one_after_each(self):
        run = records_of("pointers")
        self.assertEqual([record["title"] for record in run.records], [
            "before line 19: int i = 10;", "after line 19: int i = 10;",
            "after line 20: double d = 9.999;", "after line 22: int *ptr1 = &i;",
            "after line 23: double *ptr2 = &d;", "after line 24: int *ptr3 = &i;",
            "after line 26: cout << *ptr1 << endl;", "after line 27: cout << *ptr2 << endl;",
            "after line 28: cout << *ptr3 << endl;", "after line 30: return 0;"])
        first, second = run.records[0], run.records[1]
        self.assertEqual(set(obj["state"] for obj in first["regions"][0]["objects"]), {"not set"})
        self.assertEqual(by_name(second, "i")["state"], "set")
        self.assertEqual([obj["name"] for obj in second["regions"][0]["objects"]
                          if obj["changed"]], ["i"])

    def test_each_read_through_a_pointer_is_marked_with_the_object_it_reached(self):
        run = records_of("pointers")
        reads = [(record["line"], [(item["expression"], item["target"]["name"], item["access"])
                                   for item in record["followed"]]) for record in run.records]
        self.assertEqual([read for read in reads if read[1]], [
            (26, [("*ptr1", "i", "read")]), (27, [("*ptr2", "d", "read")]),
            (28, [("*ptr3", "i", "read")])])
        self.assertEqual(stop(run, "after line 26: cout << *ptr1 << endl;")["wrote"], "10\n")

    def test_two_pointers_to_one_int_point_at_it_both(self):
        record = stop(records_of("pointers"), "after line 24: int *ptr3 = &i;")
        for name in ("ptr1", "ptr3"):
            self.assertEqual(by_name(record, name)["parts"][0]["target"]["object"], "main:i")
        self.assertEqual(by_name(record, "ptr2")["parts"][0]["target"]["object"], "main:d")

    def test_a_function_called_has_a_frame_of_its_own_and_its_return_is_said(self):
        run = records_of("frames")
        inside = stop(run, "in set_to_20, before line 10: void set_to_20(int *p) { *p = 20; }")
        self.assertEqual([region["label"] for region in inside["regions"]],
                         ["set_to_20, called from line 19", "main"])
        self.assertEqual(inside["called"], {"function": "set_to_20", "line": 19})
        pointer = by_name(inside, "p")["parts"][0]
        self.assertEqual((pointer["target"]["object"], pointer["target"]["name"]),
                         ("main:i", "main's i"))
        after = stop(run, "after line 20: int k = add_one(i);")
        self.assertEqual(after["returned"], {"function": "add_one", "value": "21"})
        self.assertEqual(len([region for region in after["regions"]
                              if region["kind"] == "frame"]), 1)

    def test_where_the_flipped_copy_left_the_path_nothing_changed_is_called_set(self):
        run = records_of("branch")
        left = stop(run, "after line 12: if (x == 0)")
        self.assertTrue(any("took another path at line 12" in note for note in left["notes"]))
        later = stop(run, "after line 13: y = 2;")
        self.assertEqual(by_name(later, "y")["state"], "not known")
        self.assertEqual(by_name(later, "x")["state"], "not set")
        self.assertEqual(sum("took another path" in note for record in run.records
                             for note in record["notes"]), 1)

    def test_a_block_freed_leaked_or_never_set_is_marked_so(self):
        run = records_of("heap")
        freed = stop(run, "after line 14: delete one;")
        block = by_name(freed, "the block from new on line 10", "heap")
        self.assertEqual(block["state"], "freed")
        self.assertTrue(by_name(freed, "one")["parts"][0]["target"]["dangling"])
        leaked = stop(run, "after line 15: many = nullptr;")
        self.assertEqual(by_name(leaked, "the block from new[] on line 11", "heap")["state"],
                         "leaked")
        raw = by_name(stop(run, "after line 13: char *raw = static_cast<char *>(std::malloc(5));"),
                      "the block from malloc on line 13", "heap")
        self.assertEqual((raw["type"], raw["state"]), ("char [5]", "not set"))

    def test_padding_is_never_a_value_and_each_member_is_set_on_its_own(self):
        record = stop(records_of("structs"), "after line 17: pp->y = 2.5;")
        pt = by_name(record, "pt")
        self.assertEqual(pt["defined"], [[0, "nppps" + "sss" + "ssssssss"]])
        self.assertEqual([(part["path"], part["state"]) for part in pt["parts"]],
                         [("pt.tag", "not set"), ("pt.x", "set"), ("pt.y", "set")])
        self.assertEqual(pt["state"], "partly set")
        self.assertEqual(by_name(record, "pp")["parts"][0]["target"]["name"], "pt")
        self.assertEqual(record["followed"][0]["target"]["name"], "pt.y")

    def test_a_declaration_without_code_before_the_first_line_has_its_stops(self):
        titles = [record["title"] for record in records_of("structs").records[:3]]
        self.assertEqual(titles, ["before line 14: Point pt;", "after line 14: Point pt;",
                                  "after line 15: pt.x = 4;"])

    def test_pointers_into_an_array_name_the_element_the_end_and_the_byte(self):
        record = records_of("arrays").records[-1]
        names = {name: by_name(record, name)["parts"][0]["target"]["name"]
                 for name in ("third", "end", "first", "inside")}
        self.assertEqual(names, {"third": "a[2]", "end": "one past the end of a",
                                 "first": "a[0]", "inside": "byte 2 of a[1]"})

    def test_the_elements_a_large_array_leaves_out_are_not_set_until_written(self):
        # big[8..262141] are drawn as one gap, known by digests alone.
        run = records_of("big")
        gap = lambda title: [part for part in by_name(stop(run, title), "big")["parts"]
                             if part["kind"] == "gap"][0]
        declared = by_name(stop(run, "after line 8: int big[262144];"), "big")
        self.assertEqual(declared["state"], "not set")
        self.assertEqual(gap("after line 10: big[262143] = 2;")["state"], "not set")
        self.assertEqual(by_name(run.records[-1], "big")["state"], "partly set")

if __name__ == "__main__":
    unittest.main()
