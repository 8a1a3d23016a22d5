# SPDX-FileCopyrightText: 2026 The pointers authors
# SPDX-License-Identifier: CC0-1.0

"""The page of a run, index.html, as HTML: what each stop shows, what no
text of the run can break, and the data it reads back. What a browser does
with it is tests/page.bats's.

    python3 -m unittest discover -s memory/tests"""

import copy
import html.parser
import json
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

from memview import page  # noqa: E402 -- the package lives in the directory above

from .support import EVERY_BYTE, raw  # noqa: E402

FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures")
VOID = {"meta", "img", "input", "br", "link"}


def fixture(name):
    """The four values a page is drawn from, as files.write_page gives them."""
    with open(os.path.join(FIXTURES, name), encoding="utf-8") as text:
        data = json.load(text)
    return data["records"], [tuple(pair) for pair in data["pictures"]], data["source"], \
        data["lines"]


class Element:
    def __init__(self, tag, attributes):
        self.tag, self.attributes, self.children, self.parts = tag, dict(attributes), [], []

    def text(self):
        return "".join(part if isinstance(part, str) else part.text() for part in self.parts)

    def runs(self, marked=False):
        """The text as a reader sees it: (text, marked) runs, marked where an
        element of the class "byte" draws it apart."""
        found = []
        for part in self.parts:
            for text, mark in ([(part, marked)] if isinstance(part, str) else
                               part.runs(marked or part.attributes.get("class") == "byte")):
                if found and found[-1][1] == mark:
                    found[-1] = (found[-1][0] + text, mark)
                else:
                    found.append((text, mark))
        return found

    def texts(self):
        """Every text and attribute value in it."""
        yield from (value or "" for value in self.attributes.values())
        for part in self.parts:
            yield from [part] if isinstance(part, str) else part.texts()

    def all(self, tag=None, **attributes):
        for child in self.children:
            if (tag is None or child.tag == tag) and all(
                    child.attributes.get(key.replace("_", "-")) == value
                    for key, value in attributes.items()):
                yield child
            yield from child.all(tag, **attributes)


class Tree(html.parser.HTMLParser):
    """The elements of a page, as a browser's parser nests them."""

    def __init__(self, text):
        super().__init__(convert_charrefs=True)
        self.root = Element("#document", {})
        self.open = [self.root]
        self.feed(text)
        self.close()

    def handle_starttag(self, tag, attributes):
        element = Element(tag, attributes)
        self.open[-1].children.append(element)
        self.open[-1].parts.append(element)
        if tag not in VOID:
            self.open.append(element)

    def handle_endtag(self, tag):
        if tag in VOID:
            return
        if self.open[-1].tag != tag:
            raise AssertionError("</%s> closes <%s>" % (tag, self.open[-1].tag))
        self.open.pop()

    def handle_data(self, data):
        self.open[-1].parts.append(data)


