# SPDX-FileCopyrightText: 2026 The pointers authors
# SPDX-License-Identifier: CC0-1.0

"""svg.py and table.py: what a picture and a table show of a record."""

import copy
import re
import unittest
import xml.etree.ElementTree as ElementTree

from memview import files, svg, table

from .support import EVERY_BYTE, by_name, raw, records_of, stop, with_every_byte

SVG = "{http://www.w3.org/2000/svg}"
FIXTURES = ["pointers", "frames", "branch", "heap", "structs", "arrays", "big"]


def arrows(picture):
    return re.findall(r'<path d="([^"]*)" class="(arrow|dangling|followed)"', picture)


def segments(path):
    """The straight pieces of an arrow's path of M, H and V commands, each
    as ((x1, y1), (x2, y2))."""
    words = path.split()
    x, y = float(words[1]), float(words[2])
    pieces, k = [], 3
    while k < len(words):
        command, value = words[k], float(words[k + 1])
        end = (value, y) if command == "H" else (x, value)
        pieces.append(((x, y), end))
        x, y = end
        k += 2
    return pieces


def crossings(paths):
    """How many times one arrow's upright piece crosses another's level one,
    inside both."""
    count = 0
    for a, first in enumerate(paths):
        for b, second in enumerate(paths):
            if a == b:
                continue
            for (x1, y1), (x2, y2) in segments(first):
                if x1 != x2:
                    continue
                for (u1, v1), (u2, v2) in segments(second):
                    if v1 == v2 and min(u1, u2) < x1 < max(u1, u2) and \
                            min(y1, y2) < v1 < max(y1, y2):
                        count += 1
    return count


class Pictures(unittest.TestCase):
    def test_every_stop_of_every_fixture_draws_both_views_with_its_record_in_them(self):
        for name in FIXTURES:
            for record in records_of(name).records:
                for view, draw in (("values", svg.values), ("bytes", svg.bytes_view)):
                    picture = draw(record)
                    ElementTree.fromstring(picture)
                    self.assertEqual(files.record_in(picture), (record, view))
                    self.assertEqual(files.drawn(record, view), picture)

    def test_an_arrow_for_each_pointer_set_to_an_object_and_none_for_one_not_set(self):
        for name in FIXTURES:
            for record in records_of(name).records:
                expected = sum(1 for region in record["regions"] for obj in region["objects"]
                               if obj["state"] not in ("gone", "freed")
                               for part in obj["parts"] if part["state"] == "set" and
                               part.get("target", {}).get("kind") == "object")
                self.assertEqual(len(arrows(svg.values(record))), expected, record["title"])

    def test_the_read_is_the_green_arrow_and_the_stops_without_one_have_none(self):
        run = records_of("pointers")
        for record in run.records:
            picture = svg.values(record)
            followed = [path for path, kind in arrows(picture) if kind == "followed"]
            self.assertEqual(len(followed), len(record["followed"]), record["title"])
            self.assertEqual("green: the pointer the statement went through" in picture,
                             bool(record["followed"]))

    def test_arrows_into_one_box_land_a_head_apart_and_lanes_nest_by_span(self):
        for name in FIXTURES:
            for record in records_of(name).records:
                ends = sorted(tuple(segments(path)[-1][1]) for path, kind in arrows(svg.values(record)))
                for (x1, y1), (x2, y2) in zip(ends, ends[1:]):
                    if x1 == x2 and y1 != y2:
                        self.assertGreaterEqual(abs(y2 - y1), svg.HEAD, record["title"])
        # main.cpp's last stop: ptr3 spans one row, ptr2 and ptr1 three each,
        # overlapping; one crossing is the fewest, and the heads into i part.
        picture = svg.values(records_of("pointers").records[-1])
        paths = [path for path, kind in arrows(picture)]
        self.assertEqual(crossings(paths), 1)

    def test_the_legend_has_each_mark_the_picture_uses_and_no_other(self):
        run = records_of("heap")
        first = svg.values(run.records[0])
        self.assertIn("not set (hatched, ?)", first)
        self.assertNotIn("freed (red, dotted)", first)
        self.assertNotIn("arrow: a pointer", first)
        self.assertIn("arrow: a pointer", svg.values(run.records[1]))
        freed = svg.values(stop(run, "after line 14: delete one;"))
        for text in ("freed (red, dotted)", "red dashed arrow"):
            self.assertIn(text, freed)
        leaked = svg.values(stop(run, "after line 15: many = nullptr;"))
        self.assertIn("leaked (thick yellow border)", leaked)
        self.assertIn("nullptr in a pointer&#x27;s box: a null pointer", leaked)

    def test_not_set_never_draws_like_null(self):
        record = records_of("pointers").records[0]
        picture = svg.values(record)
        self.assertNotIn("nullptr", picture)
        self.assertEqual(picture.count('class="code value faint">?</text>'), 5)

    def test_the_bytes_view_draws_one_row_no_object_takes_and_says_a_longer_run_is_left_out(self):
        place = lambda address: {"address": hex(address), "chunks": [[0, " ".join(["00"] * 8)]]}
        starts = lambda *addresses: [row and row[0] for row in svg.grid_rows(
            [place(address) for address in addresses])]
        self.assertEqual(starts(0x520, 0x530), [0x520, 0x528, 0x530])
        self.assertEqual(starts(0x520, 0x540), [0x520, None, 0x540])

    def test_the_bytes_view_reads_a_pointer_back_from_its_highest_address_down(self):
        record = stop(records_of("pointers"), "after line 22: int *ptr1 = &i;")
        ptr1 = by_name(record, "ptr1")
        data = ptr1["chunks"][0][1].split()
        backwards = " ".join(reversed(data))
        notes = " ".join(re.findall(r'class="note">([^<]*)</text>', svg.bytes_view(record)))
        self.assertIn("read from the highest address down, %s, are the address it holds, %s"
                      % (backwards, ptr1["parts"][0]["value"]), notes)

    def test_a_picture_of_a_record_changed_is_not_the_picture_it_carries(self):
        record = stop(records_of("pointers"), "after line 24: int *ptr3 = &i;")
        other = copy.deepcopy(record)
        by_name(other, "ptr3")["parts"][0]["target"]["object"] = "main:d"
        self.assertNotEqual(arrows(svg.values(other)), arrows(svg.values(record)))


