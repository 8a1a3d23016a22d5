# SPDX-FileCopyrightText: 2026 The pointers authors
# SPDX-License-Identifier: CC0-1.0

"""compare.py and files.py: a run against the pictures it drew before, and
memcheck's word on the marks, and what memcheck.py makes of it."""

import copy
import json
import os
import re
import tempfile
import unittest
from unittest import mock

from memview import compare, files

from .support import by_name, fixture, records_of, stop, with_stand_in_gdb

SOURCE = ["int main() {", "  return 0;", "}"]


def shifted(record, by):
    """The record as a run at other addresses has it: every address moved,
    and with it the bytes of each pointer that holds one."""
    text = json.dumps(record)
    text = re.sub(r"0x([0-9a-f]{4,})", lambda match: "0x%x" % (int(match.group(1), 16) + by),
                  text)
    moved = json.loads(text)
    for region in moved["regions"]:
        for obj in region["objects"]:
            for part in obj["parts"]:
                if part["kind"] == "pointer" and part["state"] == "set":
                    data = int(part["value"], 16).to_bytes(8, "little")
                    offset, chunk = obj["chunks"][0]
                    cells = chunk.split()
                    at = part["offset"] - offset
                    cells[at:at + 8] = ["%02x" % byte for byte in data]
                    obj["chunks"][0][1] = " ".join(cells)
    return moved


class Normalised(unittest.TestCase):
    def test_a_run_at_other_addresses_compares_the_same(self):
        for name in ("frames", "lives", "recursion"):
            for record in records_of(name).records:
                self.assertEqual(compare.normalised(record, True),
                                 compare.normalised(shifted(record, 0x1230), True))

    def test_a_target_a_state_a_mark_a_read_or_an_order_that_differs_is_seen(self):
        record = stop(records_of("pointers"), "after line 26: cout << *ptr1 << endl;")
        changes = [
            lambda r: by_name(r, "ptr3")["parts"][0]["target"].update(object="main:d"),
            lambda r: by_name(r, "ptr3")["parts"][0]["target"].update(dangling=True),
            lambda r: by_name(r, "i").update(state="not set"),
            lambda r: by_name(r, "i")["parts"][0].update(state="not set"),
            lambda r: by_name(r, "d").update(changed=True),
            lambda r: by_name(r, "d")["parts"][0].update(changed=True),
            lambda r: by_name(r, "d")["parts"][0].update(access="write"),
            lambda r: by_name(r, "i").update(access="read-write"),
            lambda r: r["accesses"].pop(),
            lambda r: r["accesses"][0].update(kind="write"),
            lambda r: r["undefined"].append({"rule": "null", "text": "read address 0"}),
            lambda r: r.update(key="main after 26 #2"),
            lambda r: r["regions"][0]["objects"].reverse(),
            lambda r: by_name(r, "d")["parts"][0].update(value="10.0"),
            lambda r: r["regions"].pop(),
            lambda r: r.update(wrote=""),
            lambda r: r["notes"].append("a note"),
        ]
        for k, change in enumerate(changes):
            other = copy.deepcopy(record)
            change(other)
            self.assertNotEqual(compare.normalised(record, True), compare.normalised(other, True),
                                k)

    def test_without_the_layout_the_order_in_memory_is_not_compared(self):
        record = records_of("pointers").records[-1]
        other = copy.deepcopy(record)
        other["regions"][0]["objects"].reverse()
        self.assertEqual(compare.normalised(record, False), compare.normalised(other, False))


def ended(name):
    """A fixture's records with the last stop, where the program exited."""
    builder = records_of(name)
    builder.end(None, {"kind": "exited", "status": 0})
    return builder.records


