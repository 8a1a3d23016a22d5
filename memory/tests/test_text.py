# SPDX-FileCopyrightText: 2026 The pointers authors
# SPDX-License-Identifier: CC0-1.0

"""text.py: how every text of a run is written, for the terminal, the
pictures and the page, byte by byte."""

import html.parser
import json
import unittest
import xml.etree.ElementTree as ElementTree

from memview import text

# What each byte on its own is written as, by the rule a reader is told: C++'s
# named escapes, \x and two digits for every other byte that is not printable
# text (each byte from 0x80 up, alone, is not UTF-8), and the character itself.
NAMED = {0: "\\0", 7: "\\a", 8: "\\b", 9: "\\t", 10: "\\n", 11: "\\v", 12: "\\f", 13: "\\r"}
EXPECTED = {byte: NAMED.get(byte, "\\x%02x" % byte) if byte < 0x20 or byte >= 0x7f else chr(byte)
            for byte in range(256)}

# Characters that are UTF-8 and still not printable text, and their bytes.
UNPRINTABLE_UTF8 = [
    ("\u0085", "\\xc2\\x85"),          # a control character of the C1 set
    ("\u009b", "\\xc2\\x9b"),          # the C1 control a terminal takes to start a command
    ("\u2028", "\\xe2\\x80\\xa8"),     # the line separator
    ("\u202e", "\\xe2\\x80\\xae"),     # right-to-left override
    ("\u2067", "\\xe2\\x81\\xa7"),     # right-to-left isolate
    ("\ufffe", "\\xef\\xbf\\xbe"),     # noncharacters, which XML forbids
    ("\uffff", "\\xef\\xbf\\xbf"),
    ("\ufdd0", "\\xef\\xb7\\x90"),
    ("\U0010ffff", "\\xf4\\x8f\\xbf\\xbf"),
]
PRINTABLE_UTF8 = ["é", "ß", "世界", "😀", "\u00a0", "\ufeff", "\u200b"]


class Runs(html.parser.HTMLParser):
    """Element content as a reader sees it: (text, marked) runs, marked
    where an element of the class "byte" holds it."""

    def __init__(self, markup):
        super().__init__(convert_charrefs=True)
        self.runs, self.depth = [], 0
        self.feed("<p>%s</p>" % markup)
        self.close()

    def handle_starttag(self, tag, attributes):
        if dict(attributes).get("class") == "byte":
            self.depth += 1

    def handle_endtag(self, tag):
        if tag != "p" and self.depth:
            self.depth -= 1

    def handle_data(self, data):
        self.runs.append((data, self.depth > 0))


class Bytes(unittest.TestCase):

    def test_each_byte_alone_is_itself_or_its_escape_everywhere(self):
        for byte in range(256):
            data = bytes([byte])
            shown = EXPECTED[byte]
            with self.subTest(byte=byte):
                self.assertEqual(text.plain(data), shown)
                # Decoded first, as the records hold it, the same.
                self.assertEqual(text.plain(text.decoded(data)), shown)
                self.assertEqual(text.encoded(text.decoded(data)), data)
                escaped = shown != chr(byte)
                self.assertEqual(Runs(text.markup(data)).runs, [(shown, escaped)])
                self.assertEqual(text.attribute(data), html_escaped(shown))
                self.assertEqual(text.has_escapes(data), escaped)

    def test_a_character_that_is_utf_8_but_not_printable_is_its_bytes(self):
        for char, shown in UNPRINTABLE_UTF8:
            with self.subTest(char=hex(ord(char))):
                self.assertEqual(text.plain(char.encode("utf-8")), shown)
                self.assertEqual(text.plain(char), shown)
                self.assertEqual(Runs(text.markup("a%sb" % char)).runs,
                                 [("a", False), (shown, True), ("b", False)])
        for char in PRINTABLE_UTF8:
            with self.subTest(char=char):
                self.assertEqual(text.plain(char.encode("utf-8")), char)
                self.assertEqual(text.markup(char), char)

    def test_a_character_cut_short_is_its_bytes_and_the_text_after_it_is_text(self):
        self.assertEqual(text.plain(b"caf\xc3"), "caf\\xc3")
        self.assertEqual(text.plain(b"\xe2\x82x\xf0\x9f\x98\x80"), "\\xe2\\x82x😀")
        # A lone surrogate that is no byte of the program's, as JSON may hold.
        self.assertEqual(text.plain("\ud800"), "\\xed\\xa0\\x80")

    def test_the_kept_characters_stay_and_only_they(self):
        self.assertEqual(text.plain("a\tb\nc\rd", keep="\n"), "a\\tb\nc\\rd")
        self.assertEqual(Runs(text.markup("a\tb\nc\x1bd", keep="\n\t")).runs,
                         [("a\tb\nc", False), ("\\x1b", True), ("d", False)])


def html_escaped(shown):
    return shown.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;") \
        .replace('"', "&quot;").replace("'", "&#x27;")


