# SPDX-FileCopyrightText: 2026 The pointers authors
# SPDX-License-Identifier: CC0-1.0

"""The pictures of a record, each a pure function of it, so that a picture
can be checked against the record it carries.

Two views of one stop: values(), boxes and arrows, one band for each region
of memory (each frame, the heap, the globals, the string literals), which a
reader who cannot read hexadecimal yet understands; and bytes_view(), the
bytes each object takes, in address order within each region, eight to a
row, with a pointer's bytes read back into the address it holds. Each
picture has the legend of every mark it uses, and nothing else; how each
looks is looks.py's, and the sizes are geometry.py's.

Each box carries what it is, for a reader of the picture's source: its
object and part (data-object), its state and what the statement did to it
(data-state, data-access); each arrow, the pointer it starts at and what it
points at (data-from, data-to)."""

import html
import re

from . import arrows as routes
from . import model
from . import text as texts
from .geometry import (CODE_CHAR, BAND_GAP, BAND_HEADER, BAND_LABEL_Y, BOX_HEIGHT, BOX_TEXT_Y, BYTE,
                       BYTE_CELL_MIN, BYTES_LABEL_X, BYTES_PER_ROW, BYTES_ROW, BYTES_WIDTH,
                       CARD_MIN_WIDTH, CELL_MIN, CHANNEL, EMPTY_CELL, EMPTY_POINTER, GRID_X,
                       HEAD, LABEL_GAP, LANE_START, LEGEND_LINE, LEGEND_SAMPLE, LINE,
                       LONGEST_CELL, LONGEST_LABEL, LONGEST_VALUE, MARGIN, NOTE_CHAR, NOTES_Y,
                       RING, ROW, ROW_CELLS, SKIP_ROW, SMALL_CHAR, TITLE_CHAR, TITLE_CODE_CHAR,
                       TITLE_Y)
from .looks import legend_marks, look, shows_value
from .states import (STATE_FREED, STATE_GONE, STATE_LEAKED, STATE_NOT_SET, STATE_PARTLY,
                     STATE_SET, STATE_SPARE,
                     STATE_UNDECLARED, WITHOUT_VALUE)

STYLE = """
    text { font-family: "DejaVu Sans", Verdana, Arial, sans-serif; fill: #1f2328; }
    .code { font-family: "DejaVu Sans Mono", Menlo, Consolas, monospace; }
    .title { font-size: 15px; }
    .where { font-size: 14px; fill: #57606a; }
    .note { font-size: 12px; fill: #57606a; }
    .note.undefined-text { fill: #cf222e; font-weight: bold; }
    .undefined-value { fill: #cf222e; }
    .band-label { font-size: 13px; font-weight: bold; fill: #57606a; }
    .declaration { font-size: 13px; }
    .value { font-size: 14px; font-weight: bold; }
    .small { font-size: 11px; fill: #57606a; }
    .faint { fill: #6e7781; }
    .mark { font-size: 12px; font-style: italic; fill: #57606a; }
    .band { fill: #f6f8fa; stroke: #d0d7de; stroke-width: 1; }
    .object { fill: #dbeafe; stroke: #1d4ed8; stroke-width: 1.5; }
    .pointer { fill: #ffedd5; stroke: #9a3412; stroke-width: 1.5; }
    .not-set { fill: url(#hatch); stroke: #6e7781; stroke-width: 1.5; stroke-dasharray: 5 3; }
    .not-known { fill: url(#hatch); stroke: #8250df; stroke-width: 1.5; stroke-dasharray: 2 2; }
    .undeclared { fill: none; stroke: #afb8c1; stroke-width: 1; stroke-dasharray: 1 3; }
    .gone { fill: #eaeef2; stroke: #6e7781; stroke-width: 1.5; stroke-dasharray: 1.5 3; }
    .freed { fill: url(#crossed); stroke: #57606a; stroke-width: 1.5; stroke-dasharray: 1.5 3; }
    .spare { fill: none; stroke: #8c959f; stroke-width: 1; stroke-dasharray: 2 2; }
    .unused { fill: none; stroke: #d0d7de; stroke-width: 1; stroke-dasharray: 2 2; }
    .padding { fill: none; stroke: #d0d7de; stroke-width: 1; stroke-dasharray: 1 2; }
    .leaked { stroke: #bf8700; stroke-width: 4; }
    .changed { fill: #fff8c5; stroke: #d4a72c; stroke-width: 1; }
    .halo { stroke: #ffffff; stroke-width: 6; fill: none; }
    .arrow { stroke: #9a3412; stroke-width: 2; fill: none; }
    .dangling { stroke: #57606a; stroke-width: 2; fill: none; stroke-dasharray: 6 3; }
    .read { stroke: #1a7f37; stroke-width: 3.5; fill: none; }
    .read.ring { stroke-width: 3; stroke-dasharray: 5 2; }
    .written { stroke: #0550ae; stroke-width: 3.5; fill: none; }
    .undefined { stroke: #cf222e; stroke-width: 3.5; fill: none; }
    .dangles { stroke-dasharray: 6 3; }
    .dot { fill: #9a3412; }
    .byte { fill: #a0306f; text-decoration: underline; }
"""

# The most characters of what a statement wrote that the description says.
LONGEST_WROTE = 200

MARKERS = (("head", "#9a3412"), ("dangling-head", "#57606a"), ("read-head", "#1a7f37"),
           ("undefined-head", "#cf222e"))


def escape(text):
    """Text as the content of a text element, each byte that is not
    printable text an escape in a tspan of its own."""
    return texts.markup(text, tag="tspan")


def literal(text):
    """Text that writes bytes as C++ escapes already, a value or what a
    statement wrote in quotes, as escape() gives it: every escape of a byte
    in a tspan of its own, so that each reads as one byte."""
    return texts.markup_escaped(text, tag="tspan")


def clip(text, most):
    return texts.clip(text, most)


def text_width(text, char=CODE_CHAR):
    return texts.width(text) * char


def uses_escapes(out):
    """Whether the lines of a picture draw an escape, for the legend."""
    mark = '<tspan class="%s">' % texts.MARK
    return any(mark in line for line in out)


def draws_green(out):
    """Whether the lines of a picture draw a green ring or a green arrow."""
    return any('class="read ring"' in line or 'class="read"' in line or
               'class="read dangles"' in line for line in out)


# What the pictures say in words: their description and alt text.