class Directory(unittest.TestCase):
    """compare() on a directory a run drew, as $compare does it."""

    def setUp(self):
        self.addCleanup(files.abandon)
        temporary = tempfile.TemporaryDirectory()
        self.addCleanup(temporary.cleanup)
        self.directory = os.path.join(temporary.name, "memory")

    def draw(self, records):
        directory = files.prepare(self.directory)
        for record in records:
            files.write_stop(directory, record, 500)
        files.write_page(directory, records, "main.cpp", SOURCE, 500)

    def compare(self, records):
        said = []
        matched = compare.compare(records, self.directory, records[0]["compiler"], said.append)
        return matched, "\n".join(said)

    def path(self, record, view=0):
        return os.path.join(self.directory, files.names(record, 500)[view])

    def test_a_run_compares_with_its_own_pictures_its_end_and_its_loops_stops_among_them(self):
        for name in ("lives", "loop"):
            records = ended(name)
            self.draw(records)
            self.assertTrue(os.path.exists(self.path(records[-1])))
            self.assertTrue(files.PICTURE.match(os.path.basename(self.path(records[-1], 1))))
            self.assertEqual(self.compare(records),
                             (True, "%d pictures and the page match the run" % (2 * len(records))))

    def test_two_stops_with_one_title_are_two_stops(self):
        records = ended("loop")
        first, second = [record for record in records
                         if record["title"] == "after line 9: k < 2, the loop's test, which gave "
                         "true"]
        self.assertNotEqual(first["key"], second["key"])
        self.draw(records)
        for view in (0, 1):
            with open(self.path(second, view), encoding="utf-8") as source:
                text = source.read()
            with open(self.path(first, view), "w", encoding="utf-8") as out:
                out.write(text)
        matched, said = self.compare(records)
        self.assertFalse(matched)
        self.assertIn("has no picture of these stops of the run:\n  %s" % first["title"], said)

    def test_a_stop_missing_is_said_with_or_without_a_page(self):
        records = ended("lives")
        missing = records[3]
        for page in (True, False):
            self.draw(records)
            if not page:
                os.remove(os.path.join(self.directory, files.PAGE))
            for view in (0, 1):
                os.remove(self.path(missing, view))
            matched, said = self.compare(records)
            self.assertFalse(matched)
            self.assertIn("has no picture of these stops of the run:\n  %s" % missing["title"],
                          said)

    def test_each_picture_that_differs_from_the_run_is_said_the_end_and_a_change_mark_too(self):
        records = ended("lives")
        self.draw(records)
        run = copy.deepcopy(records)
        changed = stop_index(run, "after line 30: unset = arr + 3;")
        by_name(run[changed], "arr")["changed"] = True
        run[-1]["ended"]["status"] = 3
        matched, said = self.compare(run)
        self.assertFalse(matched)
        self.assertEqual(sorted(re.findall(r"^\S*?(\d+-[a-z0-9-]+\.svg): differs from the run",
                                           said, re.M)),
                         sorted(os.path.basename(self.path(record, view))
                                for record in (run[changed], run[-1]) for view in (0, 1)))

    def test_a_picture_changed_by_hand_is_not_the_picture_its_record_draws(self):
        records = ended("lives")
        self.draw(records)
        path = self.path(records[stop_index(records, "after line 18: delete old;")])
        with open(path, encoding="utf-8") as source:
            text = source.read()
        with open(path, "w", encoding="utf-8") as out:
            out.write(text.replace('class="freed"', 'class="object"', 1))
        matched, said = self.compare(records)
        self.assertFalse(matched)
        self.assertIn("%s: is not the picture its record draws" % path, said)


def stop_index(records, title):
    return next(k for k, record in enumerate(records) if record["title"] == title)


