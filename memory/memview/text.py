# SPDX-FileCopyrightText: 2026 The pointers authors
# SPDX-License-Identifier: CC0-1.0

"""How the view writes the text of a run, everywhere it goes: what the
program wrote, its strings and characters, its source lines and its names,
on the terminal, in the pictures' XML and in the page's HTML.

A byte that is not printable text is written as C++ writes it in a literal:
\\0, \\a, \\b, \\t, \\n, \\v, \\f or \\r where C++ names it, else \\x and two
hexadecimal digits, lower case as the bytes view writes the byte. A learner
reads such an escape as one byte, the one the bytes view shows, because that
is what it means in the source they write. It cannot be taken for the
characters backslash, x, f, f: inside quotes (a string, a character, what
the program wrote) a backslash of the text itself is written \\\\, as C++
writes it; and in the pictures and the page every escape is drawn apart
from the text, in a mark of its own that the pictures' legend names.

Not printable: a byte that is not part of UTF-8; the control characters
(U+0000 to U+001F, U+007F to U+009F), none of which may reach a terminal
raw, and most of which XML 1.0 forbids outright; the surrogates and the
noncharacters, which XML and HTML forbid or reject; the line and paragraph
separators, which break a line where no newline is; and the marks that
reorder text for right-to-left scripts, which would show the bytes in
another order than memory holds them. Such a character that is UTF-8 is
written as its bytes, \\xc2\\x85 for U+0085.

Text comes as bytes, as the program holds it, or as a str that decoded()
made of them: a byte that is not part of UTF-8 is then a lone surrogate,
U+DC80 to U+DCFF (Python's "surrogateescape"), so that the str gives the
bytes back and JSON can carry it."""

import html
import json
import re

# The escapes C++ names; every other byte is \x and two digits.
NAMED = {0x00: "\\0", 0x07: "\\a", 0x08: "\\b", 0x09: "\\t", 0x0a: "\\n", 0x0b: "\\v",
         0x0c: "\\f", 0x0d: "\\r"}
BYTE_OF = {escape: byte for byte, escape in NAMED.items()}
ESCAPE = re.compile(r"\\(?:x([0-9a-f]{2})|([0abtnvfr]))")
# In a literal, every backslash starts an escape: of a byte (octal ones too,
# as gdb writes them, \033), or of itself or a quote; runs of the first kind
# are marked.
LITERAL = re.compile(r"((?:\\(?:x[0-9a-f]{2}|[0-7]{1,3}|[abtnvfr]))+)|\\.?", re.S)

# The characters that are not printable text, as above.
NONCHARACTERS = "\ufdd0-\ufdef" + "".join(
    "%s%s" % (chr(plane * 0x10000 + 0xfffe), chr(plane * 0x10000 + 0xffff))
    for plane in range(17))
UNPRINTABLE_CLASS = "[\x00-\x1f\x7f-\x9f\ud800-\udfff%s\u2028\u2029\u061c\u200e\u200f" \
    "\u202a-\u202e\u2066-\u2069]" % NONCHARACTERS
UNPRINTABLE = re.compile(UNPRINTABLE_CLASS)
# Those json.dumps leaves as they are: it writes the C0 controls in its
# strings as escapes, and the ones left are the spaces between its values.
LEFT_BY_JSON = re.compile("(?![\x00-\x1f])" + UNPRINTABLE_CLASS)
RUNS = {}
SURROGATE = re.compile("[\ud800-\udfff]")

# The mark of an escape in the pictures and the page, a class of their style.
MARK = "byte"


def decoded(data):
    """Bytes as a str that gives them back: UTF-8, with each byte that is
    not part of it a lone surrogate."""
    return data.decode("utf-8", errors="surrogateescape")


def encoded(text):
    """The bytes of a str that decoded() made: each lone surrogate the byte
    it stands for."""
    text = as_text(text)
    try:
        return text.encode("utf-8", errors="surrogateescape")
    except UnicodeEncodeError:
        return b"".join(bytes_of(char) if SURROGATE.match(char) else char.encode("utf-8")
                        for char in text)


def as_text(text):
    return decoded(text) if isinstance(text, (bytes, bytearray)) else str(text)


def bytes_of(char):
    """The bytes of a character that is not printable text."""
    code = ord(char)
    if 0xdc80 <= code <= 0xdcff:
        return bytes([code - 0xdc00])
    return char.encode("utf-8", errors="surrogatepass")


def escape(byte):
    return NAMED.get(byte, "\\x%02x" % byte)


def runs(keep):
    """The pattern of a run of characters that are not printable text, but
    for those in keep."""
    if keep not in RUNS:
        RUNS[keep] = re.compile("(?:%s%s)+" % ("(?![%s])" % re.escape(keep) if keep else "",
                                                UNPRINTABLE_CLASS))
    return RUNS[keep]


