# SPDX-FileCopyrightText: 2026 The pointers authors
# SPDX-License-Identifier: CC0-1.0

"""Every byte value through the memory view: a program that holds each of
them in a string, a string literal, a source line and what it writes, and
names of its objects that hold every byte a name can, and the check of
what a run of the view made of it: the table on the terminal or in a file,
each picture and the page.

    /usr/bin/python3 tests/memory_escapes.py program FILE
    /usr/bin/python3 tests/memory_escapes.py on-terminal OUTPUT COMMAND...
    /usr/bin/python3 tests/memory_escapes.py check TABLE DIRECTORY

program writes the C++ program to FILE. on-terminal runs COMMAND with its
standard output and error on a new pseudo-terminal, as in a terminal
window, and writes what the terminal got to OUTPUT. check reads the table
the view printed, from the file TABLE, and the pictures and the page in
DIRECTORY, as XML and HTML parsers read them, and prints a line for each
fault it finds; it exits 1 if it found one.

What is checked is read as a reader reads it: each text as it shows, each
escape the view draws apart from the text (an element of the class "byte")
as one run. The escapes expected are written out here by the rule a reader
is told, C++'s own, not by the view's code."""

import html.parser
import os
import pty
import re
import sys
import unicodedata
import xml.etree.ElementTree as ElementTree

SVG = "{http://www.w3.org/2000/svg}"

# The letters of the names: every byte from 0x80 to 0xbf after another, and
# each first byte of a character that g++ and clang++ both take in a name
# (0xc2 to 0xed, 0xef and 0xf0; the others begin private-use or unassigned
# characters, or none).
NAME_ONE = "a" + "".join(chr(code) for code in range(0xc0, 0x100) if code not in (0xd7, 0xf7)) + \
    "\u0117\u0137"
NAME_TWO = "b" + "".join(chr(code) for code in (
    0x00aa, 0x00c0, 0x0100, 0x0140, 0x0180, 0x01c0, 0x0200, 0x0240, 0x0280, 0x02c0, 0x0305, 0x0342,
    0x0386, 0x03c0, 0x0400, 0x0440, 0x0480, 0x04c0, 0x0500, 0x0540, 0x0580, 0x05c1, 0x0610, 0x0640,
    0x0680, 0x06c0, 0x0710, 0x0740, 0x0780, 0x07ca, 0x0800, 0x1000, 0x2071, 0x3005, 0x4000, 0x5000,
    0x6000, 0x7000, 0x8000, 0x9000, 0xa000, 0xb000, 0xc000, 0xd000, 0xfa0e, 0x10000))

# The source line: every byte but the newline and the carriage return, at
# which both compilers end a line, in a comment, which code_line keeps.
RAW = bytes(byte for byte in range(256) if byte not in (0x0a, 0x0d))
RAW_LINE = b"  int raw = 3; /* " + RAW + b" */"

NAMED = {0: "\\0", 7: "\\a", 8: "\\b", 9: "\\t", 10: "\\n", 11: "\\v", 12: "\\f", 13: "\\r"}


def escape(byte):
    return NAMED.get(byte, "\\x%02x" % byte)


def escapes(first, last):
    return "".join(escape(byte) for byte in range(first, last + 1))


def literal(first, last):
    return '"%s"' % "".join("\\x%02x" % byte for byte in range(first, last + 1))


def program():
    return b"\n".join([
        b"#include <cstdio>",
        b"#include <string>",
        b"",
        b"int main() {",
        b"  std::string low, high;",
        b"  for (int k = 0; k < 128; ++k) low += char(k);",
        b"  for (int k = 128; k < 256; ++k) high += char(k);",
        ("  const char *literals[] = {%s, %s, %s, %s};" % (
            literal(1, 63), literal(64, 127), literal(128, 191), literal(192, 255))).encode(),
        ("  int %s = 1;" % NAME_ONE).encode(),
        ("  int %s = 2;" % NAME_TWO).encode(),
        RAW_LINE,
        b"  std::fwrite(low.data(), 1, low.size(), stdout);",
        b"  std::fwrite(high.data(), 1, high.size(), stdout);",
        b"  std::fflush(stdout);",
        ("  return %s + %s + raw + literals[0][0];" % (NAME_ONE, NAME_TWO)).encode(),
        b"}",
        b""])


RAW_STOP = "after line 11: "
WRITE_STOP = "after line 14: std::fflush(stdout);"

# What a reader sees of the bytes 0x00 to 0x7f, as runs of (text, drawn
# apart): in a source line and in the page's output, where a newline and a
# tab are themselves; and quoted, as what a statement wrote is.
SOURCE_RUNS = [("  int raw = 3; /* ", False), (escapes(0, 8), True), ("\t", False),
               ("\\v\\f" + escapes(0x0e, 0x1f), True), ("".join(map(chr, range(0x20, 0x7f))), False)]