def describe(record):
    parts, undeclared = [], []
    for region in record["regions"]:
        for obj in region["objects"]:
            if obj["state"] == STATE_UNDECLARED:
                undeclared.append(obj["name"])
            else:
                parts.append(describe_object(obj))
    if undeclared:
        parts.append("%s %s not declared yet" % (
            " and ".join([", ".join(undeclared[:-1]), undeclared[-1]] if len(undeclared) > 1
                         else undeclared), "is" if len(undeclared) == 1 else "are"))
    text = "; ".join(part for part in parts if part) + "." if parts else "Nothing in memory."
    for found in record.get("undefined", []):
        text += " " + found["text"][:1].upper() + found["text"][1:] + "."
    for line in access_lines(record):
        text += " The statement %s." % line
    if record.get("returned"):
        returned = record["returned"]
        text += " %s returned%s." % (returned["function"], " " + returned["value"]
                                     if returned.get("value") is not None else "")
    if record.get("wrote"):
        text += " The program printed %s." % printed(record["wrote"])
    return text


def printed(wrote):
    """What the program wrote, quoted as C++ writes it, or where it is
    long, its length and how it begins: the page shows it whole once,
    under the picture."""
    quoted = texts.quoted(wrote)
    if len(quoted) <= LONGEST_WROTE:
        return quoted
    head = texts.clip(wrote, LONGEST_WROTE)
    return "%d bytes, which begin %s" % (len(texts.encoded(wrote)),
                                         texts.quoted(head[:-1] if head != wrote else head))


def describe_object(obj):
    name = obj["name"]
    state = obj["state"]
    if obj.get("unreadable"):
        return "%s is not shown: %s" % (name, obj["unreadable"])
    if not shows_value(state) or state in (STATE_GONE, STATE_FREED):
        return "%s is %s" % (name, state)
    words = []
    for part in obj["parts"]:
        words.append(describe_part(obj, part))
    text = words[0] if len(words) == 1 else "%s: %s" % (name, ", ".join(words))
    if state == STATE_LEAKED:
        text += ", and is leaked" if len(words) == 1 else "; it is leaked"
    return text


def describe_part(obj, part):
    label = part["path"] if part["path"] and part["path"] != obj["name"] else obj["name"]
    if part["state"] == STATE_SPARE:
        return "room for more"
    if part["kind"] == "gap":
        return "%d more elements" % part["count"]
    if part["state"] != STATE_SET:
        return "%s is %s" % (label, part["state"])
    target = part.get("target")
    if target is None:
        return "%s holds %s" % (label, part.get("value"))
    if target["kind"] == "null":
        return "%s is null" % label
    if target["kind"] == "function":
        return "%s points at the function %s" % (label, target["name"])
    if target["kind"] == "unknown":
        return "%s holds an address that is no object this view knows" % label
    if target.get("outside") is not None:
        return "%s holds the address %s, outside the object it was made from" % (
            label, target["name"])
    verb = "owns" if part["kind"] == "library" else "points at"
    text = "%s %s %s" % (label, verb, target["name"])
    if target.get("dangling"):
        text += ", which %s: %s dangles" % (
            "was freed" if target.get("object", "").startswith("heap:") else "is gone", label)
    return text


def access_lines(record):
    """What the statement read and wrote, a line each, in the order it did
    them, the same access made again said once."""
    lines, seen = [], set()
    for access in record.get("accesses", []):
        if access.get("undefined"):
            continue
        verb = {"read": "read", "write": "wrote", "read-write": "read and wrote"}[access["kind"]]
        name = access["name"] or "memory at %s" % access["address"]
        text = "%s %s" % (verb, name)
        if access.get("pointer"):
            text += " through %s" % access["pointer"]
        if text not in seen:
            seen.add(text)
            lines.append(text)
    return lines


def undefined_lines(record):
    lines = []
    for found in record.get("undefined", []):
        text = found["text"]
        if text not in lines:
            lines.append(text)
        if found.get("seen"):
            lines.append(found["seen"])
        elif found.get("seen_by") == [] and not_seen(found) not in lines:
            # A reader who checks the view against the tools is told why
            # they are silent.
            lines.append(not_seen(found))
    return lines


NOT_SEEN = "neither AddressSanitizer nor memcheck reports this one"


def not_seen(found):
    """What the view says of a rule that neither tool reports: for a
    pointer made outside an array, which tool may."""
    if found.get("rule") == "arithmetic":
        return NOT_SEEN + "; clang++'s -fsanitize=undefined does where the array is named"
    return NOT_SEEN


# Shared pieces of a card.

def encoded(record):
    """The record as a picture carries it."""
    return html.escape(texts.json_text(record, sort_keys=True, indent=1), quote=False)


def header(width, height, record, view, text=None):
    title = "%s, %s" % (record["title"], "values" if view == "values" else "bytes")
    out = ['<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d" '
           'role="img" aria-labelledby="title description">' % (width, height, width, height),
           "  <!-- SPDX-FileCopyrightText: 2026 The pointers authors -->",
           "  <!-- SPDX-License-Identifier: CC0-1.0 -->",
           '  <title id="title">%s</title>' % texts.attribute(title),
           '  <desc id="description">%s</desc>' % texts.attribute(describe(record)),
           "  <!-- What the picture shows, as the view recorded it. -->",
           '  <metadata id="record" data-view="%s">\n%s\n  </metadata>'
           % (view, text if text is not None else encoded(record)),
           "  <defs>"]
    for name, colour in MARKERS:
        out.append('    <marker id="%s" viewBox="0 0 10 10" refX="9" refY="5" '
                   'markerUnits="userSpaceOnUse" markerWidth="%d" markerHeight="%d" '
                   'orient="auto-start-reverse"><path d="M 0 0 L 10 5 L 0 10 z" '
                   'fill="%s"/></marker>' % (name, HEAD, HEAD, colour))
    out.append('    <pattern id="hatch" width="8" height="8" patternUnits="userSpaceOnUse" '
               'patternTransform="rotate(45)"><rect width="8" height="8" fill="#f6f8fa"/>'
               '<rect width="3" height="8" fill="#d8dee4"/></pattern>')
    out.append('    <pattern id="crossed" width="8" height="8" patternUnits="userSpaceOnUse">'
               '<rect width="8" height="8" fill="#eaeef2"/><path d="M 0 0 L 8 8 M 8 0 L 0 8" '
               'stroke="#d0d7de" stroke-width="1"/></pattern>')
    out.append("  </defs>")
    out.append("  <style>%s  </style>" % STYLE)
    out.append("  <!-- An opaque card, so that the picture reads the same on a light or a dark "
               "page. -->")
    out.append('  <rect x="1" y="1" width="%d" height="%d" rx="10" fill="#ffffff" '
               'stroke="#d0d7de" stroke-width="2"/>' % (width - 2, height - 2))
    return out