def pieces(text, keep=""):
    """The text as runs of (shown, escaped): printable text, and the escapes
    of the bytes of the characters that are not. The characters in keep are
    shown as themselves, as a newline is where the text is shown on lines of
    its own."""
    text = as_text(text)
    out = []
    at = 0
    for match in runs(keep).finditer(text):
        if match.start() > at:
            out.append((text[at:match.start()], False))
        out.append(("".join(escape(byte) for char in match.group(0) for byte in bytes_of(char)),
                    True))
        at = match.end()
    if at < len(text):
        out.append((text[at:], False))
    return out


def units(text):
    """The text as (character, as shown) in order, to cut it between two."""
    for char in as_text(text):
        yield char, "".join(escape(byte) for byte in bytes_of(char)) \
            if UNPRINTABLE.match(char) else char


def has_escapes(text, keep=""):
    return runs(keep).search(as_text(text)) is not None


def plain(text, keep=""):
    """The text as a terminal shows it, with an escape for each byte that
    is not printable text, where quotes do not mark it out: a source line,
    a name, a line of the view's own."""
    return "".join(shown for shown, _ in pieces(text, keep))


def width(text):
    """How many characters the text takes, shown."""
    return len(plain(text))


def quoted(text, quote='"'):
    """The text in quotes as C++ writes the literal: the backslash and the
    quote escaped too, so that an escape can only be a byte. Where C++ would
    read the next character as part of the escape before it (a hexadecimal
    digit after \\xff, an octal one after \\0), the literal ends and the
    next begins, as C++ joins them: "\\xe4" "ck"."""
    out = [quote]
    last = ""
    for shown, escaped in pieces(text):
        if not escaped:
            if last[-4:-2] == "\\x" and shown[0] in "0123456789abcdefABCDEF" or \
                    last[-2:] == "\\0" and shown[0] in "01234567":
                out.append('%s %s' % (quote, quote))
            shown = shown.replace("\\", "\\\\").replace(quote, "\\" + quote)
        out.append(shown)
        last = shown
    return "".join(out) + quote


def markup(text, keep="", tag="span"):
    """The text as XML or HTML element content: printable text escaped for
    markup, and each run of escapes in an element of its own, of the class
    MARK (a tspan in SVG, a span in HTML)."""
    return "".join('<%s class="%s">%s</%s>' % (tag, MARK, shown, tag) if escaped else
                   html.escape(shown, quote=True) for shown, escaped in pieces(text, keep))


def markup_escaped(text, tag="span"):
    """Text that writes bytes as escapes already, as quoted() does, as XML
    or HTML element content: each escape of a byte marked as markup() marks
    one, and the backslash and the quotes that C++ escapes left as text."""
    out = []
    at = 0
    for match in LITERAL.finditer(text):
        out.append(markup(text[at:match.start()], tag=tag))
        if match.group(1):
            out.append('<%s class="%s">%s</%s>' % (tag, MARK, match.group(0), tag))
        else:
            out.append(html.escape(match.group(0), quote=True))
        at = match.end()
    out.append(markup(text[at:], tag=tag))
    return "".join(out)


def unmarked(text, tag="span"):
    """The text that markup() made this of."""
    out = bytearray()
    at = 0
    run = re.compile(r'<%s class="%s">(.*?)</%s>' % (tag, MARK, tag))
    for match in run.finditer(text):
        out += html.unescape(text[at:match.start()]).encode("utf-8", errors="surrogatepass")
        for found in ESCAPE.finditer(match.group(1)):
            out.append(int(found.group(1), 16) if found.group(1) else
                       BYTE_OF["\\" + found.group(2)])
        at = match.end()
    out += html.unescape(text[at:]).encode("utf-8", errors="surrogatepass")
    return decoded(bytes(out))


def attribute(text):
    """The text as an attribute's value, or the content of an element that
    holds no markup (an SVG title, an HTML title): escapes, unmarked."""
    return html.escape(plain(text), quote=True)


def clip(text, most):
    """The text cut to at most `most` characters shown, with "…" where it
    was cut, never within an escape."""
    text = as_text(text)
    if width(text) <= most:
        return text
    out, length = [], 0
    for char, shown in units(text):
        if length + len(shown) > most - 1:
            break
        out.append(char)
        length += len(shown)
    return "".join(out) + "…"


def json_text(value, **options):
    """JSON of value with every character that is not printable text
    written as a \\u escape of JSON's own: the same value, read back, and
    safe wherever the JSON goes."""
    found = json.dumps(value, ensure_ascii=False, **options)
    return LEFT_BY_JSON.sub(lambda match: "".join(
        "\\u%04x" % unit for unit in utf16(ord(match.group(0)))), found)


def utf16(code):
    if code < 0x10000:
        return [code]
    code -= 0x10000
    return [0xd800 + (code >> 10), 0xdc00 + (code & 0x3ff)]
