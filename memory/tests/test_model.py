# SPDX-FileCopyrightText: 2026 The pointers authors
# SPDX-License-Identifier: CC0-1.0

"""model.py, with states.py and targets.py: values, the states of bytes,
parts and objects, what a pointer points at, and the records of captured
runs."""

import struct
import unittest

from memview import model, states, svg

from .support import by_name, records_of, stop


class Values(unittest.TestCase):
    def test_a_float_or_double_is_the_fewest_digits_that_read_back_the_same(self):
        cases = [
            (struct.pack("<d", 9.999), 8, "9.999"),
            (struct.pack("<d", 0.1 + 0.2), 8, "0.30000000000000004"),
            (struct.pack("<f", 0.1), 4, "0.1"),
            # A float takes up to nine digits, never a double's seventeen.
            (bytes.fromhex("4b069e3f"), 4, "1.234567"),
            (bytes.fromhex("abaaaa3e"), 4, "0.33333334"),
            (bytes.fromhex("0100803f"), 4, "1.0000001"),
            (bytes.fromhex("01004040"), 4, "3.0000002"),
            (bytes.fromhex("0000804b"), 4, "16777216"),
            # The largest float, which fewer digits round past.
            (bytes.fromhex("ffff7f7f"), 4, "3.4028235e+38"),
            (bytes.fromhex("01000000"), 4, "1e-45"),
            (bytes.fromhex("0000c0ff"), 4, "nan"),
            (struct.pack("<d", float("nan")), 8, "nan"),
            (struct.pack("<d", float("-inf")), 8, "-inf"),
            (b"\0\0", 2, "?"),
        ]
        for data, size, text in cases:
            with self.subTest(text=text):
                self.assertEqual(model.float_text(data, size), text)
                if text not in ("nan", "-inf", "?"):
                    # Read back, the digits give the same bits.
                    self.assertEqual(struct.pack("<f" if size == 4 else "<d", float(text)), data)

    def test_a_state_is_what_the_letters_of_its_bytes_make(self):
        s, n, u = states.SET, states.NOT_SET, states.UNKNOWN
        parts = [([], "set"), ([s, s], "set"), ([n, n], "not set"), ([s, n], "partly set"),
                 ([u, s], "not known"), ([u, n], "not known")]
        for letters, state in parts:
            self.assertEqual(states.part_state(letters), state, letters)
        of = lambda *names: states.object_state([{"state": name} for name in names])
        objects = [((), "set"), (("set", "spare"), "set"), (("not set",), "not set"),
                   (("set", "not set"), "partly set"), (("set", "not known"), "not known"),
                   (("not set", "not known", "set"), "not known"), (("gone", "gone"), "gone")]
        for names, state in objects:
            self.assertEqual(of(*names), state, names)

    def test_the_elements_a_picture_leaves_out_are_set_only_where_both_runs_agree(self):
        mine = {"digest": "a", "flipped_digest": "b"}
        cases = [({"digest": "a"}, "set"), ({"digest": "b", "flipped_digest": "a"}, "not set"),
                 ({"digest": "c", "flipped_digest": "d"}, "partly set"), (None, "partly set")]
        for theirs, state in cases:
            self.assertEqual(states.gap_state(mine, theirs), state, theirs)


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
        {"id": "heap:3", "name": "the block from new on line 13", "type": "Node",
         "start": 0x7000, "size": 16, "region": "heap", "heap": True, "how": "new",
         "alloc_line": 13, "parts": [
             {"path": ".value", "offset": 0, "size": 4, "kind": "int"},
             {"path": ".next", "offset": 8, "size": 8, "kind": "pointer"}]},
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
            (dict(address=0x7008, size=8), "next of the block from new on line 13",
             "next of the block from new on line 13"),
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

    def test_within_the_object_it_was_made_from_a_pointer_is_a_part_its_end_or_outside(self):
        a, i = self.OBJECTS[0], self.OBJECTS[2]
        returned = dict(i, returned="set_to", name="r")
        cases = [
            (0x1004, a, True, {"name": "a[1]", "path": "[1]"}),
            (0x1010, a, True, {"name": "one past the end of a", "end": True,
                               "expression": "a + 4"}),
            (0x1024, i, True, {"name": "one past the end of i", "end": True,
                               "expression": "&i + 1"}),
            # Two rows of three: one past the end is after the second row.
            (0x1018, dict(a, name="m", type="int [2][3]", size=24), True,
             {"name": "one past the end of m", "end": True, "expression": "m + 2"}),
            (0x1018, a, True, {"name": "8 bytes past the end of a", "outside": 24,
                               "expression": "(char *)&a + 24"}),
            (0x0ff8, a, True, {"name": "8 bytes before a", "outside": -8}),
            (0x1020, i, False, {"name": "i", "dangling": True}),
            (0x1028, i, False, {"outside": 8, "dangling": True}),
            (0x1020, returned, False, {"returned": "set_to", "dangling": True,
                                       "name": "set_to's r, whose call has returned"}),
        ]
        for address, item, alive, expected in cases:
            target = model.target_within(address, 4, item, "main@1", alive)
            with self.subTest(address=hex(address), alive=alive):
                self.assertEqual(target["kind"], "object")
                self.assertEqual(target["object"], item["id"])
                self.assertEqual({key: target.get(key) for key in expected}, expected)
                self.assertEqual(target.get("dangling", False), not alive)
                # It is never outside where it is one past the end or inside.
                self.assertEqual("outside" in target, "outside" in expected)
        unknown = model.target_within(0x1000, 4, {"id": "x", "size": 4}, "main@1", True)
        self.assertEqual(unknown["kind"], "unknown")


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
        self.assertEqual(set(obj["state"] for obj in first["regions"][0]["objects"]),
                         {"not declared yet"})
        self.assertEqual(by_name(second, "i")["state"], "set")
        self.assertEqual(by_name(second, "d")["state"], "not declared yet")
        self.assertEqual([obj["name"] for obj in second["regions"][0]["objects"]
                          if obj["changed"]], ["i"])
        self.assertEqual(by_name(stop(run, "after line 20: double d = 9.999;"), "d")["state"],
                         "set")

    def test_each_read_through_a_pointer_is_marked_with_the_object_it_reached(self):
        run = records_of("pointers")
        reads = [(record["line"], [(item["expression"], item["target"]["name"], item["access"])
                                   for item in record["followed"]]) for record in run.records]
        self.assertEqual([read for read in reads if read[1]], [
            (26, [("*ptr1", "i", "read")]), (27, [("*ptr2", "d", "read")]),
            (28, [("*ptr3", "i", "read")])])
        record = stop(run, "after line 26: cout << *ptr1 << endl;")
        self.assertEqual(record["wrote"], "10\n")
        self.assertEqual([(access["kind"], access["object"], access["pointer"])
                          for access in record["accesses"]],
                         [("read", "main:ptr1", None), ("read", "main:i", "ptr1")])
        self.assertEqual((by_name(record, "i")["access"], by_name(record, "ptr1")["access"]),
                         ("read", "read"))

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

    def test_where_the_flipped_copy_left_the_path_a_byte_keeps_its_letter_till_it_changes(self):
        run = records_of("branch")
        left = stop(run, "after line 12: x == 0, the test of the if, which gave true")
        self.assertTrue(any("took another path at line 12" in note for note in left["notes"]))
        self.assertEqual([found["rule"] for found in left["undefined"]], ["branch"])
        later = stop(run, "after line 13: y = 2;")
        # y = 2 stores a constant: set, with or without the copy.
        self.assertEqual(by_name(later, "y")["state"], "set")
        self.assertEqual(by_name(later, "x")["state"], "not set")
        self.assertEqual(sum("took another path" in note for record in run.records
                             for note in record["notes"]), 1)

    def test_a_part_not_known_makes_its_object_not_known_not_partly_set(self):
        # From pt.x = 4 on without the copy: pp->y = 2.5 changes two bytes of
        # pt.y, which can no longer be told set or not.
        record = records_of("structs", without_copy_from=1).records[-1]
        pt = by_name(record, "pt")
        self.assertEqual([(part["path"], part["state"]) for part in pt["parts"]],
                         [("pt.tag", "not set"), ("pt.x", "set"), ("pt.y", "not known")])
        self.assertEqual(pt["state"], "not known")
        self.assertEqual(pt["defined"], [[0, "nnnn" "ssss" "nnnnnnuu"]])

    def test_a_block_freed_leaked_or_never_set_is_marked_so(self):
        run = records_of("heap")
        freed = stop(run, "after line 14: delete one;")
        block = by_name(freed, "the block from new on line 10", "heap")
        self.assertEqual(block["state"], "freed")
        self.assertEqual(block["defined"], [[0, "ffff"]])
        self.assertTrue(by_name(freed, "one")["parts"][0]["target"]["dangling"])
        leaked = stop(run, "after line 15: many = nullptr;")
        self.assertEqual(by_name(leaked, "the block from new[] on line 11", "heap")["state"],
                         "leaked")
        self.assertEqual(by_name(leaked, "many")["parts"][0]["target"]["kind"], "null")
        raw = by_name(stop(run, "after line 13: char *raw = static_cast<char *>(std::malloc(5));"),
                      "the block from malloc on line 13", "heap")
        self.assertEqual((raw["type"], raw["state"]), ("char [5]", "not set"))
        # A block freed is freed, not leaked, whether or not a pointer still
        # holds its address.
        gone = stop(run, "after line 16: std::free(raw);")
        self.assertEqual(by_name(gone, "the block from malloc on line 13", "heap")["state"],
                         "freed")
        lives = records_of("lives")
        unnamed = by_name(stop(lives, "after line 20: delete new int(3);"),
                          "the block from new on line 20", "heap")
        self.assertEqual(unnamed["state"], "freed")

    def test_a_block_whose_bytes_the_allocator_changed_as_it_was_freed_says_so(self):
        run = records_of("heap")
        said = "the block from new on line 10 was freed, and the allocator wrote into it"
        notes = dict((record["title"], " ".join(record["notes"])) for record in run.records)
        self.assertIn(said, notes["after line 14: delete one;"])
        self.assertIn("the block from malloc on line 13 was freed", notes[
            "after line 16: std::free(raw);"])
        self.assertEqual([title for title, text in notes.items() if "was freed" in text],
                         ["after line 14: delete one;", "after line 16: std::free(raw);"])

    def test_padding_is_never_a_value_and_each_member_is_set_on_its_own(self):
        record = stop(records_of("structs"), "after line 17: pp->y = 2.5;")
        pt = by_name(record, "pt")
        # The letters say whether each byte was set; the padding, 1 to 3,
        # is found from the parts, and the program never wrote it.
        self.assertEqual(pt["defined"], [[0, "nnnn" + "ssss" + "ssssssss"]])
        self.assertEqual(svg.padding_offsets(pt, 0, pt["size"]), {1, 2, 3})
        self.assertEqual([(part["path"], part["state"]) for part in pt["parts"]],
                         [("pt.tag", "not set"), ("pt.x", "set"), ("pt.y", "set")])
        self.assertEqual(pt["state"], "partly set")
        self.assertEqual(by_name(record, "pp")["parts"][0]["target"]["name"], "pt")
        self.assertEqual(record["followed"][0]["target"]["name"], "pt.y")

    def test_a_declaration_without_code_before_the_first_line_has_its_stops(self):
        titles = [record["title"] for record in records_of("structs").records[:3]]
        self.assertEqual(titles, ["before line 14: Point pt;", "after line 14: Point pt;",
                                  "after line 15: pt.x = 4;"])

    def test_a_statement_over_several_lines_is_one_stop_titled_by_all_of_it(self):
        run = records_of("lives")
        record = stop(run, "after line 27: int arr[2] = {5, 6};")
        self.assertEqual(record["statement"], "int arr[2] = {5, 6};")
        self.assertNotIn(28, [record["line"] for record in run.records])
        self.assertEqual([part.get("value") for part in by_name(record, "arr")["parts"]],
                         ["5", "6"])

    def test_pointers_into_an_array_name_the_element_the_end_and_the_byte(self):
        record = records_of("arrays").records[-1]
        names = {name: by_name(record, name)["parts"][0]["target"]["name"]
                 for name in ("third", "end", "first", "inside")}
        self.assertEqual(names, {"third": "a[2]", "end": "one past the end of a",
                                 "first": "a[0]", "inside": "byte 2 of a[1]"})

    def test_the_elements_a_large_array_leaves_out_are_not_set_until_written(self):
        # big[8..262141] are drawn as one gap, known by digests alone.
        gap = lambda record: [part for part in by_name(record, "big")["parts"]
                              if part["kind"] == "gap"][0]
        run = records_of("big")
        declared = by_name(stop(run, "after line 8: int big[262144];"), "big")
        self.assertEqual(declared["state"], "not set")
        self.assertEqual(gap(stop(run, "after line 10: big[262143] = 2;"))["state"], "not set")
        self.assertEqual(by_name(run.records[-1], "big")["state"], "partly set")
        # Without the copy of the run to compare them with, nothing tells.
        alone = records_of("big", without_copy_from=2)
        self.assertEqual([gap(record)["state"] for record in alone.records[2:]],
                         ["not set", "not known", "not known"])