def title_lines(record):
    """The lines under the stop's title, each (text, css): what the
    statement did and broke, what was called and returned, what it wrote,
    and the notes."""
    lines = [(line, "note" if line.startswith(NOT_SEEN) else "note undefined-text")
             for line in undefined_lines(record)]
    if record.get("called"):
        # What follows is what the call did in passing its arguments.
        lines.append(("%s was called from line %d" % (record["called"]["function"],
                                                      record["called"]["line"]), "note"))
    lines.extend((line, "note") for line in access_lines(record))
    if record.get("returned"):
        returned = record["returned"]
        lines.append(("%s returned%s" % (returned["function"], " " + returned["value"]
                                         if returned.get("value") is not None else ""), "note"))
    if record.get("wrote"):
        lines.append(("printed " + printed(record["wrote"]), "note"))
    lines.extend((note, "note") for note in record.get("notes", []))
    return lines


def title(record, out, width):
    if record["where"] == "end":
        out.append('  <text x="%d" y="%d" class="title">%s</text>'
                   % (MARGIN, TITLE_Y, escape(clip(record["title"],
                                                   int((width - 2 * MARGIN) / TITLE_CHAR)))))
        return
    where = "%s line %d:" % (record["where"], record["line"])
    if record["function"] != "main":
        where = "in %s, %s" % (record["function"], where)
    after = ""
    if record.get("part"):
        from .stops import part_words
        after = ", " + part_words(record["part"])
    room = int((width - 2 * MARGIN - len(where + after) * TITLE_CHAR - 8) / TITLE_CODE_CHAR)
    out.append('  <text x="%d" y="%d" class="title"><tspan class="where">%s</tspan> '
               '<tspan class="code">%s</tspan><tspan class="where">%s</tspan></text>'
               % (MARGIN, TITLE_Y, escape(where), escape(clip(record["statement"], max(room, 10))),
                  escape(after)))


def title_width(record):
    """The width the title and the lines under it need."""
    words = len(record["title"]) * TITLE_CODE_CHAR
    lines = [len(text) * NOTE_CHAR for text, _ in title_lines(record)]
    return int(max([words] + lines) + 2 * MARGIN)


def wrap(text, most):
    words = text.split(" ")
    lines, line = [], ""
    for word in words:
        if line and len(line) + 1 + len(word) > most:
            lines.append(line)
            line = word
        else:
            line = (line + " " + word).strip()
    if line:
        lines.append(line)
    return lines


def notes(lines, y, width, out):
    """The lines under the title, wrapped to the card; returns the y after."""
    for text, css in lines:
        for part in wrap(text, int((width - 2 * MARGIN) / NOTE_CHAR)):
            out.append('  <text x="%d" y="%d" class="%s">%s</text>'
                       % (MARGIN, y, css, literal(part)))
            y += LINE
    return y


def notes_height(lines, width):
    return LINE * sum(len(wrap(text, int((width - 2 * MARGIN) / NOTE_CHAR)))
                      for text, _ in lines)


def legend(marks, y, width, out):
    """The legend of each mark the picture uses, at y; returns the y after."""
    for mark in legend_marks(marks):
        found = look(mark)
        for k, line in enumerate(wrap(found.legend, int((width - MARGIN * 2 - 40) / NOTE_CHAR))):
            if k == 0:
                sample(mark, found.css, MARGIN, y - 10, out)
            out.append('  <text x="%d" y="%d" class="note">%s</text>'
                       % (MARGIN + LEGEND_SAMPLE, y, escape(line)))
            y += LEGEND_LINE
    return y


def sample(mark, css, x, y, out):
    box = '  <rect x="%d" y="%d" width="24" height="12" rx="3" class="%s"/>'
    if mark == "null":
        out.append(box % (x, y, "pointer"))
    elif mark == "pointer":
        out.append(box % (x, y, "pointer") + '<circle cx="%d" cy="%d" r="3" class="dot"/>'
                   % (x + 12, y + 6))
    elif mark in ("changed", "changed bytes"):
        out.append(box % (x, y, "object") + '<rect x="%d" y="%d" width="14" height="6" rx="2" '
                   'class="changed"/>' % (x + 5, y + 3))
    elif mark in ("dangling", "arrow"):
        out.append('  <path d="M %d %d H %d" class="%s sample"/>' % (x, y + 6, x + 24, css))
    elif mark in ("read", "read bytes", "written", "undefined"):
        out.append('  <rect x="%d" y="%d" width="24" height="12" rx="3" class="object"/>'
                   '<rect x="%d" y="%d" width="30" height="18" rx="5" class="%s ring"/>'
                   % (x, y, x - 3, y - 3, css))
    elif mark == "nowhere":
        out.append(box % (x, y, "pointer") + '<text x="%d" y="%d" text-anchor="middle" '
                   'class="code small undefined-value">0</text>' % (x + 12, y + 10))
    elif mark == STATE_LEAKED:
        out.append(box % (x, y, "object leaked"))
    elif mark == "outside":
        out.append(box % (x, y, "pointer"))
    elif mark == "end":
        out.append(box % (x, y, "unused") + '<text x="%d" y="%d" text-anchor="middle" '
                   'class="small">end</text>' % (x + 12, y + 10))
    elif mark == "byte":
        out.append('  <text x="%d" y="%d" class="code small byte">\\n</text>' % (x, y + 10))
    elif mark == "byte in hex":
        out.append('  <text x="%d" y="%d" class="code small byte">\\x1b</text>' % (x, y + 10))
    elif mark == STATE_UNDECLARED:
        out.append('  <text x="%d" y="%d" class="mark">n</text>' % (x + 8, y + 10))
    else:
        out.append(box % (x, y, css))


def footer(record, y, out, width):
    text = "drawn from one run of the %s debug build: what this run did, not what C++ " \
        "promises of every run" % record["compiler"]
    for line in wrap(text, int((width - 2 * MARGIN) / NOTE_CHAR)):
        out.append('  <text x="%d" y="%d" class="note">%s</text>' % (MARGIN, y, escape(line)))
        y += LEGEND_LINE
    return y - LEGEND_LINE + 14


def box_class(state, pointer=False):
    css = look(state).css if state != STATE_LEAKED else "object"
    if css == "object" and pointer:
        return "pointer"
    return css