class Files(unittest.TestCase):
    def test_the_names_sort_in_the_order_of_the_stops(self):
        record = {"stop": 7, "where": "after", "line": 26}
        self.assertEqual(files.names(record, 500), ("007-after-line-26.svg",
                                                    "007-after-line-26-bytes.svg"))
        self.assertEqual(files.names(dict(record, part={"kind": "test"}), 500),
                         ("007-after-line-26-test.svg", "007-after-line-26-test-bytes.svg"))
        self.assertEqual(files.stem({"stop": 12, "where": "end"}, 5000), "0012-end")
        for name in ("007-after-line-26-bytes.svg", "0012-end.svg", "0012-end-bytes.svg",
                     "03-before-line-9.svg", "005-after-line-9-step.svg", "000-at-stop.svg"):
            self.assertTrue(files.PICTURE.match(name), name)
        for name in ("drawing.svg", "7-after-line.svg", "007-after-line-26.svg.bak"):
            self.assertFalse(files.PICTURE.match(name), name)

    def test_pictures_drawn_again_from_their_records_are_the_same(self):
        with tempfile.TemporaryDirectory() as directory:
            run = records_of("heap")
            files.prepare(directory)
            for record in run.records:
                files.write_stop(directory, record, 500)
            files.write_page(directory, run.records, "heap.cpp", [], 500)
            before = {name: files.read(os.path.join(directory, name))
                      for name in os.listdir(directory)}
            first = os.path.join(directory, sorted(before)[0])
            with open(first, "w", encoding="utf-8") as out:
                out.write(before[sorted(before)[0]].replace("<title", "<title x=\"1\""))
            self.assertIn("drawn again", files.redraw(directory))
            after = {name: files.read(os.path.join(directory, name))
                     for name in os.listdir(directory)}
            self.assertEqual(before, after)


class Memcheck(unittest.TestCase):
    """memcheck_disagreements on a record of one int and one block."""

    RECORD = {"title": "after line 3: x = 1;", "where": "after", "regions": [
        {"kind": "frame", "objects": [{"id": "main:x", "name": "x", "state": "partly set",
                                        "defined": [[0, "ssnn"]]}]},
        {"kind": "heap", "objects": [{"id": "heap:1", "name": "the block", "state": "leaked",
                                       "defined": [[0, "ssss"]]},
                                      {"id": "heap:2", "name": "the freed block",
                                       "state": "freed", "defined": [[0, "ffff"]]}]}],
        "undefined": []}
    AGREED = {"main:x": {0: True, 1: True, 2: False, 3: False},
              "heap:1": {0: True, 1: True, 2: True, 3: True},
              "heap:2": {0: None, 1: None, 2: False, 3: None}}

    def problems(self, bits, lost, records=None, errors=(0, 0)):
        records = records or [dict(self.RECORD, title="before"), self.RECORD]
        return compare.memcheck_disagreements(records, [0, 1], [
            (bits, lost, errors[0]), (bits, lost, errors[1])][:len(records)])

    def test_agreement_is_no_problem(self):
        self.assertEqual(self.problems(self.AGREED, {"heap:1"}), [])
        # A block marked leaked that memcheck still sees reached, by a copy
        # of its address left in a register, is for the leak check at exit.
        self.assertEqual(self.problems(self.AGREED, set()), [])

    def test_each_kind_of_disagreement_is_said(self):
        bits = {"main:x": {0: False, 1: True, 2: True, 3: False},
                "heap:1": {0: True, 1: True, 2: True, 3: True},
                "heap:2": {0: True, 1: None, 2: None, 3: None}}
        said = self.problems(bits, {"heap:1", "heap:3"})[-4:]
        self.assertEqual(said, [
            "after line 3: x = 1;: x is marked not set at byte 2, which memcheck has defined",
            "after line 3: x = 1;: x is marked set at byte 0, which memcheck has undefined",
            "after line 3: x = 1;: the freed block is marked freed at byte 0, which memcheck "
            "has addressable",
            "after line 3: x = 1;: the blocks marked leaked are ['heap:1']; memcheck finds "
            "these lost: ['heap:1', 'heap:3']"])

    def test_an_error_memcheck_found_must_be_a_rule_marked_and_one_marked_an_error(self):
        marked = dict(self.RECORD, undefined=[{"rule": "branch", "text": "the branch",
                                               "seen_by": ["memcheck"]}])
        unseen = dict(self.RECORD, undefined=[{"rule": "outside", "text": "beside",
                                               "seen_by": []}])
        before = dict(self.RECORD, title="before")
        cases = [
            ([before, self.RECORD], (0, 1), ["after line 3: x = 1;: memcheck found 1 error in "
                                             "this statement, where no rule broken is marked"]),
            ([before, marked], (0, 0), ["after line 3: x = 1;: marked the branch, which "
                                        "memcheck would see, and it found no error"]),
            ([before, marked], (0, 1), []),
            ([before, unseen], (0, 0), []),
        ]
        for records, errors, said in cases:
            self.assertEqual(self.problems(self.AGREED, {"heap:1"}, records, errors), said)
        # A run under valgrind that ended before a stop.
        self.assertEqual(compare.memcheck_disagreements([before], [3], []),
                         ["before: the run under valgrind ended before it"])


