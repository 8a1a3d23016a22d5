# SPDX-FileCopyrightText: 2026 The pointers authors
# SPDX-License-Identifier: CC0-1.0

"""svg.py and table.py: what a picture and a table show of a record.

A picture is read here as a reader reads it: each box where it is drawn,
with the state its class gives it and the value written in it, each arrow
from where its line starts to the box its head touches, each ring round
what the statement reached, the words under the title and under each
declaration, and in the bytes view each byte under its column; and held to
the record the picture carries."""

import copy
import pathlib
import re
import unittest
import xml.etree.ElementTree as ElementTree

from memview import files, looks, svg, table
from memview.geometry import RING

from .support import EVERY_BYTE, by_name, raw, records_of, stop, with_every_byte

SVG = "{http://www.w3.org/2000/svg}"
FIXTURES = ["pointers", "frames", "branch", "heap", "structs", "arrays", "big", "lives",
            "recursion", "loop", "library"]
RUNS = {name: records_of(name).records for name in FIXTURES}
# Without the copy of the run from pt.x = 4 on: pt.y is not known.
RUNS["structs alone"] = records_of("structs", without_copy_from=1).records
ARROW_CLASSES = ("arrow", "dangling", "read", "undefined")


class Box:
    """A rectangle, or a text, that carries the object and part it draws."""

    def __init__(self, element):
        self.element = element
        self.object, _, self.path = element.get("data-object").rpartition("|")
        self.state = element.get("data-state")
        self.access = element.get("data-access")
        self.classes = element.get("class", "").split()
        if element.tag == SVG + "rect":
            self.x, self.y = float(element.get("x")), float(element.get("y"))
            self.width, self.height = float(element.get("width")), float(element.get("height"))
        else:
            self.x = self.y = self.width = self.height = None

    def holds(self, x, y):
        return self.x is not None and self.x <= x <= self.x + self.width and \
            self.y <= y <= self.y + self.height

    def touched_by(self, x, y):
        """Whether a point is just outside the box's right side or its top,
        where an arrowhead ends, clear of a ring round the box."""
        if self.x is None:
            return False
        right = 0 < x - (self.x + self.width) <= RING + 1 and self.y <= y <= self.y + self.height
        top = 0 < self.y - y <= RING + 1 and self.x <= x <= self.x + self.width
        return right or top

    def encloses(self, other):
        return self.x <= other.x and other.x + other.width <= self.x + self.width and \
            self.y <= other.y and other.y + other.height <= self.y + self.height


class Picture:
    """A picture as its reader sees it, and the record it carries."""

    def __init__(self, text):
        self.text = text
        self.root = ElementTree.fromstring(text)
        self.record, self.view = files.record_in(text)
        self.boxes = [Box(node) for node in self.root.iter() if node.get("data-object")]
        self.rects = [node for node in self.root.iter(SVG + "rect")]
        self.bands = [Box(dict_element(node)) for node in self.rects
                      if node.get("class") == "band"]
        # The rings round what the statement reached; the legend's samples,
        # below the bands, are none.
        self.rings = self.in_bands("ring")
        self.arrows = [node for node in self.root.iter(SVG + "path") if node.get("data-from")]
        self.texts = [(float(node.get("x")), float(node.get("y")), node.get("class", ""),
                       "".join(node.itertext()), node.get("text-anchor"))
                      for node in self.root.iter(SVG + "text") if node.get("x")]

    def in_bands(self, css):
        """The rectangles of a class drawn in the bands, as boxes."""
        found = [Box(dict_element(node)) for node in self.rects
                 if css in node.get("class", "").split()]
        return [box for box in found if any(band.encloses(box) for band in self.bands)]

    def boxes_of(self, object_id):
        return [box for box in self.boxes if box.object == object_id]

    def text_in(self, box):
        """The value written in a box, and whether it is faint."""
        found = [(text, "faint" in css.split()) for x, y, css, text, _ in self.texts
                 if "value" in css.split() and box.holds(x, y)]
        return found[0] if found else ("", False)

    def dot_in(self, box):
        return any(box.holds(float(node.get("cx")), float(node.get("cy")))
                   for node in self.root.iter(SVG + "circle") if node.get("class") == "dot")

    def notes(self):
        """The lines under the title, above the first band, joined as read."""
        top = min(float(node.get("y")) for node in self.rects if node.get("class") == "band")
        return [(css, text) for x, y, css, text, _ in self.texts
                if y < top and css.split()[0] == "note"]

    def under(self, x, y, css="mark"):
        """The words of the class css written under (x, y), on the next line."""
        return [text for tx, ty, tcss, text, _ in self.texts
                if tcss == css and abs(tx - x) < 0.5 and 0 < ty - y <= 30]