class Quoted(unittest.TestCase):

    def test_a_literal_as_cpp_writes_it(self):
        cases = [
            (b"hello", '"hello"'),
            (b'say "hi"', '"say \\"hi\\""'),
            # A backslash of the text is written \\, so that \xff can only be a byte.
            (b"a\\xff", '"a\\\\xff"'),
            (b"a\xff", '"a\\xff"'),
            (b"a\xff\x1bb\\xff", '"a\\xff\\x1b" "b\\\\xff"'),
            (b"10\n", '"10\\n"'),
            (b"\x00\x01\x7f", '"\\0\\x01\\x7f"'),
            # A hexadecimal digit after \x and two digits, an octal one after
            # \0, would be read as part of the escape: the literal is split.
            (b"B\xe4ck", '"B\\xe4" "ck"'),
            (b"\xe4A", '"\\xe4" "A"'),
            (b"\xe4g", '"\\xe4g"'),
            (b"\x001", '"\\0" "1"'),
            (b"\x008", '"\\08"'),
            (b"\x00\n1", '"\\0\\n1"'),
            ("ünï".encode("utf-8"), '"ünï"'),
            (b"", '""'),
        ]
        for data, shown in cases:
            with self.subTest(data=data):
                self.assertEqual(text.quoted(data), shown)
                self.assertEqual(text.quoted(text.decoded(data)), shown)

    def test_a_character_in_single_quotes(self):
        cases = [(b"'", "'\\''"), (b'"', "'\"'"), (b"\\", "'\\\\'"), (b"\x1b", "'\\x1b'"),
                 (b"\xff", "'\\xff'"), (b"\x00", "'\\0'"), (b"a", "'a'")]
        for data, shown in cases:
            with self.subTest(data=data):
                self.assertEqual(text.quoted(data, "'"), shown)

    def test_the_escapes_of_a_literal_are_marked_and_its_other_backslashes_are_not(self):
        cases = [
            ('"a\\xff\\x1b" "b\\\\xff"', [('"a', False), ("\\xff\\x1b", True),
                                         ('" "b\\\\xff"', False)]),
            ("'\\0'", [("'", False), ("\\0", True), ("'", False)]),
            ("'\\''", [("'\\''", False)]),
            # gdb writes a byte in octal: one escape, all of it.
            ("27 '\\033'", [("27 '", False), ("\\033", True), ("'", False)]),
            # Cut short, a backslash and an x are no escape.
            ('"aaa\\x…', [('"aaa\\x…', False)]),
            ("raw \x1b here", [("raw ", False), ("\\x1b", True), (" here", False)]),
        ]
        for shown, runs in cases:
            with self.subTest(shown=shown):
                self.assertEqual(Runs(text.markup_escaped(shown)).runs, runs)


class Safety(unittest.TestCase):
    every_byte = bytes(range(256)) + "é\u0085\u202e\ufffe世".encode("utf-8") + bytes(range(256))

    def test_markup_of_every_byte_is_well_formed_xml_and_gives_the_text_back(self):
        decoded = text.decoded(self.every_byte)
        for keep in ("", "\n\t"):
            with self.subTest(keep=keep):
                markup = text.markup(decoded, keep=keep, tag="tspan")
                root = ElementTree.fromstring("<text>%s</text>" % markup)
                self.assertEqual("".join(root.itertext()), text.plain(decoded, keep))
                self.assertEqual(text.unmarked(text.markup(decoded, keep=keep)), decoded)
                attribute = ElementTree.fromstring('<a b="%s"/>' % text.attribute(decoded))
                self.assertEqual(attribute.get("b"), text.plain(decoded))

    def test_nothing_unprintable_is_left_raw(self):
        decoded = text.decoded(self.every_byte)
        for shown in (text.plain(decoded), text.quoted(decoded), text.markup(decoded),
                      text.attribute(decoded), text.json_text({"k": decoded}),
                      text.plain(decoded, keep="\n")):
            # Every character a plain ASCII graphic, a space or printable
            # text from the input, and the newline only where kept.
            left = set(shown) - set(map(chr, range(0x20, 0x7f))) - set("é世")
            self.assertLessEqual(left, {"\n"} if "\n" in shown else set(), shown[:80])
        self.assertNotIn("\n", text.plain(decoded))

    def test_json_of_every_byte_reads_back_and_is_xml_text(self):
        decoded = text.decoded(self.every_byte)
        found = text.json_text({"wrote": decoded}, indent=1)
        self.assertEqual(json.loads(found), {"wrote": decoded})
        # As a picture carries a record: with only its markup escaped.
        carried = found.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")
        self.assertEqual(ElementTree.fromstring("<m>%s</m>" % carried).text, found)


class Clip(unittest.TestCase):

    def test_it_cuts_between_characters_as_shown_never_inside_an_escape(self):
        cases = [
            ("abcdef", 6, "abcdef"),
            ("abcdefg", 6, "abcde…"),
            ("ab\x1bcd", 8, "ab\x1bcd"),
            ("ab\x1bcd", 7, "ab\x1b…"),
            ("ab\x1bcd", 6, "ab…"),
            ("ab\x1bcd", 3, "ab…"),
        ]
        for shown, most, clipped in cases:
            with self.subTest(shown=shown, most=most):
                self.assertEqual(text.clip(shown, most), clipped)
                self.assertLessEqual(text.width(text.clip(shown, most)), most)


if __name__ == "__main__":
    unittest.main()