class Lives(unittest.TestCase):
    """When an object's life starts and ends, and what a pointer made in one
    life of an object points at after it."""

    RUN = records_of("lives")

    def at(self, line):
        return next(record for record in self.RUN.records if record["line"] == line)

    def test_a_variable_is_not_declared_yet_until_its_declaration_runs(self):
        first = self.RUN.records[0]
        self.assertEqual(set(obj["state"] for obj in first["regions"][0]["objects"]),
                         {"not declared yet"})
        declared = [(record["line"], obj["name"]) for record in self.RUN.records
                    for obj in record["regions"][0]["objects"]
                    if obj["state"] != "not declared yet" and not any(
                        obj["id"] == earlier["id"] and earlier["state"] != "not declared yet"
                        for before in self.RUN.records[:self.RUN.records.index(record)]
                        for earlier in before["regions"][0]["objects"])]
        self.assertEqual(declared, [(17, "old"), (19, "fresh"), (21, "inner"), (22, "unset"),
                                    (24, "x"), (27, "arr"), (31, "t")])
        # Its bytes are kept, but no part of it holds a value yet.
        undeclared = by_name(first, "old")
        self.assertEqual([part["state"] for part in undeclared["parts"]], ["not declared yet"])
        self.assertNotIn("value", undeclared["parts"][0])
        self.assertFalse(undeclared["changed"])

    def test_a_variable_of_a_block_is_gone_once_the_block_ends_and_pointers_to_it_dangle(self):
        inside, after = self.at(25), self.at(26)
        self.assertEqual((by_name(inside, "x")["state"], by_name(after, "x")["state"]),
                         ("set", "gone"))
        self.assertEqual(after["statement"], "}")
        target = by_name(after, "inner")["parts"][0]["target"]
        self.assertEqual((target["object"], target.get("dangling")), ("main:x", True))
        self.assertNotIn("dangling", by_name(inside, "inner")["parts"][0]["target"])

    def test_a_pointer_to_a_freed_block_dangles_when_a_new_block_takes_its_address(self):
        record = self.at(19)
        old, fresh = by_name(record, "old"), by_name(record, "fresh")
        self.assertEqual(old["parts"][0]["value"], fresh["parts"][0]["value"])
        self.assertEqual((old["parts"][0]["target"]["object"],
                          old["parts"][0]["target"].get("dangling")), ("heap:1", True))
        self.assertEqual((fresh["parts"][0]["target"]["object"],
                          fresh["parts"][0]["target"].get("dangling")), ("heap:2", None))
        self.assertEqual([(obj["id"], obj["state"]) for obj in record["regions"][1]["objects"]],
                         [("heap:1", "freed"), ("heap:2", "set")])
        self.assertEqual([obj.get("reused_by") for obj in record["regions"][1]["objects"]],
                         ["new on line 19", None])
        # The last statement reads through old: the freed block, not the
        # live one at its address, which both tools' allocators would have
        # put elsewhere.
        last = self.RUN.records[-1]
        self.assertEqual([(found["rule"], found["place"], found["seen_by"])
                          for found in last["undefined"]],
                         [("dangling", "heap", ["AddressSanitizer", "memcheck"])])
        self.assertEqual((by_name(last, "the block from new on line 17", "heap").get("access"),
                          by_name(last, "the block from new on line 19", "heap").get("access")),
                         ("read", None))

    def test_a_pointer_outside_the_object_it_was_made_from_says_so(self):
        target = by_name(self.at(30), "unset")["parts"][0]["target"]
        self.assertEqual((target["object"], target["outside"], target["name"]),
                         ("main:arr", 12, "4 bytes past the end of arr"))
        self.assertEqual(by_name(self.at(29), "unset")["state"], "not set")

    def test_making_a_pointer_outside_its_object_is_undefined_where_it_is_made_only(self):
        made = [(record["line"], found["rule"], found["text"], found["seen_by"])
                for record in self.RUN.records for found in record["undefined"]
                if found["rule"] == "arithmetic"]
        self.assertEqual(made, [(30, "arithmetic", "made the address 4 bytes past the end of "
                                 "arr for unset, outside the object it was made from: undefined "
                                 "behaviour",
                                 [])])
        self.assertTrue(by_name(self.at(30), "unset").get("undefined"))
        # One past the end is a pointer C++ allows.
        arrays = records_of("arrays").records
        self.assertTrue(any(part.get("target", {}).get("end") for record in arrays
                            for region in record["regions"] for obj in region["objects"]
                            for part in obj["parts"]))
        self.assertEqual([found for record in arrays for found in record["undefined"]
                          if found["rule"] == "arithmetic"], [])

    def test_a_reference_names_the_element_it_is_bound_to(self):
        self.assertEqual(by_name(self.at(29), "arr")["names"],
                         [{"name": "second", "type": "int &", "path": "arr[1]"}])
        self.assertEqual(by_name(self.at(27), "arr")["names"], [])

    def test_a_statement_that_reads_and_writes_through_a_pointer_says_both(self):
        record = self.at(32)
        block = "the block from new on line 19"
        self.assertEqual([(access["kind"], access["object"], access["name"], access["pointer"])
                          for access in record["accesses"]], [
            ("read", "main:fresh", "fresh", None), ("read", "heap:2", block, "fresh"),
            ("read", "main:arr", "arr[1]", None), ("write", "heap:2", block, "fresh")])
        # fresh is read twice, and said once, with how many times.
        self.assertEqual(record["accesses"][0]["times"], 2)
        self.assertEqual(by_name(record, "the block from new on line 19", "heap")["access"],
                         "read-write")
        self.assertEqual([(item["pointer"], item["access"], item["target"]["object"])
                          for item in record["followed"]],
                         [("main:fresh", "read", "heap:2"), ("main:fresh", "write", "heap:2")])