OUTPUT_RUNS = [(escapes(0, 8), True), ("\t\n", False), (escapes(0x0b, 0x1f), True),
               ("".join(map(chr, range(0x20, 0x7f))), False)]
QUOTED = escapes(0, 0x1f) + "".join(map(chr, range(0x20, 0x7f))).replace("\\", "\\\\") \
    .replace('"', '\\"') + "\\x7f"


def unprintable(text, keep="\n"):
    """The characters that must never be raw where the view writes them."""
    return sorted(set(char for char in text if char not in keep and (
        unicodedata.category(char) in ("Cc", "Cs", "Zl", "Zp") or
        0xfdd0 <= ord(char) <= 0xfdef or ord(char) & 0xfffe == 0xfffe or
        char in "\u061c\u200e\u200f\u202a\u202b\u202c\u202d\u202e\u2066\u2067\u2068\u2069")))


faults = []


def fault(what):
    faults.append(what)
    print("not ok: %s" % what)


def merged(found):
    out = []
    for text, marked in found:
        if not text:
            continue
        if out and out[-1][1] == marked:
            out[-1] = (out[-1][0] + text, marked)
        else:
            out.append((text, marked))
    return out


def check_table(path):
    with open(path, "rb") as table:
        data = table.read()
    # On a terminal each newline comes as a carriage return and a line feed.
    data = data.replace(b"\r\n", b"\n")
    try:
        text = data.decode("utf-8")
    except UnicodeDecodeError as error:
        fault("the table is not UTF-8: %s" % error)
        text = data.decode("utf-8", errors="replace")
    if unprintable(text):
        fault("the table holds raw %s" % ", ".join("U+%04X" % ord(char) for char in
                                                  unprintable(text)))
    lines = text.split("\n")
    for name in (NAME_ONE, NAME_TWO):
        if not any(re.search(r"  int %s +4  " % re.escape(name), line) for line in lines):
            fault("no line of the table declares int %s" % name)
    title = [line for line in lines if re.match(r"\d+\. %s" % RAW_STOP, line)]
    want = "int raw = 3; /* %s " % escapes(0, 8)
    if not title or want not in title[0] or escapes(0x0e, 0x1b) not in title[0] or \
            "".join(map(chr, range(0x21, 0x7f))) + "\\x7f" not in title[0]:
        fault("the table's title of the stop after the line of raw bytes is %r" % title[:1])
    wrote = [line for line in lines if line.startswith("  the program printed ")]
    if len(wrote) != 1 or not wrote[0].startswith('  the program printed "%s' % QUOTED):
        fault("what the program wrote is not the literal of its bytes: %r" % wrote[:1])


def texts_of(root):
    for node in root.iter():
        yield node.text or ""
        yield node.tail or ""
        yield from node.attrib.values()


def svg_runs(element, marked=False):
    found = [(element.text or "", marked)]
    for child in element:
        found += svg_runs(child, marked or child.get("class") == "byte")
        found.append((child.tail or "", marked))
    return merged(found)


def check_pictures(directory):
    names = sorted(name for name in os.listdir(directory) if name.endswith(".svg"))
    if len(names) < 2:
        fault("%s holds no pictures" % directory)
    chars = set()
    for name in names:
        try:
            root = ElementTree.parse(os.path.join(directory, name)).getroot()
        except ElementTree.ParseError as error:
            fault("%s is not well-formed XML: %s" % (name, error))
            continue
        left = unprintable("".join(texts_of(root)))
        if left:
            fault("%s holds raw %s" % (name, ", ".join("U+%04X" % ord(char) for char in left)))
        lines = root.findall(SVG + "text")
        drawn_apart = any(marked for line in lines for _, marked in svg_runs(line))
        legend = any("".join(line.itertext()).startswith("pink, underlined") for line in lines)
        if drawn_apart != legend:
            fault("%s draws an escape apart %s, and %s its legend" % (
                name, "yes" if drawn_apart else "nowhere", "has" if legend else "lacks"))
        title = "".join(root.find(SVG + "title").itertext())
        first = svg_runs(lines[0])
        if title.startswith(RAW_STOP + "int raw") and not name.endswith("-bytes.svg"):
            if first[1:2] != [(escapes(0, 8), True)]:
                fault("%s: the title's first escapes are %r" % (name, first[1:2]))
        if title.startswith(WRITE_STOP) and not name.endswith("-bytes.svg"):
            # What it wrote, whole or, longer than the picture says, its
            # length and how it begins.
            said = [svg_runs(line) for line in lines
                    if re.match(r'printed ("|[0-9]+ bytes, which begin ")',
                                "".join(line.itertext()))]
            if not said or not re.fullmatch(r'printed ("|[0-9]+ bytes, which begin ")',
                                            said[0][0][0]) or said[0][0][1] or \
                    said[0][1:2] != [(escapes(0, 0x1f), True)]:
                fault("%s: what the statement wrote reads %r" % (name, said[:1]))
        if not name.endswith("-bytes.svg"):
            for line in lines:
                if "value" in (line.get("class") or "").split():
                    runs = svg_runs(line)
                    if runs and runs[0][0].startswith("'"):
                        chars.add(tuple(runs))
    # Each byte from 1 up, an element of a literal, is a character in quotes.
    for byte in range(1, 256):
        if 0x20 <= byte < 0x7f:
            want = (("'%s'" % {0x27: "\\'", 0x5c: "\\\\"}.get(byte, chr(byte)), False),)
        else:
            want = (("'", False), (escape(byte), True), ("'", False))
        if want not in chars:
            fault("no picture draws the character %02x as %r" % (byte, want))