def state_marks(record):
    """The marks a record's objects and parts use, for the legend."""
    marks = set()
    drawn = set(obj["id"] for region in record["regions"] for obj in region["objects"])
    for region in record["regions"]:
        for obj in region["objects"]:
            marks.add(obj["state"] if obj["state"] != STATE_SET else "set")
            for part in obj["parts"]:
                if shows_changed(obj, part):
                    marks.add("changed")
                marks.add(part["state"] if part["state"] != STATE_SET else "set")
                if part["kind"] == "pointer" and part["state"] == STATE_SET:
                    marks.add("pointer")
                if part.get("led_nowhere"):
                    marks.add("nowhere")
                target = part.get("target")
                if part["state"] == STATE_SET and target:
                    if target["kind"] == "null":
                        marks.add("null")
                    if target.get("end"):
                        marks.add("end")
                    if target.get("outside") is not None:
                        marks.add("outside")
                    elif target["kind"] != "object" or target["object"] not in drawn:
                        pass
                    elif target.get("dangling"):
                        marks.add("dangling")
                    else:
                        marks.add("arrow")
                access = part.get("access")
                if access:
                    marks.add("read" if access == "read" else "written")
                    if access == "read-write":
                        marks.add("read")
    for access in record.get("accesses", []):
        marks.add("read" if access["kind"] == "read" else "written")
    if record.get("followed"):
        marks.add("read")
    if record.get("undefined"):
        marks.add("undefined")
    return marks


# The values view.

def value_text(part):
    """What a box shows: the value, ? where it is not set, nothing for a
    pointer drawn as an arrow."""
    if part["state"] == STATE_SPARE:
        return "room"
    if part["kind"] == "gap":
        return "… %d more" % part["count"]
    if part["state"] not in (STATE_SET, STATE_GONE, STATE_FREED) or part.get("value") is None:
        return "?"
    target = part.get("target")
    if part["kind"] == "pointer" and target is not None:
        if target.get("returned"):
            return "dangling"
        if target["kind"] == "null":
            return "nullptr"
        if target["kind"] == "function":
            return target["expression"]
        if target["kind"] == "unknown":
            return part["value"]
        if target.get("outside") is not None:
            return target["name"]
        return ""
    if part["kind"] == "library":
        return library_summary(part["value"], target is not None)
    return part["value"]


def library_summary(text, owns):
    """A library object's value, short: its string, its length, or nothing
    where an arrow says what it holds."""
    match = re.match(r"std::(?:vector|deque|list) of length (\d+), capacity (\d+)", text)
    if match:
        return "length %s, capacity %s" % match.groups()
    match = re.match(r"std::(?:vector|deque|list) of length (\d+)", text)
    if match:
        return "length %s" % match.group(1)
    if text.startswith("std::unique_ptr") or text.startswith("std::shared_ptr"):
        return "" if owns else "nullptr" if "get() = 0x0" in text else text
    return text


def cell_label(obj, part):
    path = part["path"]
    if obj["name"] and path.startswith(obj["name"]):
        path = path[len(obj["name"]):]
    return path.lstrip(".") or ""


def row_marks(obj):
    """The words under an object's declaration: its other names, and a
    state the boxes alone do not say."""
    words = []
    names = [name["name"] for name in obj.get("names", []) if not name.get("path")]
    if names:
        words.append("also " + ", ".join(names))
    if obj["state"] in (STATE_GONE, STATE_FREED, STATE_LEAKED, "partly set", "not known"):
        words.append(obj["state"] if obj["state"] != STATE_FREED or not obj.get("freed") else
                     "freed on line %s" % obj["freed"])
    if obj.get("reused_by"):
        words.append("its address reused by " + obj["reused_by"])
    if obj.get("unreadable"):
        words.append("not shown: " + obj["unreadable"])
    return ", ".join(words)


def is_whole(obj):
    parts = obj["parts"]
    return len(parts) == 1 and parts[0]["offset"] == 0 and parts[0]["size"] == obj["size"] and \
        not obj["type"].rstrip().endswith("]")


def incoming(record):
    """How many arrows come into the cells of each object from above."""
    counts = {}
    for region in record["regions"]:
        for obj in region["objects"]:
            for part in obj["parts"]:
                target = part.get("target")
                if part["state"] == STATE_SET and target and target["kind"] == "object" and \
                        (target.get("path") or target.get("end") or target.get("offset")):
                    key = (target["object"], target.get("path"), target.get("end"),
                           target.get("offset"))
                    counts.setdefault(target["object"], set()).add(key)
    return {key: len(value) for key, value in counts.items()}


def undeclared_line(region):
    """A frame's variables whose declarations have not run yet, in words."""
    names = [obj["name"] for obj in region["objects"] if obj["state"] == STATE_UNDECLARED]
    if not names:
        return None
    return "not declared yet, its memory kept in the frame: %s" % ", ".join(names)


def title_markup(record, width, lines):
    """The title and the lines under it, as drawn."""
    out = []
    title(record, out, width)
    notes(lines, NOTES_Y, width, out)
    return out


def values(record, text=None):
    """Boxes and arrows: each region a band, each object a row. text is the
    record as encoded() gives it, where the caller has it already."""
    width = max(CARD_MIN_WIDTH, title_width(record))
    drawing = ValuesLayout(record, width)
    if drawing.width > width:
        # The lanes of the arrows need more room: the lines under the title
        # wrap to the wider card.
        drawing = ValuesLayout(record, drawing.width)
    width = drawing.width
    marks = state_marks(record)
    if uses_escapes(drawing.body) or uses_escapes(title_markup(record, width, drawing.lines)):
        marks.add("byte")
    if not draws_green(drawing.body):
        # What was read is said in the lines under the title only, where
        # no green ring or arrow shows it.
        marks.discard("read")
    legend_top = drawing.bottom + 16
    end_y = legend(marks, legend_top, width, [])
    height = int(footer(record, end_y + 4, [], width) + 10)
    out = header(width, height, record, "values", text)
    title(record, out, width)
    notes(drawing.lines, NOTES_Y, width, out)
    out.extend(drawing.body)
    end_y = legend(marks, legend_top, width, out)
    footer(record, end_y + 4, out, width)
    out.append("</svg>")
    return "\n".join(out) + "\n"