def dict_element(node):
    """A ring as a box: a rectangle carrying no object."""
    copied = copy.copy(node)
    copied.set("data-object", "|")
    return copied


def points(path):
    """The corners of an arrow's path of M, H and V commands."""
    words = path.split()
    x, y = float(words[1]), float(words[2])
    found = [(x, y)]
    for command, value in zip(words[3::2], words[4::2]):
        if command == "H":
            x = float(value)
        else:
            y = float(value)
        found.append((x, y))
    return found


def drawn(record):
    """The objects a values picture draws a row for."""
    return [obj for region in record["regions"] for obj in region["objects"]
            if obj["state"] != "not declared yet"]


def whole(obj):
    """Whether an object is drawn as one box: one part, all of it, and no
    array, whose elements are cells even when there is one."""
    parts = obj["parts"]
    return len(parts) == 1 and parts[0]["offset"] == 0 and parts[0]["size"] == obj["size"] and \
        not obj["type"].rstrip().endswith("]")


def padding(obj):
    """The offsets of an object's bytes no part of it takes."""
    taken = set(offset for part in obj["parts"]
                for offset in range(part["offset"], part["offset"] + part["size"]))
    return set(range(obj["size"])) - taken if obj["parts"] else set()


def hidden(obj, region):
    """A freed block whose bytes a live block of the region now holds: the
    bytes are drawn as the live block's."""
    start = int(obj["address"], 16)
    return obj["state"] == "freed" and any(
        other["state"] != "freed" and start < int(other["address"], 16) + other["size"] and
        int(other["address"], 16) < start + obj["size"] for other in region["objects"])


def box_state(obj, part):
    if obj["state"] == "leaked":
        return "leaked"
    if obj["state"] in ("gone", "freed"):
        return obj["state"]
    return part["state"]


def box_classes(obj, part):
    """The classes of a part's box: its state's look, a pointer's orange
    where that is an object's blue, and a leaked block's border."""
    state = part["state"] if obj["state"] not in ("gone", "freed") else obj["state"]
    css = looks.look(state).css
    if css == "object" and part["kind"] == "pointer":
        css = "pointer"
    return [css] + (["leaked"] if obj["state"] == "leaked" else [])


def shown_value(obj, part):
    """What a reader reads in a part's box: its value, ? where it has none,
    nullptr for a null pointer, nothing but the arrow's dot for a pointer
    to an object."""
    state = box_state(obj, part)
    target = part.get("target")
    if part["kind"] == "gap":
        return "… %d more" % part["count"]
    if part["state"] == "spare":
        return "room"
    if state in ("not set", "not known", "not declared yet") or part.get("value") is None:
        return "?"
    if part["kind"] == "pointer" and target is not None:
        if target.get("returned"):
            return "dangling"
        return {"null": "nullptr", "function": target.get("expression"),
                "unknown": part["value"]}.get(target["kind"], target["name"] if target.get(
                    "outside") is not None else "")
    if part["kind"] == "library":
        # Its length, or its string; nothing but the dot where it owns a
        # block drawn as its arrow's end.
        return svg.library_summary(part["value"], target is not None)
    return part["value"]


def expected_arrows(record):
    """Each arrow the record calls for: (from, to, kind), the kind the
    statement went through it by, or dangling, or an ordinary arrow."""
    shown = set(obj["id"] for obj in drawn(record))
    went = {}
    for item in record["followed"]:
        key = "%s|%s" % (item["pointer"], item["part_path"])
        went.setdefault(key, "undefined" if item["undefined"] else "read")
    found = set()
    for obj in drawn(record):
        if not looks.draws_arrows(obj["state"]):
            continue
        for part in obj["parts"]:
            target = part.get("target")
            if part["state"] != "set" or not target or target["kind"] != "object" or \
                    target.get("outside") is not None or target["object"] not in shown:
                continue
            source = "%s|%s" % (obj["id"], part["path"])
            kind = went.get(source, "dangling" if target.get("dangling") else "arrow")
            if target.get("dangling") and kind != "dangling" and kind != "arrow":
                kind += " dangles"
            found.add((source, "%s|%s" % (target["object"], target.get("path") or ""), kind))
    return found


MARKERS = {"arrow": "head", "dangling": "dangling-head", "read": "read-head",
           "undefined": "undefined-head"}