class Recursion(unittest.TestCase):
    """A function that calls itself: each call's frame its own."""

    RUN = records_of("recursion")

    def test_each_call_is_told_apart_and_a_pointer_to_a_returned_calls_local_dangles(self):
        deepest = stop(self.RUN, "in down, after line 11: *keep = &here;")
        self.assertEqual([[obj["id"] for obj in region["objects"]]
                          for region in deepest["regions"]],
                         [["down#2:keep", "down#2:n", "down#2:here"],
                          ["down#1:keep", "down#1:n", "down#1:here"], ["main:kept", "main:total"]])
        self.assertEqual(by_name(deepest, "kept")["parts"][0]["target"]["object"], "down#2:here")
        back = stop(self.RUN, "in down, after line 13: here += down(n - 1, keep);")
        target = by_name(back, "kept")["parts"][0]["target"]
        self.assertEqual((target["returned"], target["dangling"]), ("down", True))
        self.assertEqual(by_name(back, "here")["id"], "down:here")

    def test_a_frame_whose_function_is_called_again_keeps_its_values_unchanged(self):
        # The outer call's objects are named down#1 while the inner call
        # runs, and down again once it has returned: their values stay.
        for title in ("in down, before line 9: int here = n;", "in down, after line 13: "
                      "here += down(n - 1, keep);"):
            records = [record for record in self.RUN.records if record["title"] == title]
            record = records[-1]
            outer = [region for region in record["regions"]
                     if region["label"] == "down, called from line 19"][0]
            changed = [obj["name"] for obj in outer["objects"] if obj["changed"]]
            self.assertEqual(changed, [], title)


if __name__ == "__main__":
    unittest.main()