class ValuesLayout:
    """The values view laid out on a card of a width: its rows, arrows,
    rings, the width it needs for its arrows' lanes, and where it ends."""

    def __init__(self, record, width):
        rows, slots = [], {}      # slots: (object id, path) -> Slot; path "" is the whole
        shown = lambda region: [obj for obj in region["objects"]
                                if obj["state"] != STATE_UNDECLARED]
        label_width = max([max(text_width(clip(model.declaration(obj), LONGEST_LABEL)),
                               text_width(row_marks(obj), NOTE_CHAR))
                           for region in record["regions"] for obj in shown(region)] + [80])
        value_x = MARGIN + 14 + label_width + LABEL_GAP
        self.lines = title_lines(record)
        y = NOTES_Y + notes_height(self.lines, width)
        bands = []
        right = value_x + 120
        arriving = incoming(record)
        for region in record["regions"]:
            top = y
            y += BAND_HEADER
            undeclared = undeclared_line(region)
            if undeclared:
                y += LINE
            for obj in shown(region):
                y += CHANNEL * arriving.get(obj["id"], 0)
                y, end = lay_out_object(record, obj, value_x, y, slots, rows)
                right = max(right, end)
            bands.append((region, top, y + 6, undeclared))
            y += 6 + BAND_GAP
        found = routes.collect(record, slots, lambda target: find_slot(target, slots),
                               lambda part: bool(value_text(part)))
        lanes = routes.assign_lanes(found, right + LANE_START)
        channel = routes.channels(found, landing_x)
        ringed = ringed_slots(record, slots)
        arrow_lines, last = routes.draw(found, lanes, channel, set(slot for slot, _ in ringed))
        lane_end = (last if last is not None else right + LANE_START - routes.LANE_GAP) + \
            routes.LANE_GAP
        self.width = max(width, int(lane_end + MARGIN))
        self.bottom = y
        body = []
        for region, top, bottom, undeclared in bands:
            body.append('  <rect x="%d" y="%d" width="%d" height="%d" rx="8" class="band"/>'
                        % (MARGIN - 8, top, self.width - 2 * MARGIN + 16, bottom - top))
            body.append('  <text x="%d" y="%d" class="band-label">%s</text>'
                        % (MARGIN, top + BAND_LABEL_Y, escape(region["label"])))
            if undeclared:
                body.append('  <text x="%d" y="%d" class="mark">%s</text>'
                            % (MARGIN, top + BAND_LABEL_Y + LINE, escape(undeclared)))
        body.extend(rows)
        body.extend(arrow_lines)
        body.extend(rings(ringed))
        body.extend(end_marks(found))
        self.body = body


def lay_out_object(record, obj, value_x, y, slots, out):
    """Draws one object's row from y; returns the y after it and its right
    edge."""
    label = clip(model.declaration(obj), LONGEST_LABEL)
    words = row_marks(obj)
    box_y = y + 8
    out.append('  <text x="%d" y="%d" text-anchor="end" class="code declaration">%s</text>'
               % (value_x - LABEL_GAP, box_y + BOX_TEXT_Y, literal(label)))
    if words:
        out.append('  <text x="%d" y="%d" text-anchor="end" class="mark">%s</text>'
                   % (value_x - LABEL_GAP, box_y + 35, literal(words)))
    parts = obj["parts"]
    if obj.get("unreadable") or not parts:
        text = ("freed" if obj["state"] == STATE_FREED else "%d bytes of no type known" %
                obj.get("size", 0)) if not obj.get("unreadable") else "?"
        out.append('  <text x="%d" y="%d" class="mark" data-object="%s" data-state="%s">%s</text>'
                   % (value_x, box_y + BOX_TEXT_Y, texts.attribute(obj["id"] + "|"),
                      texts.attribute(obj["state"]), escape(text)))
        slots[(obj["id"], "")] = routes.Slot(value_x, box_y, 60, y, y + ROW)
        return y + ROW + (10 if words else 0), value_x + text_width(text)
    if is_whole(obj):
        part = parts[0]
        text = value_text(part)
        width = max(64, text_width(clip(text, LONGEST_VALUE)) + 20)
        if part["kind"] in ("pointer", "library") and part["state"] == STATE_SET and text == "":
            width = EMPTY_POINTER
        draw_box(obj, part, value_x, box_y, width, out, whole=True)
        slot = routes.Slot(value_x, box_y, width, y, y + ROW)
        slots[(obj["id"], "")] = slot
        slots[(obj["id"], part["path"])] = slot
        return y + ROW + (10 if words else 0), value_x + width
    # Cells, with their index or field name under each, and a name bound to
    # a cell under its label.
    x = value_x
    names = {}
    for name in obj.get("names", []):
        if name.get("path"):
            names.setdefault(name["path"], []).append(name["name"])
    below = any(names.values())
    for part in parts:
        text = value_text(part)
        width = max(CELL_MIN if part["size"] > 1 else BYTE_CELL_MIN,
                    text_width(clip(text, LONGEST_CELL)) + 16)
        if part["kind"] == "pointer" and part["state"] == STATE_SET and text == "":
            width = EMPTY_CELL
        label = cell_label(obj, part)
        width = max(width, text_width(label, SMALL_CHAR) + 6)
        draw_box(obj, part, x, box_y, width, out, whole=False)
        out.append('  <text x="%.1f" y="%d" text-anchor="middle" class="code small">%s</text>'
                   % (x + width / 2, box_y + BOX_HEIGHT + 14, escape(label)))
        if names.get(part["path"]):
            out.append('  <text x="%.1f" y="%d" text-anchor="middle" class="mark">also %s</text>'
                       % (x + width / 2, box_y + BOX_HEIGHT + 28,
                          escape(", ".join(names[part["path"]]))))
        slots[(obj["id"], part["path"])] = routes.Slot(x, box_y, width, y, y + ROW_CELLS)
        x += width + 2
    slots[(obj["id"], "")] = routes.Slot(value_x, box_y, x - 2 - value_x, y, y + ROW_CELLS)
    slots[(obj["id"], "#end")] = routes.Slot(x + 2, box_y, 34, y, y + ROW_CELLS)
    return y + ROW_CELLS + (14 if below else 0), x + 38


def drawn_state(obj, part):
    """The state a part's box is drawn in: a gone or freed object's, else
    the part's own."""
    if obj["state"] in (STATE_GONE, STATE_FREED):
        return obj["state"]
    return part["state"]


def shows_changed(obj, part):
    """Whether a part's value is drawn on yellow: it changed since the stop
    before and holds a value now."""
    return bool(part.get("changed")) and drawn_state(obj, part) == STATE_SET