def stops_with_before():
    """Each stop of each fixture, with the objects of the stop before it by
    their ids."""
    for name, records in RUNS.items():
        before = {}
        for record in records:
            yield name, record, before
            before = dict((obj["id"], obj) for region in record["regions"]
                          for obj in region["objects"])


def every_stop():
    for name, records in RUNS.items():
        for record in records:
            yield name, record


class Pictures(unittest.TestCase):
    def test_every_stop_of_every_fixture_draws_both_views_with_its_record_in_them(self):
        for name, record in every_stop():
            for view, draw in (("values", svg.values), ("bytes", svg.bytes_view)):
                picture = draw(record)
                ElementTree.fromstring(picture)
                self.assertEqual(files.record_in(picture), (record, view))
                self.assertEqual(files.drawn(record, view), picture)

    def test_each_object_is_drawn_in_the_state_its_record_gives_it(self):
        for name, record in every_stop():
            picture = Picture(svg.values(record))
            for obj in [obj for region in record["regions"] for obj in region["objects"]]:
                boxes = picture.boxes_of(obj["id"])
                where = (name, record["title"], obj["id"])
                if obj["state"] == "not declared yet":
                    # No box: the band says its memory is kept.
                    self.assertEqual(boxes, [], where)
                    self.assertTrue(any(obj["name"] in text.split(": ", 1)[-1].split(", ")
                                        for _, _, css, text, _ in picture.texts
                                        if text.startswith("not declared yet, its memory kept")),
                                    where)
                    continue
                if not obj["parts"]:
                    self.assertEqual([(box.state, box.path, box.x) for box in boxes],
                                     [(obj["state"], "", None)], where)
                    continue
                parts = obj["parts"][:1] if whole(obj) else obj["parts"]
                self.assertEqual([box.path for box in boxes],
                                 [""] if whole(obj) else [part["path"] for part in parts], where)
                for box, part in zip(boxes, parts):
                    self.assertEqual((box.state, box.classes),
                                     (box_state(obj, part), box_classes(obj, part)), where)
                    self.assertEqual(box.access, part.get("access"), where)

    def test_each_box_shows_its_value_nullptr_an_arrows_dot_or_why_it_has_none(self):
        for name, record in every_stop():
            picture = Picture(svg.values(record))
            for obj in drawn(record):
                if not obj["parts"]:
                    continue
                parts = obj["parts"][:1] if whole(obj) else obj["parts"]
                for box, part in zip(picture.boxes_of(obj["id"]), parts):
                    text, faint = picture.text_in(box)
                    expected = shown_value(obj, part)
                    where = (name, record["title"], obj["id"], part["path"])
                    self.assertEqual(text, svg.clip(expected, svg.LONGEST_VALUE if whole(obj)
                                                    else svg.LONGEST_CELL), where)
                    self.assertEqual(faint, expected == "?" or box_state(obj, part) in (
                        "gone", "freed", "spare"), where)
                    # Yellow behind a value that changed since the stop before.
                    yellow = [node for node in picture.in_bands("changed") if box.encloses(node)]
                    self.assertEqual(bool(yellow), bool(part.get("changed")) and
                                     part["state"] == "set" and
                                     obj["state"] not in ("gone", "freed"), where)
                    # A dot where an arrow leaves, and only there.
                    self.assertEqual(picture.dot_in(box), part["state"] == "set" and
                                     box_state(obj, part) not in ("gone", "freed") and
                                     part["kind"] in ("pointer", "library") and
                                     expected == "" and part.get("target") is not None, where)

    def test_each_arrow_leaves_its_pointers_box_and_ends_at_the_edge_of_what_it_points_at(self):
        for name, record in every_stop():
            picture = Picture(svg.values(record))
            found = set()
            for arrow in picture.arrows:
                corners = points(arrow.get("d"))
                where = (name, record["title"], arrow.get("data-from"))
                # Its line starts in the box of the pointer it says it is.
                starts = [box for box in picture.boxes if box.holds(*corners[0])]
                self.assertEqual(len(starts), 1, where)
                source = starts[0]
                self.assertEqual(source.object, arrow.get("data-from").rpartition("|")[0], where)
                self.assertIn(source.path, ("", arrow.get("data-from").rpartition("|")[2]), where)
                # Its head touches the box of what the pointer points at.
                ends = [box for box in picture.boxes if box.touched_by(*corners[-1])]
                to_object, _, to_path = arrow.get("data-to").rpartition("|")
                target = [part.get("target") for obj in drawn(record) for part in obj["parts"]
                          if "%s|%s" % (obj["id"], part["path"]) == arrow.get("data-from")][0]
                if target.get("end"):
                    # One past the end: the faint cell after the last element.
                    cells = [node for node in picture.rects if node.get("class") == "unused"]
                    self.assertTrue(any(Box(dict_element(node)).touched_by(*corners[-1])
                                        for node in cells), where)
                elif to_path or len(picture.boxes_of(to_object)) == 1:
                    self.assertEqual(len(ends), 1, where)
                    self.assertEqual(ends[0].object, to_object, where)
                    if to_path:
                        obj = next(obj for obj in drawn(record) if obj["id"] == to_object)
                        self.assertIn(ends[0].path, (to_path, obj["name"] + to_path), where)
                else:
                    # A whole object drawn as cells: onto the top of the row
                    # of them, which may be between two.
                    cells = picture.boxes_of(to_object)
                    x, y = corners[-1]
                    self.assertTrue(cells[0].x <= x <= cells[-1].x + cells[-1].width and
                                    0 < cells[0].y - y <= RING + 1, where)
                classes = arrow.get("class").split()
                self.assertIn(classes[0], ARROW_CLASSES, where)
                self.assertEqual(arrow.get("marker-end"), "url(#%s)" % MARKERS[classes[0]], where)
                found.add((arrow.get("data-from"), arrow.get("data-to"), " ".join(classes)))
            self.assertEqual(found, expected_arrows(record), (name, record["title"]))

    def test_a_ring_round_each_box_the_statement_reached_says_how(self):
        rings = {"read": {"read"}, "write": {"written"}, "read-write": {"read", "written"}}
        seen = set()
        for name, record in every_stop():
            picture = Picture(svg.values(record))
            accessed = [box for box in picture.boxes if box.access]
            for box in accessed:
                obj = next(obj for obj in drawn(record) if obj["id"] == box.object)
                around = set(css for ring in picture.rings if ring.encloses(box)
                             for css in ring.classes if css != "ring")
                # Red round a rule broken, outside what was allowed there.
                expected = rings[box.access] if not obj.get("undefined") else \
                    {"undefined"} | rings.get(obj.get("allowed"), set())
                self.assertEqual(around, expected, (name, record["title"], box.object))
                seen |= expected
            for ring in picture.rings:
                self.assertTrue(any(ring.encloses(box) for box in accessed),
                                (name, record["title"]))
        self.assertEqual(seen, {"read", "written", "undefined"})

    def test_the_lines_under_the_title_say_what_the_statement_read_and_wrote_and_broke(self):
        verbs = {"read": "read", "write": "wrote", "read-write": "read and wrote"}
        for name, record in every_stop():
            picture = Picture(svg.values(record))
            notes = picture.notes()
            said = " ".join(text for css, text in notes)
            for access in record["accesses"]:
                if access.get("undefined"):
                    continue
                line = "%s %s%s" % (verbs[access["kind"]], access["name"],
                                    " through " + access["pointer"] if access["pointer"] else "")
                self.assertIn(line, said, (name, record["title"]))
            red = " ".join(text for css, text in notes if "undefined-text" in css.split())
            self.assertEqual(red, " ".join(found["text"] for found in record["undefined"]),
                             (name, record["title"]))
            # A rule no tool reports is said to be one.
            silent = any(found.get("seen_by") == [] for found in record["undefined"])
            self.assertEqual("neither AddressSanitizer nor memcheck reports this one" in said,
                             silent, (name, record["title"]))
            made = any(found["rule"] == "arithmetic" for found in record["undefined"])
            self.assertEqual("clang++'s -fsanitize=undefined does where the array is named"
                             in said, made, (name, record["title"]))
            # What a reader who cannot see the picture is told: each rule too.
            description = "".join(picture.root.find(SVG + "desc").itertext()).lower()
            for found in record["undefined"]:
                self.assertIn(found["text"].lower(), description, (name, record["title"]))
        # A write is never said to be a read.
        record = stop(records_of("lives"), "after line 32: *fresh += second;")
        said = [text for _, text in Picture(svg.values(record)).notes()]
        self.assertIn("wrote the block from new on line 19 through fresh", said)
        self.assertIn("read the block from new on line 19 through fresh", said)

    def test_red_is_drawn_for_undefined_behaviour_and_for_nothing_else(self):
        undefined = 0
        for name, record in every_stop():
            picture = Picture(svg.values(record))
            red = [node for node in picture.root.iter() if node.get("class") and (
                {"undefined", "undefined-text"} & set(node.get("class").split()))]
            legend = [node for node in red if node.get("class") == "undefined ring" and
                      node.get("width") == "30"]
            if record["undefined"]:
                undefined += 1
                self.assertTrue(legend, record["title"])
            else:
                self.assertEqual(red, [], (name, record["title"]))
        self.assertGreater(undefined, 0)

    def test_a_state_the_boxes_do_not_say_is_said_under_the_declaration(self):
        seen = set()
        for name, record in every_stop():
            picture = Picture(svg.values(record))
            for obj in drawn(record):
                box = picture.boxes_of(obj["id"])[0]
                labels = [(x, y) for x, y, css, text, anchor in picture.texts
                          if css == "code declaration" and anchor == "end" and
                          abs(y - (box.y + 19 if box.y is not None else y)) < 1]
                words = {"leaked": "leaked", "gone": "gone", "partly set": "partly set",
                         "not known": "not known",
                         "freed": "freed on line %s" % obj.get("freed")}.get(obj["state"])
                if obj.get("reused_by"):
                    # A freed block whose address a new block was given.
                    words = "freed on line %s, its address reused by %s" % (
                        obj["freed"], obj["reused_by"])
                    seen.add("reused")
                also = [item["name"] for item in obj["names"] if not item["path"]]
                if box.y is None or not (words or also):
                    continue
                said = picture.under(*labels[0])
                for expected in filter(None, [words, also and "also " + ", ".join(also)]):
                    self.assertTrue(any(expected in text for text in said),
                                    (name, record["title"], obj["id"], said))
                    seen.add(obj["state"] if expected == words else "also")
        self.assertEqual(seen, {"leaked", "gone", "freed", "partly set", "not known", "also",
                                "reused"})

    def test_an_element_named_by_a_reference_has_the_name_under_its_cell(self):
        record = stop(records_of("lives"), "after line 29: int &second = arr[1];")
        picture = Picture(svg.values(record))
        cell = [box for box in picture.boxes_of("main:arr") if box.path == "arr[1]"][0]
        under = [text for x, y, css, text, anchor in picture.texts
                 if css == "mark" and anchor == "middle" and cell.holds(x, cell.y) and
                 cell.y + cell.height < y < cell.y + cell.height + 40]
        self.assertEqual(under, ["also second"])

    def test_a_pointer_not_set_is_a_question_mark_whatever_its_bytes_and_null_is_nullptr(self):
        record = stop(records_of("lives"), "after line 22: int *unset;")
        unset = by_name(record, "unset")
        self.assertEqual(unset["chunks"], [[0, "00 00 00 00 00 00 00 00"]])
        picture = Picture(svg.values(record))
        self.assertEqual(picture.text_in(picture.boxes_of("main:unset")[0]), ("?", True))
        self.assertEqual(picture.text_in(picture.boxes_of("main:inner")[0]), ("nullptr", False))
        self.assertEqual([box.object for box in picture.boxes
                          if picture.text_in(box)[0] == "nullptr"], ["main:inner"])


