# SPDX-FileCopyrightText: 2026 The pointers authors
# SPDX-License-Identifier: CC0-1.0

"""compare.py and files.py: a run against the pictures it drew before, and
memcheck's word on the marks."""

import copy
import json
import os
import re
import tempfile
import unittest

from memview import compare, files

from .support import by_name, records_of, stop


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
        for record in records_of("frames").records:
            self.assertEqual(compare.normalised(record, True),
                             compare.normalised(shifted(record, 0x1230), True))

    def test_a_target_a_state_a_read_or_an_order_that_differs_is_seen(self):
        record = stop(records_of("pointers"), "after line 26: cout << *ptr1 << endl;")
        changes = [
            lambda r: by_name(r, "ptr3")["parts"][0]["target"].update(object="main:d"),
            lambda r: by_name(r, "i").update(state="not set"),
            lambda r: r["followed"].clear(),
            lambda r: r["regions"][0]["objects"].reverse(),
            lambda r: by_name(r, "d")["parts"][0].update(value="10.0"),
            lambda r: r["regions"].pop(),
            lambda r: r.update(wrote=""),
        ]
        for change in changes:
            other = copy.deepcopy(record)
            change(other)
            self.assertNotEqual(compare.normalised(record, True), compare.normalised(other, True))

    def test_without_the_layout_the_order_in_memory_is_not_compared(self):
        record = records_of("pointers").records[-1]
        other = copy.deepcopy(record)
        other["regions"][0]["objects"].reverse()
        self.assertEqual(compare.normalised(record, False), compare.normalised(other, False))


class Files(unittest.TestCase):
    def test_the_names_sort_in_the_order_of_the_stops(self):
        record = {"stop": 7, "where": "after", "line": 26}
        self.assertEqual(files.names(record, 500), ("007-after-line-26.svg",
                                                    "007-after-line-26-bytes.svg"))
        self.assertEqual(files.stem({"stop": 12, "where": "end"}, 5000), "0012-end")
        self.assertTrue(files.PICTURE.match("007-after-line-26-bytes.svg"))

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

    RECORD = {"title": "after line 3: x = 1;", "regions": [
        {"kind": "frame", "objects": [{"id": "main:x", "name": "x", "state": "partly set",
                                        "defined": [[0, "ssnn"]]}]},
        {"kind": "heap", "objects": [{"id": "heap:1", "name": "the block", "state": "leaked",
                                       "defined": [[0, "ssss"]]}]}]}

    def problems(self, bits, lost):
        return compare.memcheck_disagreements([self.RECORD], [0], [(bits, lost)])

    def test_agreement_is_no_problem(self):
        bits = {"main:x": {0: True, 1: True, 2: False, 3: False},
                "heap:1": {0: True, 1: True, 2: True, 3: True}}
        self.assertEqual(self.problems(bits, {"heap:1"}), [])

    def test_each_kind_of_disagreement_is_said(self):
        bits = {"main:x": {0: False, 1: True, 2: True, 3: False},
                "heap:1": {0: True, 1: True, 2: True, 3: True}}
        said = self.problems(bits, set())
        self.assertEqual(said, [
            "after line 3: x = 1;: x is marked not set at byte 2, which memcheck has defined",
            "after line 3: x = 1;: x is marked set at byte 0, which memcheck has undefined",
            "after line 3: x = 1;: the blocks marked leaked are ['heap:1']; memcheck finds "
            "these lost: none"])


if __name__ == "__main__":
    unittest.main()