def draw_box(obj, part, x, y, width, out, whole):
    state = drawn_state(obj, part)
    css = box_class(state, part["kind"] == "pointer")
    if obj["state"] == STATE_LEAKED:
        css += " leaked"
    out.append('  <rect x="%.1f" y="%d" width="%.1f" height="%d" rx="4" class="%s" '
               'data-object="%s" data-state="%s"%s/>'
               % (x, y, width, BOX_HEIGHT, css, texts.attribute(obj["id"] + "|" + (
                   "" if whole else part["path"])), texts.attribute(
                       state if obj["state"] != STATE_LEAKED else STATE_LEAKED),
                  ' data-access="%s"' % part["access"] if part.get("access") else ""))
    text = value_text(part)
    faint = state in (STATE_GONE, STATE_FREED, STATE_SPARE) or text == "?"
    shown = clip(text, LONGEST_VALUE if whole else LONGEST_CELL)
    if shows_changed(obj, part):
        mark = text_width(shown) + 8 if text else 18
        out.append('  <rect x="%.1f" y="%d" width="%.1f" height="18" rx="3" class="changed"/>'
                   % (x + width / 2 - mark / 2, y + 5, mark))
    if text:
        # A pointer whose value led to no object where a rule was broken:
        # its value is red, as nullptr in a read through null.
        css = " faint" if faint else " undefined-value" if part.get("led_nowhere") else ""
        out.append('  <text x="%.1f" y="%d" text-anchor="middle" class="code value%s">%s</text>'
                   % (x + width / 2, y + BOX_TEXT_Y, css, literal(shown)))
    target = part.get("target")
    if part["kind"] in ("pointer", "library") and state == STATE_SET and target is not None and \
            target["kind"] == "object" and not text:
        out.append('  <circle cx="%.1f" cy="%d" r="4" class="dot"/>'
                   % (x + width / 2, y + BOX_HEIGHT // 2))


def ringed_slots(record, slots):
    """The boxes the statement read or wrote, each (slot, how): the part of
    each object it reached, or the whole object where it reached all of it;
    "undefined" where it broke a rule there."""
    found = []
    for region in record["regions"]:
        for obj in region["objects"]:
            kinds = [(part, part.get("access")) for part in obj["parts"] if part.get("access")]
            if not kinds:
                continue
            # A rule broken there is red, round what the statement did there
            # as the language allows.
            undefined = None
            if obj.get("undefined"):
                undefined = ("undefined",) + ((obj["allowed"],) if obj.get("allowed") else ())
            whole = slots.get((obj["id"], ""))
            if is_whole(obj) or len(kinds) == len(obj["parts"]):
                if whole is not None:
                    found.append((whole, undefined or merged([kind for _, kind in kinds])))
                continue
            for part, access in kinds:
                slot = slots.get((obj["id"], part["path"]))
                if slot is not None:
                    found.append((slot, undefined or access))
    return found


def merged(kinds):
    return kinds[0] if len(set(kinds)) == 1 else "read-write"


def rings(ringed):
    """A ring round each box the statement read (green, dashed) or wrote
    (blue); red where it broke a rule there."""
    out = []
    kinds = {"read": ["read"], "write": ["written"], "read-write": ["read", "written"]}
    for slot, access in ringed:
        # A rule broken: red, outside the rings of what was allowed there.
        styles = kinds[access] if isinstance(access, str) else \
            sum((kinds[kind] for kind in access[1:]), []) + ["undefined"]
        for k, style in enumerate(styles):
            grow = RING + 3 * k
            out.append('  <rect x="%.1f" y="%d" width="%.1f" height="%d" rx="5" class="%s ring"/>'
                       % (slot.x - grow, slot.y - grow, slot.width + 2 * grow,
                          BOX_HEIGHT + 2 * grow, style))
    return out


def end_marks(found):
    """The faint cell past an array's last element where a pointer one past
    its end points."""
    out = []
    for arrow in found:
        if arrow.target.get("end"):
            end = arrow.end
            out.append('  <rect x="%.1f" y="%d" width="%d" height="%d" rx="4" class="unused"/>'
                       % (end.x, end.y, end.width, BOX_HEIGHT))
            out.append('  <text x="%.1f" y="%d" text-anchor="middle" class="small">end</text>'
                       % (end.x + end.width / 2, end.y + 18))
    return out


def landing_x(target, end):
    if target.get("offset"):
        return end.x + min(end.width - 6, 6 + end.width * target["offset"] / 8)
    return end.x + end.width / 2


def find_slot(target, slots):
    if target.get("end"):
        return slots.get((target["object"], "#end"))
    path = target.get("path") or ""
    if path:
        for (object_id, slot_path), slot in slots.items():
            if object_id == target["object"] and slot_path.endswith(path) and slot_path:
                return slot
    return slots.get((target["object"], ""))


# The bytes view.

def bytes_view(record, text=None):
    """The bytes of each object, in address order within each region, eight
    to a row, lowest address at the top."""
    marks = set(BYTES_MARKS.get(mark, mark) for mark in state_marks(record)
                if mark not in ("read", "arrow", "dangling", "null", "pointer", "outside", "end",
                                "nowhere"))
    shown = [obj for region in record["regions"] for obj in region["objects"]
             if not hidden_bytes(obj, region)]
    if not any(obj["state"] == STATE_FREED for obj in shown):
        marks.discard(STATE_FREED)
    marks.discard("changed bytes")
    if any(yellow_offsets(obj) for obj in shown):
        marks.add("changed bytes")
    if any(box_class(obj["state"], True) == "pointer" and
           any(part["kind"] == "pointer" for part in obj["parts"]) for obj in shown):
        marks.add("pointer bytes")
    if any(access.get("object") for access in record.get("accesses", [])):
        marks.update("read bytes" if access["kind"] == "read" else "written"
                     for access in record["accesses"] if access.get("object"))
    marks.add("unused")
    lines = [("each cell is one byte, in hexadecimal; a row holds 8, +0 to +7 from the address "
              "at its left", "note")] + title_lines(record)
    labels = [obj for region in record["regions"] for obj in region["objects"]]
    width = max([BYTES_WIDTH, title_width(record)] +
                [int(BYTES_LABEL_X + text_width(clip(model_label_for_bytes(obj), 56)) + MARGIN)
                 for obj in labels])
    y = NOTES_Y + notes_height(lines, width) + 14
    out_rows = []
    bands = []
    touched = touched_bytes(record)
    for region in record["regions"]:
        top = y
        y += BAND_HEADER + 14
        rows = grid_rows([obj for obj in region["objects"] if not hidden_bytes(obj, region)])
        for row in rows:
            if row is None:
                out_rows.append('  <text x="%d" y="%d" class="small">… bytes between, not '
                                'shown …</text>' % (GRID_X, y + 15))
                y += SKIP_ROW
                continue
            labels, padding = draw_byte_row(row, y, out_rows, touched)
            if padding:
                marks.add("padding")
            y += max(BYTES_ROW, 40 * labels + 4)
        bands.append((region, top, y + 6))
        y += 6 + BAND_GAP
    explained = pointer_to_explain(record)
    explain = []
    if explained is not None:
        for line in pointer_bytes_lines(explained):
            explain.extend(wrap(line, int((width - 2 * MARGIN) / NOTE_CHAR)))
    legend_top = y + 10 + LINE * len(explain)
    if uses_escapes(out_rows) or uses_escapes(title_markup(record, width, lines)):
        marks.add("byte in hex")
    end_y = legend(marks, legend_top + 10, width, [])
    height = int(footer(record, end_y + 4, [], width) + 10)
    out = header(width, height, record, "bytes", text)
    title(record, out, width)
    notes(lines, NOTES_Y - 2, width, out)
    for region, top, bottom in bands:
        out.append('  <rect x="%d" y="%d" width="%d" height="%d" rx="8" class="band"/>'
                   % (MARGIN - 8, top, width - 2 * MARGIN + 16, bottom - top))
        out.append('  <text x="%d" y="%d" class="band-label">%s</text>'
                   % (MARGIN, top + BAND_LABEL_Y, escape(region["label"])))
        for cell in range(BYTES_PER_ROW):
            out.append('  <text x="%d" y="%d" text-anchor="middle" class="code small">+%d</text>'
                       % (GRID_X + cell * BYTE + BYTE // 2, top + 34, cell))
    out.extend(out_rows)
    for k, line in enumerate(explain):
        out.append('  <text x="%d" y="%d" class="note">%s</text>'
                   % (MARGIN, y + 10 + LINE * k, escape(line)))
    end_y = legend(marks, legend_top + 10, width, out)
    footer(record, end_y + 4, out, width)
    out.append("</svg>")
    return "\n".join(out) + "\n"


# How the bytes view names a mark the values view names for its boxes.
BYTES_MARKS = {"changed": "changed bytes", STATE_NOT_SET: "not set bytes",
               STATE_PARTLY: "not set bytes", STATE_UNDECLARED: "undeclared bytes"}


def changed_offsets(obj):
    """The offsets of an object's bytes that changed since the stop before:
    those of each part that changed, or all of them where the object has no
    parts, that differ from the object's bytes there."""
    if not obj.get("changed"):
        return set()
    if not obj["parts"]:
        found = set(range(obj.get("size", 0)))
    else:
        found = set(offset for part in obj["parts"] if part.get("changed")
                    for offset in range(part["offset"], part["offset"] + part["size"]))
    if "changed_bytes" in obj:
        # Of those, the bytes that differ from the stop before.
        found &= set(offset for start, end in obj["changed_bytes"] for offset in range(start, end))
    return found


def yellow_offsets(obj):
    """The offsets of the bytes drawn on yellow: those that changed and
    hold a value now."""
    if obj["state"] in WITHOUT_VALUE:
        return set()
    letters = read_once(obj)[1]
    return set(offset for offset in changed_offsets(obj) if letters.get(offset, "s") == "s")


def hidden_bytes(obj, region):
    """A freed block whose bytes a live block now holds is drawn in the
    values view only: the bytes are the live block's."""
    if obj["state"] != STATE_FREED or obj.get("address") is None:
        return False
    start = int(obj["address"], 16)
    return any(other is not obj and other["state"] != STATE_FREED and other.get("address") and
               int(other["address"], 16) < start + obj["size"] and
               start < int(other["address"], 16) + other["size"] for other in region["objects"])


def touched_bytes(record):
    """The address of each byte the statement read or wrote, with how."""
    found = {}
    for access in record.get("accesses", []):
        start = int(access["address"], 16)
        kind = "undefined" if access.get("undefined") else access["kind"]
        for at in range(start, start + access["size"]):
            found[at] = touched_as(found.get(at), kind)
    return found


def touched_as(before, kind):
    """How a byte was touched, given how it was before this access: a
    broken rule shows over any other access, and a read and a write make
    read-write."""
    if before in (None, kind):
        return kind
    if "undefined" in (before, kind):
        return "undefined"
    return "read-write"


def pointer_to_explain(record):
    """The pointer whose bytes the picture reads back: the one the
    statement changed, else the first one, of the innermost frame first."""
    found = [(obj, part) for region in record["regions"] for obj in region["objects"]
             for part in obj["parts"] if part["kind"] == "pointer" and part["size"] == 8 and
             part["state"] in (STATE_SET, "not set") and obj.get("chunks")]
    for obj, part in found:
        if part.get("changed"):
            return obj, part
    return found[0] if found else None


def pointer_bytes_lines(found):
    """How a pointer's eight bytes are the address it holds."""
    obj, part = found
    data = byte_values(obj)
    own = [data.get(part["offset"] + k) for k in range(8)]
    if None in own:
        return []
    backwards = " ".join("%02x" % byte for byte in reversed(own))
    if part["state"] != STATE_SET:
        return ["%s: its eight bytes, read from the highest address down, %s, would be the "
                "address 0x%x, but nothing gave it a value: they are what was there"
                % (part["path"], backwards, int("".join("%02x" % b for b in reversed(own)), 16))]
    return ["%s: its eight bytes, read from the highest address down, %s, are the address it "
            "holds, %s" % (part["path"], backwards, part["value"])]


def byte_values(obj):
    return model.bytes_of(obj.get("chunks", []))


def grid_rows(objects):
    """The rows of eight bytes the objects take, None where a long run of
    bytes between them is left out. Each row: (address, [(object, first,
    end)])."""
    spans = []
    for obj in objects:
        if obj.get("address") is None or not obj.get("chunks"):
            continue
        start = int(obj["address"], 16)
        for offset, text in obj["chunks"]:
            count = len(text.split())
            spans.append((start + offset, start + offset + count, obj))
    spans.sort(key=lambda span: span[0])
    rows = []
    last = None
    for first, end, obj in spans:
        row = first // BYTES_PER_ROW * BYTES_PER_ROW
        if last is not None and row > last + BYTES_PER_ROW * 2:
            rows.append(None)
        elif last is not None and row <= last:
            row = last + BYTES_PER_ROW
        elif last is not None and row > last + BYTES_PER_ROW:
            # One row that no object takes: drawn, all of it faint.
            rows.append((last + BYTES_PER_ROW, []))
        while row < end:
            if last is None or row > last:
                rows.append((row, []))
                last = row
            row += BYTES_PER_ROW
    by_row = {row[0]: row for row in rows if row is not None}
    for first, end, obj in spans:
        for row in range(first // BYTES_PER_ROW * BYTES_PER_ROW, end, BYTES_PER_ROW):
            if row in by_row:
                by_row[row][1].append((obj, max(first, row), min(end, row + BYTES_PER_ROW)))
    return rows


def padding_offsets(obj, first, end):
    """The offsets, from first to end, of an object's bytes no part of it
    takes: its padding."""
    if not obj["parts"]:
        return set()
    found = set(range(first, end))
    for part in obj["parts"]:
        if part["offset"] < end and first < part["offset"] + part["size"]:
            found -= set(range(max(first, part["offset"]),
                               min(end, part["offset"] + part["size"])))
    return found


READ = {}


def read_once(obj):
    """An object's bytes and letters, read from the record once for all its
    rows of the picture being drawn."""
    key = id(obj)
    if READ.get(key, (None,))[0] is not obj:
        if len(READ) > 256:
            READ.clear()
        READ[key] = (obj, byte_values(obj), model.letters_of(obj.get("defined", [])))
    return READ[key][1], READ[key][2]


def draw_byte_row(row, y, out, touched):
    address, pieces = row
    out.append('  <text x="%d" y="%d" text-anchor="end" class="code small">0x%x</text>'
               % (GRID_X - 8, y + 26, address))
    taken = set()
    labels = 0
    padded = False
    for obj, first, end in pieces:
        taken.update(range(first, end))
        start = int(obj["address"], 16)
        data, letters = read_once(obj)
        padding = padding_offsets(obj, first - start, end - start)
        state = obj["state"]
        css = box_class(state if state != STATE_LEAKED else STATE_SET,
                        any(part["kind"] == "pointer" for part in obj["parts"]))
        if state == STATE_LEAKED:
            css += " leaked"
        changed = yellow_offsets(obj)
        x = GRID_X + (first - address) * BYTE
        out.append('  <rect x="%.1f" y="%d" width="%d" height="%d" rx="4" class="%s" '
                   'data-object="%s|" data-state="%s"/>'
                   % (x + 1.5, y + 6, (end - first) * BYTE - 3, BYTES_ROW - 12, css,
                      texts.attribute(obj["id"]), texts.attribute(state)))
        for at in range(first, end):
            offset = at - start
            letter = letters.get(offset, "s")
            cell_x = GRID_X + (at - address) * BYTE
            if offset in changed:
                out.append('  <rect x="%d" y="%d" width="%d" height="16" rx="2" class="changed"/>'
                           % (cell_x + 3, y + 14, BYTE - 6))
            if offset in padding:
                padded = True
                out.append('  <rect x="%d" y="%d" width="%d" height="%d" rx="2" class="padding"/>'
                           % (cell_x + 3, y + 10, BYTE - 6, BYTES_ROW - 20))
            text = "%02x" % data[offset] if offset in data else "??"
            faint = letter != "s" or offset in padding or state in (STATE_UNDECLARED,)
            out.append('  <text x="%d" y="%d" text-anchor="middle" class="code small%s">%s</text>'
                       % (cell_x + BYTE // 2, y + 26, " faint" if faint else "", text))
        out.extend(byte_rings(first, end, address, y, touched))
        if first == start or (first == address and start < address and labels == 0):
            label = clip(model_label_for_bytes(obj), 56)
            if first != start:
                # The object began on a row above: one object, not two.
                label = clip(model_label_for_bytes(obj), 45) + ", continued"
            out.append('  <text x="%d" y="%d" class="code declaration">%s</text>'
                       % (BYTES_LABEL_X, y + 18 + 40 * labels, literal(label)))
            out.append('  <text x="%d" y="%d" class="small">%s</text>'
                       % (BYTES_LABEL_X, y + 34 + 40 * labels,
                          literal(clip(bytes_value(obj), 64))))
            labels += 1
    cell = 0
    while cell < BYTES_PER_ROW:
        if address + cell in taken:
            cell += 1
            continue
        first = cell
        while cell < BYTES_PER_ROW and address + cell not in taken:
            cell += 1
        out.append('  <rect x="%.1f" y="%d" width="%d" height="%d" rx="3" class="unused"/>'
                   % (GRID_X + first * BYTE + 1.5, y + 6, (cell - first) * BYTE - 3,
                      BYTES_ROW - 12))
    return max(1, labels), padded


def byte_rings(first, end, address, y, touched):
    """A ring round each run of bytes, from first to end in the row at
    address, that the statement read or wrote the same way; data-bytes says
    which."""
    out = []
    at = first
    while at < end:
        kind = touched.get(at)
        if kind is None:
            at += 1
            continue
        start = at
        while at < end and touched.get(at) == kind:
            at += 1
        # Bytes read and written: blue, and green round it.
        styles = {"read": ["read"], "write": ["written"], "read-write": ["written", "read"],
                  "undefined": ["undefined"]}[kind]
        for k, style in enumerate(styles):
            grow = 3 * k
            out.append('  <rect x="%d" y="%d" width="%d" height="%d" rx="4" class="%s ring" '
                       'data-bytes="0x%x %d"/>'
                       % (GRID_X + (start - address) * BYTE - 1 - grow, y + 4 - grow,
                          (at - start) * BYTE + 2 + 2 * grow, BYTES_ROW - 8 + 2 * grow, style,
                          start, at - start))
    return out


def model_label_for_bytes(obj):
    if obj["id"].startswith(("heap:", "literal:")):
        return model.declaration(obj)
    if obj["state"] == STATE_UNDECLARED:
        return "kept for %s, at %s" % (model.declaration(obj), obj["address"])
    return "%s, at %s" % (model.declaration(obj), obj["address"])


def bytes_value(obj):
    if not shows_value(obj["state"]) or obj["state"] in (STATE_GONE, STATE_FREED):
        return obj["state"]
    words = []
    for part in obj["parts"][:4]:
        text = value_text(part)
        target = part.get("target")
        if part["kind"] == "pointer" and part["state"] == STATE_SET and target:
            # &x for an object a reader names; the words alone for a block,
            # a byte, one past the end, or memory outside the object.
            named = target["kind"] == "object" and target.get("outside") is None and \
                not target["name"].startswith(("the ", "byte ", "one past"))
            text = "%s, %s" % (part["value"], "&" + target["name"] if named else
                               target["expression"] if target["kind"] != "object" else
                               target["name"])
            if target.get("dangling"):
                # Its memory may be another object's now: the words name
                # the object the pointer was made from, which has ended.
                text += ", which dangles"
        words.append(text)
    if len(obj["parts"]) > 4:
        words.append("…")
    return ", ".join(words) + ("; " + obj["state"] if obj["state"] != STATE_SET else "")