def arrows(record):
    """The arrows of a record's values picture: (path, classes)."""
    return [(arrow.get("d"), arrow.get("class"))
            for arrow in Picture(svg.values(record)).arrows]


def segments(path):
    """The straight pieces of an arrow's path, each as ((x1, y1), (x2, y2))."""
    corners = points(path)
    return list(zip(corners, corners[1:]))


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


class Layout(unittest.TestCase):
    def test_the_read_is_the_green_arrow_and_the_stops_without_one_have_none(self):
        for record in records_of("pointers").records:
            followed = [path for path, css in arrows(record) if css == "read"]
            self.assertEqual(len(followed), len(record["followed"]), record["title"])
            self.assertEqual("green ring: what the statement read" in
                             svg.values(record), any(access["kind"] == "read"
                                                     for access in record["accesses"]))

    def test_arrows_into_one_box_land_a_head_apart_and_lanes_nest_by_span(self):
        for name, record in every_stop():
            ends = sorted(points(path)[-1] for path, _ in arrows(record))
            for (x1, y1), (x2, y2) in zip(ends, ends[1:]):
                if x1 == x2 and y1 != y2:
                    self.assertGreaterEqual(abs(y2 - y1), svg.HEAD, record["title"])
        # main.cpp's last stop: ptr3 spans one row, ptr2 and ptr1 three each,
        # overlapping; one crossing is the fewest, and the heads into i part.
        paths = [path for path, _ in arrows(records_of("pointers").records[-1])]
        self.assertEqual(crossings(paths), 1)

    def test_the_legend_has_each_mark_the_picture_uses_and_no_other(self):
        run = records_of("heap")
        first = svg.values(run.records[0])
        self.assertIn("not declared yet, a name in italics: memory the frame keeps", first)
        self.assertNotIn("not set (hatched, ?)", first)
        self.assertNotIn("freed (grey, dotted, crossed)", first)
        self.assertNotIn("arrow: a pointer", first)
        self.assertIn("arrow: a pointer", svg.values(run.records[1]))
        self.assertIn("not set (hatched, ?)", svg.values(stop(
            run, "after line 13: char *raw = static_cast<char *>(std::malloc(5));")))
        freed = svg.values(stop(run, "after line 14: delete one;"))
        for text in ("freed (grey, dotted, crossed)", "dashed arrow: a pointer that dangles"):
            self.assertIn(text, freed)
        # Pointers not declared yet have bytes, in no orange box.
        self.assertNotIn("orange: a pointer", svg.bytes_view(run.records[0]))
        self.assertIn("orange: a pointer", svg.bytes_view(run.records[1]))
        # One past the end is a faint cell of the values view only.
        end = stop(records_of("arrays"), "after line 11: int *end = a + 4;")
        self.assertIn("faint cell end", svg.values(end))
        self.assertNotIn("faint cell end", svg.bytes_view(end))
        leaked = svg.values(stop(run, "after line 15: many = nullptr;"))
        self.assertIn("leaked (thick gold border)", leaked)
        self.assertIn("nullptr in a pointer&#x27;s box: a null pointer", leaked)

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
        self.assertNotEqual(arrows(other), arrows(record))