def runs(element):
    """An SVG text element as a reader sees it: (text, marked) runs, marked
    where a tspan of the class "byte" draws it apart."""
    found = []

    def walk(node, marked):
        marked = marked or node.get("class") == "byte"
        if node.text:
            found.append((node.text, marked))
        for child in node:
            walk(child, marked)
            if child.tail:
                found.append((child.tail, marked))
    walk(element, False)
    merged = []
    for text, marked in found:
        if merged and merged[-1][1] == marked:
            merged[-1] = (merged[-1][0] + text, marked)
        else:
            merged.append((text, marked))
    return merged


def texts_of(root):
    """Every text and attribute value of an element and those in it."""
    for node in root.iter():
        yield from (node.text or "", node.tail or "")
        yield from node.attrib.values()


class Escapes(unittest.TestCase):
    record = stop(records_of("pointers"), "after line 26: cout << *ptr1 << endl;")

    def test_every_byte_of_a_run_leaves_both_pictures_well_formed_with_none_raw(self):
        record = with_every_byte(self.record)
        for view, draw in (("values", svg.values), ("bytes", svg.bytes_view)):
            with self.subTest(view=view):
                picture = draw(record)
                root = ElementTree.fromstring(picture)
                self.assertEqual(raw("".join(texts_of(root))), [])
                self.assertEqual(files.record_in(picture), (record, view))
                # The title names the stop as the source has it, each byte
                # that is not text an escape.
                self.assertEqual(root.find(SVG + "title").text, "after line 26: s = %s, %s"
                                 % (svg_plain(EVERY_BYTE), view))

    def test_an_escape_is_drawn_apart_from_the_text_and_the_legend_says_so(self):
        record = copy.deepcopy(self.record)
        record["statement"] = 'puts("\x1b[1m\\x1b");'
        by_name(record, "d")["parts"][0].update(value='"a\\xff\\x1b" "b\\\\xff"')
        picture = ElementTree.fromstring(svg.values(record))
        lines = picture.findall(SVG + "text")
        # The raw byte of the source marked; the escape its author typed, text.
        self.assertEqual(runs(lines[0]), [('after line 26: puts("', False), ("\\x1b", True),
                                          ('[1m\\x1b");', False)])
        self.assertEqual(runs(next(line for line in lines if "statement wrote" in
                                   "".join(line.itertext()))),
                         [('the statement wrote "10', False), ("\\n", True), ('"', False)])
        self.assertIn([('"a', False), ("\\xff\\x1b", True), ('" "b\\\\xff"', False)],
                      [runs(line) for line in lines])
        legend = [line for line in lines if "".join(line.itertext()).startswith("pink")]
        self.assertEqual(len(legend), 1)
        # And a picture with no escape has no word of them.
        plain = svg.values(stop(records_of("pointers"), "after line 24: int *ptr3 = &i;"))
        self.assertNotIn('class="byte"', plain)
        self.assertNotIn("pink", plain)


