# SPDX-FileCopyrightText: 2026 The pointers authors
# SPDX-License-Identifier: CC0-1.0

"""The page of a run, index.html, as HTML: what each stop shows, what no
text of the run can break, and the data it reads back. What a browser does
with it is tests/page.bats's.

    python3 -m unittest discover -s memory/tests"""

import html.parser
import json
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

from memview import page  # noqa: E402 -- the package lives in the directory above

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

    def test_each_stop_has_its_line_its_pictures_and_what_was_printed_by_then(self):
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
        self.assertEqual([next(stop.all("output")).text() for stop in stops],
                         ["", "one\n", "one\n", "one\ntwo\n", "one\ntwo\n"])
        self.assertEqual([next(stop.all("h2")).text() for stop in stops],
                         [record["title"] for record in records])
        self.assertIn("p points at i", next(stops[2].all("img")).attributes["alt"])
        source_lines = list(tree.all("span", **{"class": "line"}))
        self.assertEqual([(line.attributes["id"], line.text()) for line in source_lines],
                         [("line-%d" % n, text) for n, text in enumerate(lines, 1)])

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

    def test_data_in_refuses_a_page_that_holds_no_run(self):
        for text in ("<!DOCTYPE html><p>no run</p>",
                     '<script type="application/json" id="run">{"records": [</script>',
                     '<script type="application/json" id="run">{"records": []}</script>',
                     '<script type="application/json" id="run">[1, 2]</script>'):
            with self.subTest(text=text):
                self.assertIsNone(page.data_in(text))


if __name__ == "__main__":
    unittest.main()