class Verdict(unittest.TestCase):
    """memcheck.check, with valgrind and gdb's stepping replaced by the
    snapshots of a fixture and memcheck's answers by the marks they should
    agree with: its status, and its word on each frame of a function that
    calls itself."""

    memcheck = with_stand_in_gdb("memcheck")

    def check(self, name, wrong=None, lost_at_exit=0):
        """What memcheck.check says of the fixture's run, and its status,
        where memcheck answers each byte as the records mark it but for
        wrong, (physical stop, object id, offset)."""
        data = fixture(name)
        builder = records_of(name)
        truth = {}
        for record, index in zip(builder.records, builder.physical):
            for region in record["regions"]:
                for obj in region["objects"]:
                    for offset, text in obj.get("defined", []):
                        for k, letter in enumerate(text):
                            bit = {"s": True, "n": False, "f": None}.get(letter, "?")
                            if (index, obj["id"], offset + k) == wrong:
                                bit = not bit
                            truth.setdefault(index, {})[int(obj["address"], 16) + offset + k] = bit
        at = [-1]

        class Run:
            breakpoints = []
            heap = mock.Mock(breakpoints=[])

            def snapshot(self):
                at[0] += 1
                return data["stops"][at[0]][0]

        work = tempfile.TemporaryDirectory()
        self.addCleanup(work.cleanup)
        session = mock.Mock(targets=[object()] * (len(data["stops"]) - 1), main_address=0,
                            processes=[], points={})
        session.temporary.return_value = work.name
        follower = mock.Mock()
        follower.follow.return_value = None
        vbits = lambda address, count: [truth[at[0]].get(address + k) for k in range(count)]
        memcheck = self.memcheck
        said = []
        with mock.patch.object(memcheck, "start_valgrind", return_value=(mock.Mock(), "vgdb")), \
                mock.patch.object(memcheck, "Run", lambda *arguments: Run()), \
                mock.patch.object(memcheck, "FreeCall", mock.Mock()), \
                mock.patch.object(memcheck, "Follower", lambda *arguments: follower), \
                mock.patch.object(memcheck, "vbits", vbits), \
                mock.patch.object(memcheck, "definitely_lost", set), \
                mock.patch.object(memcheck, "errors_found", lambda: 0), \
                mock.patch.object(memcheck, "lost_at_exit", lambda log: lost_at_exit), \
                mock.patch.object(memcheck.gdb, "parse_and_eval", lambda text: 0, create=True):
            status = memcheck.check(session, builder, said.append)
        return status, said

    def test_memcheck_agreeing_passes_and_any_disagreement_fails_the_status(self):
        status, said = self.check("recursion")
        self.assertEqual((status, said), (True, ["memcheck agrees with every mark at all 14 stops"]))
        status, said = self.check("recursion", lost_at_exit=1)
        self.assertEqual((status, said), (False, [
            "memcheck: at the exit, memcheck finds 1 block definitely lost, and the last stop "
            "marks 0 leaked"]))

    def test_each_frame_of_a_function_that_calls_itself_is_checked(self):
        records = records_of("recursion")
        deepest = stop_index(records.records, "in down, after line 11: *keep = &here;")
        index = records.physical[deepest]
        for frame in ("down#1", "down#2"):
            status, said = self.check("recursion", wrong=(index, frame + ":here", 0))
            self.assertFalse(status, frame)
            self.assertIn("memcheck: in down, after line 11: *keep = &here;: here is marked set "
                          "at byte 0, which memcheck has undefined", said, frame)


if __name__ == "__main__":
    unittest.main()