def svg_plain(text):
    """What the terminal shows of text, by the rule of the escapes, for the
    characters support.EVERY_BYTE holds."""
    named = {0: "\\0", 7: "\\a", 8: "\\b", 9: "\\t", 10: "\\n", 11: "\\v", 12: "\\f", 13: "\\r"}
    out = ""
    for char in text:
        code = ord(char)
        if 0xdc80 <= code <= 0xdcff:
            out += "\\x%02x" % (code - 0xdc00)
        elif code < 0x20 or 0x7f <= code < 0xa0 or code in (0x2028, 0x202e) or \
                code & 0xfffe == 0xfffe:
            out += "".join(named.get(byte, "\\x%02x" % byte) for byte in char.encode("utf-8"))
        else:
            out += char
    return out


class Tables(unittest.TestCase):
    def test_each_object_is_a_line_with_its_value_or_what_it_points_at(self):
        text = table.table(stop(records_of("pointers"), "after line 26: cout << *ptr1 << endl;"))
        lines = text.split("\n")
        self.assertEqual(lines[0], "7. after line 26: cout << *ptr1 << endl;")
        self.assertEqual(lines[1], "  main")
        self.assertRegex(lines[2], r"^  0x[0-9a-f]+  double d      8  73 68 91 ed 7c ff 23 40  9\.999$")
        self.assertRegex(lines[4], r"^  0x[0-9a-f]+  int \*ptr3     8  ([0-9a-f]{2} ){8} "
                                   r"0x[0-9a-f]+ -> i$")
        self.assertEqual(lines[-2:], ["  *ptr1 read i through ptr1", '  the program wrote "10\\n"'])

    def test_aggregates_dangling_pointers_and_second_names_are_said_on_their_line(self):
        heap = records_of("heap")
        freed = table.table(stop(heap, "after line 14: delete one;"))
        self.assertRegex(freed, r"int \*one .* -> the block from new on line 10, which was freed: "
                                r"dangling\n")
        self.assertRegex(freed, r"int \[3\], new\[\] on line 11 .* \{1, \?, \?\}; partly set\n")
        structs = table.table(records_of("structs").records[-1])
        self.assertIn("{tag = ?, x = 4, y = 2.5}; partly set", structs)
        frames = table.table(stop(records_of("frames"), "after line 20: int k = add_one(i);"))
        self.assertIn("  add_one returned 21", frames)

    def test_no_byte_of_the_run_reaches_the_terminal_raw_and_what_it_wrote_is_a_literal(self):
        record = stop(records_of("pointers"), "after line 26: cout << *ptr1 << endl;")
        text = table.table(with_every_byte(record))
        self.assertEqual(raw(text), [])
        # Quoted as C++ writes a literal: the backslash and the quote escaped,
        # every other byte that is not printable text as its escape.
        named = {0: "\\0", 7: "\\a", 8: "\\b", 9: "\\t", 10: "\\n", 11: "\\v", 12: "\\f",
                 13: "\\r", 0x22: '\\"', 0x5c: "\\\\"}
        literal = "".join(named.get(byte, chr(byte) if 0x20 <= byte < 0x7f else
                                    "\\x%02x" % byte) for byte in range(256))
        literal += "\\xc2\\x85\\xc2\\x9b\\xe2\\x80\\xa8\\xe2\\x80\\xae" \
            "\\xef\\xbf\\xbe\\xef\\xbf\\xbf\\xf4\\x8f\\xbf\\xbf"
        lines = text.split("\n")
        self.assertEqual(lines[-1], '  the program wrote "%s"' % literal)
        # The columns line up, the escapes in a name counted as shown.
        sizes = [re.search(r"  (8|4)  ", line).start() for line in lines
                 if line.startswith(("  0x", "* 0x"))]
        self.assertEqual(len(set(sizes)), 1, lines)


if __name__ == "__main__":
    unittest.main()