class Page(html.parser.HTMLParser):
    """The page's elements as a browser's parser nests them, with the runs
    of text of the source's lines and of the stops' outputs, and the
    description of each stop's picture."""

    VOID = {"meta", "img", "input", "br", "link"}

    def __init__(self, text):
        super().__init__(convert_charrefs=True)
        self.open, self.texts, self.runs, self.alts = [], [], {}, []
        self.feed(text)
        self.close()
        if self.open:
            fault("the page leaves <%s> open" % self.open[-1][0])

    def handle_starttag(self, tag, attributes):
        attributes = dict(attributes)
        self.texts.extend(value or "" for value in attributes.values())
        if tag == "img":
            self.alts.append(attributes.get("alt") or "")
        if tag in self.VOID:
            return
        key = None
        if tag == "span" and attributes.get("class") == "line":
            key = attributes.get("id")
        elif tag == "output":
            key = attributes.get("aria-labelledby")
        marked = attributes.get("class") == "byte"
        self.open.append((tag, key, marked))

    def handle_endtag(self, tag):
        if tag in self.VOID:
            return
        if not self.open or self.open[-1][0] != tag:
            fault("</%s> closes <%s>" % (tag, self.open[-1][0] if self.open else "nothing"))
            return
        self.open.pop()

    def handle_data(self, data):
        self.texts.append(data)
        marked = any(element[2] for element in self.open)
        for _, key, _ in self.open:
            if key:
                self.runs[key] = merged(self.runs.get(key, []) + [(data, marked)])


def check_page(directory):
    try:
        with open(os.path.join(directory, "index.html"), encoding="utf-8") as source:
            page = Page(source.read())
    except (OSError, UnicodeDecodeError) as error:
        fault("the page cannot be read: %s" % error)
        return
    left = unprintable("".join(page.texts), keep="\n\t")
    if left:
        fault("the page holds raw %s" % ", ".join("U+%04X" % ord(char) for char in left))
    line = page.runs.get("line-11", [])
    if line[:5] != SOURCE_RUNS:
        fault("the page shows the line of raw bytes as %r" % line[:6])
    outputs = [runs for key, runs in page.runs.items() if key.startswith("printed-") and runs]
    if len(outputs) != 1 or outputs[0][:4] != OUTPUT_RUNS or \
            not outputs[0][4][0].startswith("\\x7f") or not outputs[0][4][1]:
        fault("the page shows what the program wrote as %r" % [runs[:5] for runs in outputs])
    for name in (NAME_ONE, NAME_TWO):
        if not any(name in alt for alt in page.alts):
            fault("no picture's description on the page names %s" % name)


def on_terminal(output, command):
    pid, terminal = pty.fork()
    if pid == 0:
        os.execvp(command[0], command)
    said = b""
    while True:
        try:
            data = os.read(terminal, 65536)
        except OSError:
            break
        if not data:
            break
        said += data
    _, status = os.waitpid(pid, 0)
    with open(output, "wb") as out:
        out.write(said)
    return os.waitstatus_to_exitcode(status)


def main(arguments):
    if arguments[:1] == ["program"]:
        with open(arguments[1], "wb") as out:
            out.write(program())
        return 0
    if arguments[:1] == ["on-terminal"]:
        return on_terminal(arguments[1], arguments[2:])
    if arguments[:1] == ["check"]:
        check_table(arguments[1])
        check_pictures(arguments[2])
        check_page(arguments[2])
        if not faults:
            print("ok: the table, %d pictures and the page" % len(
                [name for name in os.listdir(arguments[2]) if name.endswith(".svg")]))
        return 1 if faults else 0
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