def bytes_cells(picture):
    """Each byte of the bytes view as its reader finds it: the address of
    its row, from the label at the row's left, and its column, from the
    +0 to +7 above, with its text and whether it is faint."""
    columns = {x: int(text[1:]) for x, y, css, text, _ in picture.texts
               if re.fullmatch(r"\+[0-7]", text)}
    rows = {y: int(text, 16) for x, y, css, text, anchor in picture.texts
            if anchor == "end" and re.fullmatch(r"0x[0-9a-f]+", text)}
    cells = {}
    for x, y, css, text, anchor in picture.texts:
        if y in rows and x in columns and re.fullmatch(r"[0-9a-f]{2}|\?\?", text):
            cells[rows[y] + columns[x]] = (text, "faint" in css.split(), x, y)
    return cells


class Bytes(unittest.TestCase):
    def test_each_byte_is_under_its_column_faint_where_it_is_padding_or_has_no_value(self):
        seen = set()
        for name, record in every_stop():
            picture = Picture(svg.bytes_view(record))
            cells = bytes_cells(picture)
            paddings = picture.in_bands("padding")
            for region in record["regions"]:
                for obj in region["objects"]:
                    if not obj.get("chunks") or hidden(obj, region):
                        continue
                    start = int(obj["address"], 16)
                    data = dict((offset + k, int(byte, 16)) for offset, text in obj["chunks"]
                                for k, byte in enumerate(text.split()))
                    letters = dict((offset + k, letter) for offset, text in obj["defined"]
                                   for k, letter in enumerate(text))
                    unused = padding(obj)
                    for offset, byte in data.items():
                        text, faint, x, y = cells[start + offset]
                        where = (name, record["title"], obj["id"], offset)
                        self.assertEqual(text, "%02x" % byte, where)
                        padded = any(box.x <= x <= box.x + box.width and
                                     box.y <= y <= box.y + box.height + 10 for box in paddings)
                        self.assertEqual(padded, offset in unused, where)
                        if offset in unused:
                            self.assertTrue(faint, where)
                            seen.add("padding set" if letters[offset] == "s" else "padding")
                        elif obj["state"] in ("set", "leaked") and letters[offset] == "s":
                            self.assertFalse(faint, where)
                        elif letters[offset] != "s":
                            self.assertTrue(faint, where)
        self.assertEqual(seen, {"padding", "padding set"})

    def test_beside_a_pointers_bytes_is_the_address_they_make_and_what_is_there(self):
        record = stop(records_of("lives"), "after line 30: unset = arr + 3;")
        picture = Picture(svg.bytes_view(record))
        said = {}
        for x, y, css, text, _ in picture.texts:
            if css == "code declaration":
                said[text.split(",")[0]] = picture.under(x, y, "small")
        value = lambda name: by_name(record, name)["parts"][0]["value"]
        self.assertEqual(said["int *unset"], ["%s, 4 bytes past the end of arr" % value("unset")])
        # x's block has ended, and the block from new on line 17 is freed.
        self.assertEqual(said["int *inner"], ["%s, &x, which dangles" % value("inner")])
        self.assertEqual(said["int *old"], ["%s, the block from new on line 17, which dangles"
                                            % value("old")])

    def test_yellow_is_behind_each_byte_of_a_part_that_changed_and_no_other(self):
        seen = set()
        for name, record, before in stops_with_before():
            picture = Picture(svg.bytes_view(record))
            cells = bytes_cells(picture)
            yellow = picture.in_bands("changed")
            behind = set(at for at, (_, _, x, y) in cells.items()
                         if any(box.x <= x <= box.x + box.width and
                                box.y - 14 <= y <= box.y + box.height + 4 for box in yellow))
            expected = set()
            for region in record["regions"]:
                for obj in region["objects"]:
                    if not obj.get("chunks") or hidden(obj, region) or \
                            obj["state"] in ("gone", "freed", "not set", "not known", "spare"):
                        continue
                    start = int(obj["address"], 16)
                    letters = dict((offset + k, letter) for offset, text in obj["defined"]
                                   for k, letter in enumerate(text))
                    # The bytes of the object at the stop before, by address.
                    old = before.get(obj["id"], {})
                    was = {}
                    if old.get("chunks"):
                        was = dict((int(old["address"], 16) + offset + k, byte)
                                   for offset, text in old["chunks"]
                                   for k, byte in enumerate(text.split()))
                    now = dict((start + offset + k, byte) for offset, text in obj["chunks"]
                               for k, byte in enumerate(text.split()))
                    for part in obj["parts"]:
                        if obj.get("changed") and part.get("changed"):
                            expected.update(start + offset for offset in range(
                                part["offset"], part["offset"] + part["size"])
                                if letters.get(offset) == "s" and
                                (not was or was.get(start + offset) != now.get(start + offset)))
                    if obj["state"] == "leaked":
                        seen.add("leaked")
            self.assertEqual(behind, expected, (name, record["title"]))
            seen.add("some" if expected else "none")
        self.assertEqual(seen, {"some", "none", "leaked"})

    def test_the_legend_says_green_only_where_a_green_ring_or_arrow_is_drawn(self):
        seen = set()
        for name, record in every_stop():
            text = svg.values(record)
            picture = Picture(text)
            green = any("read" in node.get("class", "").split() and node.get("width") != "30"
                        for node in picture.root.iter()
                        if node.tag in (SVG + "rect", SVG + "path"))
            self.assertEqual("green ring: what the statement read" in text, green,
                             (name, record["title"]))
            seen.add(green)
        self.assertEqual(seen, {True, False})
        # A read through a null pointer, as the lesson's edit draws it: the
        # pointer was read, as a program may, and ringed green; its value,
        # which led to no object, is red; nothing else is.
        path = pathlib.Path(__file__).parents[2] / "doc/memory/edits/ptr1-null.svg"
        record, _ = files.record_in(path.read_text())
        picture = Picture(svg.values(record))
        self.assertEqual(record["accesses"][0]["object"], "main:ptr1")
        box = next(box for box in picture.boxes if box.object == "main:ptr1")
        self.assertEqual([ring.classes for ring in picture.rings if ring.encloses(box)],
                         [["read", "ring"]])
        red = [node for node in picture.root.iter(SVG + "text")
               if "undefined-value" in node.get("class", "").split() and
               "value" in node.get("class").split()]
        self.assertEqual([node.text for node in red], ["nullptr"])
        self.assertIn("red value in a pointer", svg.values(record))
        self.assertFalse(any("red value in a pointer" in svg.values(record)
                             for _, record in every_stop()))

    def test_the_legend_says_yellow_only_where_a_value_or_a_byte_is_drawn_on_it(self):
        seen = set()
        for name, record in every_stop():
            parts = [(obj, part) for region in record["regions"] for obj in region["objects"]
                     for part in obj["parts"] if part.get("changed")]
            # Yellow behind a value that holds one now, in a box not drawn gone or freed.
            values = any(part["state"] == "set" and obj["state"] not in ("gone", "freed")
                         for obj, part in parts)
            # Yellow behind a byte: a band of a cell's height, not the legend's swatch.
            picture = svg.bytes_view(record)
            in_bytes = any(node.get("class") == "changed" and node.get("height") == "16"
                           for node in Picture(picture).root.iter(SVG + "rect"))
            self.assertEqual("yellow behind a value" in svg.values(record), values,
                             (name, record["title"]))
            self.assertEqual("yellow behind a byte" in picture, in_bytes,
                             (name, record["title"]))
            if parts:
                seen.add((values, in_bytes))
        self.assertIn((True, True), seen)
        self.assertTrue(any(not values for values, _ in seen), seen)

    def test_an_object_over_several_rows_is_named_once_and_said_continued_after(self):
        continued = 0
        for name, record in every_stop():
            picture = Picture(svg.bytes_view(record))
            labels = [text for _, _, css, text, _ in picture.texts if css == "code declaration"]
            for label in set(label.replace(", continued", "") for label in labels):
                self.assertLessEqual(labels.count(label), 1, (name, record["title"], label))
            continued += sum(1 for label in labels if label.endswith(", continued"))
        self.assertGreater(continued, 0)

    def test_a_byte_both_read_and_read_against_a_rule_is_ringed_red(self):
        record = {"accesses": [
            {"address": "0x1000", "size": 8, "kind": "read"},
            {"address": "0x1000", "size": 4, "kind": "read", "undefined": {"text": "x"}},
            {"address": "0x1008", "size": 4, "kind": "write"},
            {"address": "0x100a", "size": 4, "kind": "read"}]}
        touched = svg.touched_bytes(record)
        self.assertEqual([touched[0x1000 + k] for k in range(14)],
                         ["undefined"] * 4 + ["read"] * 4 + ["write"] * 2 + ["read-write"] * 2 +
                         ["read"] * 2)
        # Each run of bytes ringed as it was touched: read and written, both.
        drawn = [(re.search(r'class="([a-z ]+) ring"', line).group(1),
                  re.search(r'data-bytes="([^"]+)"', line).group(1))
                 for line in svg.byte_rings(0x1000, 0x1010, 0x1000, 0, touched)]
        self.assertEqual(drawn, [("undefined", "0x1000 4"), ("read", "0x1004 4"),
                                 ("written", "0x1008 2"), ("written", "0x100a 2"),
                                 ("read", "0x100a 2"), ("read", "0x100c 2")])

    def test_each_objects_bytes_are_in_a_box_of_its_state(self):
        for name, record in every_stop():
            picture = Picture(svg.bytes_view(record))
            for obj in [obj for region in record["regions"] for obj in region["objects"]
                        if obj.get("chunks")]:
                boxes = picture.boxes_of(obj["id"])
                if not boxes:
                    continue
                state = obj["state"]
                css = looks.look(state if state != "leaked" else "set").css
                if css == "object" and any(part["kind"] == "pointer" for part in obj["parts"]):
                    css = "pointer"
                classes = [css] + (["leaked"] if state == "leaked" else [])
                for box in boxes:
                    self.assertEqual((box.state, box.classes), (state, classes),
                                     (name, record["title"], obj["id"]))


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
        self.assertEqual(runs(next(line for line in lines if "printed \"" in
                                   "".join(line.itertext()))),
                         [('printed "10', False), ("\\n", True), ('"', False)])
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
        self.assertEqual(lines[-3:], ["  the statement read ptr1",
                                      "  the statement read i through ptr1",
                                      '  the program printed "10\\n"'])

    def test_at_a_calls_first_stop_what_the_call_did_is_said_so(self):
        record = stop(records_of("frames"), "in add_one, before line 13: int r = n + 1;")
        self.assertEqual(table.table(record).split("\n")[-2:],
                         ["  the call on line 20 read main's i", "  the call on line 20 wrote n"])
        said = [text for _, text in Picture(svg.values(record)).notes()]
        self.assertEqual(said[:3], ["add_one was called from line 20", "read main's i", "wrote n"])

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

    def test_a_picture_says_a_long_output_by_its_length_and_how_it_begins(self):
        record = with_every_byte(stop(records_of("pointers"),
                                      "after line 26: cout << *ptr1 << endl;"))
        size = len(record["wrote"].encode("utf-8", "surrogateescape"))
        for picture in (svg.values(record), svg.bytes_view(record)):
            said = [text for _, text in Picture(picture).notes() if text.startswith("printed")]
            self.assertEqual(len(said), 1, said)
            self.assertTrue(said[0].startswith("printed %d bytes, which begin " % size), said)
            self.assertLessEqual(len(said[0]), 260, said)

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
        self.assertEqual(lines[-1], '  the program printed "%s"' % literal)
        # The columns line up, the escapes in a name counted as shown.
        sizes = [re.search(r"  (8|4)  ", line).start() for line in lines
                 if line.startswith(("  0x", "* 0x"))]
        self.assertEqual(len(set(sizes)), 1, lines)


if __name__ == "__main__":
    unittest.main()