class PageTest(unittest.TestCase):

    def test_reads_back_what_it_was_drawn_from_and_draws_the_same_page(self):
        for name in ("page-call.json", "page-markup.json"):
            data = fixture(name)
            cases = [data, data[:3] + ([],)]  # and with the source not found
            for case in cases:
                with self.subTest(fixture=name, lines=len(case[3])):
                    text = page.page(*case)
                    self.assertEqual(page.data_in(text), case)
                    self.assertEqual(page.page(*page.data_in(text)), text)
                    Tree(text)  # every element closed where it opened

    def test_each_stop_has_its_line_its_pictures_and_what_came_out_at_it(self):
        records, pictures, source, lines = fixture("page-call.json")
        tree = Tree(page.page(records, pictures, source, lines)).root
        stops = list(next(tree.all("ol", id="stops")).all("li"))
        self.assertEqual([stop.attributes["id"] for stop in stops],
                         ["stop-%d" % k for k in range(1, 6)])
        # The stop in another file marks no line of this one, and says where it is.
        self.assertEqual([stop.attributes.get("data-line") for stop in stops],
                         ["3", "3", "1", None, "4"])
        self.assertIn("line 2 of lib/other.cpp", stops[3].text())
        self.assertEqual([stop.attributes.get("data-callers") for stop in stops],
                         [None, None, "4", None, None])
        self.assertEqual([next(stop.all("img")).attributes["src"] for stop in stops],
                         [values for values, _ in pictures])
        self.assertEqual([next(stop.all("img")).attributes["data-bytes"] for stop in stops],
                         [bytes_name for _, bytes_name in pictures])
        # What came out at the stop, and only that: the script gathers the
        # rest into the stop it shows.
        self.assertEqual([next(stop.all("output")).text() for stop in stops],
                         [record["wrote"] for record in records])
        self.assertEqual([record["wrote"] for record in records],
                         ["", "one\n", "", "two\n", ""])
        self.assertEqual([next(stop.all("h2")).text() for stop in stops],
                         [record["title"] for record in records])
        self.assertIn("p points at i", next(stops[2].all("img")).attributes["alt"])
        source_lines = list(tree.all("span", **{"class": "line"}))
        self.assertEqual([(line.attributes["id"], line.text()) for line in source_lines],
                         [("line-%d" % n, text) for n, text in enumerate(lines, 1)])
        # A file that ends with a newline, as read, ends with an empty text,
        # which is no line of it.
        ended = Tree(page.page(records, pictures, source, lines + [""])).root
        self.assertEqual(len(list(ended.all("span", **{"class": "line"}))), len(lines))

    def test_no_text_of_the_run_is_taken_for_markup(self):
        records, pictures, source, lines = fixture("page-markup.json")
        tree = Tree(page.page(records, pictures, source, lines)).root
        self.assertEqual([script.attributes.get("type") for script in tree.all("script")],
                         ["application/json", None])
        # No "<" in the data at all: a browser takes "<!--" there to start a
        # part in which "</script>" no longer ends it.
        self.assertNotIn("<", next(tree.all("script", id="run")).text())
        self.assertEqual([line.text() for line in tree.all("span", **{"class": "line"})],
                         lines)
        self.assertEqual([output.text() for output in tree.all("output")],
                         [records[0]["wrote"]])
        self.assertEqual(next(tree.all("h2", **{"class": "title"})).text(),
                         records[0]["title"])
        self.assertEqual(next(tree.all("title")).text(), "a&b.cpp: memory, stop by stop")

    def test_what_the_run_wrote_is_in_the_page_once_however_many_stops_follow(self):
        records, pictures, source, lines = fixture("page-call.json")
        many = [copy.deepcopy(records[k % len(records)]) for k in range(60)]
        marker = "".join("%05d;" % k for k in range(2000))
        for record in many:
            record["wrote"] = ""
        many[0]["wrote"] = marker
        names = [("%03d.svg" % k, "%03d-bytes.svg" % k) for k in range(60)]
        text = page.page(many, names, source, lines)
        self.assertEqual(text.count("01999;"), 1)
        self.assertLess(len(text), len(marker) + 200000)
        self.assertEqual(page.data_in(text), (many, names, source, lines))

    def test_every_byte_of_a_run_is_an_escape_drawn_apart_and_reads_back(self):
        records, pictures, source, lines = fixture("page-call.json")
        records = copy.deepcopy(records)
        records[1]["wrote"] = EVERY_BYTE
        records[1]["title"] = "after line 3: s = " + EVERY_BYTE
        obj = records[1]["regions"][0]["objects"][0]
        obj["name"] = obj["parts"][0]["path"] = "i" + EVERY_BYTE
        lines = list(lines) + ["\tputs(\"\x1b[1m\\x1b\");\r", EVERY_BYTE]
        text = page.page(records, pictures, source, lines)
        self.assertEqual(page.data_in(text), (records, pictures, source, lines))
        tree = Tree(text).root
        self.assertEqual(raw("".join(tree.texts()), keep="\n\t"), [])
        # The description names the object with its escapes, and says what the
        # statement wrote as a literal, cut.
        alt = next(next(tree.all("li", id="stop-2")).all("img")).attributes["alt"]
        self.assertIn("i\\0\\x01\\x02\\x03", alt)
        self.assertIn('The program printed 276 bytes, which begin "\\0\\x01\\x02\\x03', alt)
        # The raw byte of the source marked; the escape its author typed, text;
        # the tab kept; the carriage return before the line's end, its end.
        line = next(tree.all("span", id="line-%d" % (len(lines) - 1)))
        self.assertEqual(line.runs(), [('\tputs("', False), ("\\x1b", True),
                                       ('[1m\\x1b");', False)])
        # What the program wrote as the terminal shows it, the newline and
        # the tab kept, every other byte that is not text an escape.
        wrote = next(next(tree.all("li", id="stop-2")).all("output")).runs()
        self.assertEqual(wrote, [
            ("\\0\\x01\\x02\\x03\\x04\\x05\\x06\\a\\b", True), ("\t\n", False),
            ("\\v\\f\\r" + "".join("\\x%02x" % byte for byte in range(0x0e, 0x20)), True),
            ("".join(map(chr, range(0x20, 0x7f))), False),
            ("".join("\\x%02x" % byte for byte in range(0x7f, 0x100)) +
             "\\xc2\\x85\\xc2\\x9b\\xe2\\x80\\xa8\\xe2\\x80\\xae\\xef\\xbf\\xbe\\xef\\xbf\\xbf"
             "\\xf4\\x8f\\xbf\\xbf", True)])

    def test_a_page_whose_records_carry_what_each_stop_wrote_is_read_back_too(self):
        # As pages were drawn before they held the output once: to draw again.
        records = [{"stop": 1, "wrote": "a"}, {"stop": 2, "wrote": "b"}]
        text = ('<output aria-labelledby="printed-1">a</output>'
                '<output aria-labelledby="printed-2">ab</output>'
                '<script type="application/json" id="run">%s</script>'
                % json.dumps({"records": records, "pictures": [["1.svg", "1-bytes.svg"]] * 2,
                              "source": "m.cpp", "lines": []}))
        self.assertEqual(page.data_in(text)[0], records)

    def test_data_in_refuses_a_page_that_holds_no_run(self):
        for text in ("<!DOCTYPE html><p>no run</p>",
                     '<script type="application/json" id="run">{"records": [</script>',
                     '<script type="application/json" id="run">{"records": []}</script>',
                     '<script type="application/json" id="run">[1, 2]</script>'):
            with self.subTest(text=text):
                self.assertIsNone(page.data_in(text))


if __name__ == "__main__":
    unittest.main()
