# SPDX-FileCopyrightText: 2026 The pointers authors
# SPDX-License-Identifier: CC0-1.0

"""The pictures of a record, each a pure function of it, so that a picture
can be checked against the record it carries.

Two views of one stop: values(), boxes and arrows, one band for each region
of memory (each frame, the heap, the globals, the string literals), which a
reader who cannot read hexadecimal yet understands; and bytes_view(), the
bytes each object takes, in address order within each region, eight to a
row, with a pointer's bytes read back into the address it holds. Each
picture has the legend of every mark it uses, and nothing else."""

import html
import re

from . import model
from . import text as texts

CARD_MIN_WIDTH = 640
MARGIN = 20
CHAR = 7.9                 # the width of a character of the monospaced font at 13px
SMALL_CHAR = 6.7           # at 11px
BAND_GAP = 14
BAND_HEADER = 26
ROW = 44                   # a row of one box
ROW_CELLS = 60             # a row of cells with their labels under them
BOX_HEIGHT = 28
CELL_MIN = 40
LANE_GAP = 11
CHANNEL = 6                # the room above a row for each arrow into one of its cells
RING = 3                   # how far the ring round what a statement reached stands out
HEAD = 10                  # an arrowhead's length and width, whatever the line's
# Three heads side by side are as many as one side of a box holds, so more
# pointers than this to one target share a lane and one head.
SHARED_LANE = 3
LONGEST_VALUE = 28         # characters of a value shown in a box
LONGEST_LABEL = 34         # characters of a declaration
LONGEST_WROTE = 200        # characters of what a statement wrote, in the description

STYLE = """
    text { font-family: "DejaVu Sans", Verdana, Arial, sans-serif; fill: #1f2328; }
    .code { font-family: "DejaVu Sans Mono", Menlo, Consolas, monospace; }
    .title { font-size: 15px; }
    .where { font-size: 14px; fill: #57606a; }
    .note { font-size: 12px; fill: #57606a; }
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
    .gone { fill: #eaeef2; stroke: #6e7781; stroke-width: 1.5; stroke-dasharray: 1.5 3; }
    .freed { fill: #ffebe9; stroke: #cf222e; stroke-width: 1.5; stroke-dasharray: 1.5 3; }
    .spare { fill: none; stroke: #8c959f; stroke-width: 1; stroke-dasharray: 2 2; }
    .unused { fill: none; stroke: #d0d7de; stroke-width: 1; stroke-dasharray: 2 2; }
    .leaked { stroke: #bf8700; stroke-width: 3; }
    .changed { stroke-width: 3; }
    .new { fill: #fff8c5; stroke: #d4a72c; stroke-width: 1; }
    .cell { stroke: #ffffff; stroke-width: 1; stroke-opacity: 0.7; }
    .halo { stroke: #ffffff; stroke-width: 6; fill: none; }
    .arrow { stroke: #9a3412; stroke-width: 2; fill: none; }
    .dangling { stroke: #cf222e; stroke-width: 2; fill: none; stroke-dasharray: 6 3; }
    .followed { stroke: #1a7f37; stroke-width: 3.5; fill: none; }
    .reached { fill: none; stroke: #1a7f37; stroke-width: 3; }
    .dot { fill: #9a3412; }
    .stub { stroke: #9a3412; stroke-width: 2; }
    .byte { fill: #a0306f; text-decoration: underline; }
"""

LEGEND = {
    "not set": ("not-set", "not set (hatched, ?): no value given to it yet; its bytes are "
                           "whatever was there, which can be anything"),
    "partly set": ("not-set", "partly set: some of its parts are set, the hatched ones not"),
    "not known": ("not-known", "not known: after the copy of the run took another path, "
                               "whether it is set cannot be told"),
    "gone": ("gone", "gone (dotted): its block has ended, and the object with it; nothing "
                     "promises what its bytes hold"),
    "freed": ("freed", "freed (red, dotted): delete or free gave the block back; nothing "
                       "promises what its bytes hold"),
    "leaked": ("leaked", "leaked (thick yellow border): no pointer reaches it any more, so "
                         "the program can no longer free it"),
    "spare": ("spare", "room not in use: capacity the library keeps for later elements"),
    "arrow": ("arrow", "arrow: a pointer, from the object that holds the address to the "
                       "object at that address"),
    "changed": ("changed", "thick border, of any colour or line, and yellow behind a value: "
                           "what changed since the stop before"),
    "changed bytes": ("changed-border", "thick border, of any colour or line: what changed "
                                        "since the stop before"),
    "null": ("null", "nullptr in a pointer's box: a null pointer, which points at no object"),
    "dangling": ("dangling", "red dashed arrow: a pointer that dangles, its object gone"),
    "followed": ("followed", "green: the pointer the statement went through, and what it "
                             "reached"),
    "unused": ("unused", "faint box: bytes no object uses"),
    "byte": ("byte", "pink, underlined: a byte each, as C++ writes it in a literal: \\n is "
                     "0a, the end of a line; \\0 is 00; \\x1b is 1b"),
}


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


def text_width(text, small=False):
    return texts.width(text) * (SMALL_CHAR if small else CHAR)


def uses_escapes(out):
    """Whether the lines of a picture draw an escape, for the legend."""
    mark = '<tspan class="%s">' % texts.MARK
    return any(mark in line for line in out)


# What the pictures say in words: their description and alt text.

def describe(record):
    parts = []
    for region in record["regions"]:
        for obj in region["objects"]:
            parts.append(describe_object(obj))
    text = "; ".join(part for part in parts if part) + "." if parts else "Nothing in memory."
    for followed in record.get("followed", []):
        text += " The statement %s %s through %s." % (
            "wrote" if followed["access"] == "write" else "read", followed["target"]["name"],
            followed["name"])
    if record.get("returned"):
        returned = record["returned"]
        text += " %s returned%s." % (returned["function"], " " + returned["value"]
                                     if returned.get("value") is not None else "")
    if record.get("wrote"):
        wrote = texts.quoted(record["wrote"])
        if len(wrote) > LONGEST_WROTE:
            # Not all of it: the page shows it whole once, under the picture.
            head = texts.clip(record["wrote"], LONGEST_WROTE)
            wrote = "%d bytes, which begin %s" % (
                len(texts.encoded(record["wrote"])),
                texts.quoted(head[:-1] if head != record["wrote"] else head))
        text += " The statement wrote %s." % wrote
    return text


def describe_object(obj):
    name = obj["name"]
    state = obj["state"]
    if obj.get("unreadable"):
        return "%s is not shown: %s" % (name, obj["unreadable"])
    if state in ("not set", "gone", "freed", "not known"):
        return "%s is %s" % (name, state)
    words = []
    for part in obj["parts"]:
        words.append(describe_part(obj, part))
    text = words[0] if len(words) == 1 else "%s: %s" % (name, ", ".join(words))
    if state == "leaked":
        text += ", and is leaked" if len(words) == 1 else "; it is leaked"
    return text


def describe_part(obj, part):
    label = part["path"] if part["path"] and part["path"] != obj["name"] else obj["name"]
    if part["state"] == "spare":
        return "room for more"
    if part["kind"] == "gap":
        return "%d more elements" % part["count"]
    if part["state"] != "set":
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
    verb = "owns" if part["kind"] == "library" else "points at"
    text = "%s %s %s" % (label, verb, target["name"])
    if target.get("dangling"):
        text += ", which is gone: %s dangles" % label
    return text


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
    for name, colour in (("head", "#9a3412"), ("dangling-head", "#cf222e"),
                         ("followed-head", "#1a7f37")):
        out.append('    <marker id="%s" viewBox="0 0 10 10" refX="9" refY="5" '
                   'markerUnits="userSpaceOnUse" markerWidth="%d" markerHeight="%d" '
                   'orient="auto-start-reverse"><path d="M 0 0 L 10 5 L 0 10 z" '
                   'fill="%s"/></marker>' % (name, HEAD, HEAD, colour))
    out.append('    <pattern id="hatch" width="8" height="8" patternUnits="userSpaceOnUse" '
               'patternTransform="rotate(45)"><rect width="8" height="8" fill="#f6f8fa"/>'
               '<rect width="3" height="8" fill="#d8dee4"/></pattern>')
    out.append("  </defs>")
    out.append("  <style>%s  </style>" % STYLE)
    out.append("  <!-- An opaque card, so that the picture reads the same on a light or a dark "
               "page. -->")
    out.append('  <rect x="1" y="1" width="%d" height="%d" rx="10" fill="#ffffff" '
               'stroke="#d0d7de" stroke-width="2"/>' % (width - 2, height - 2))
    return out


def title_lines(record):
    """The stop's title, and a line each for what the stop says beside
    memory."""
    lines = []
    for followed in record.get("followed", []):
        lines.append("%s %s %s through %s" % (
            followed["expression"], "wrote to" if followed["access"] == "write" else "read",
            followed["target"]["name"], followed["name"]))
    if record.get("called"):
        lines.append("%s was called from line %d" % (record["called"]["function"],
                                                     record["called"]["line"]))
    if record.get("returned"):
        returned = record["returned"]
        lines.append("%s returned%s" % (returned["function"], " " + returned["value"]
                                        if returned.get("value") is not None else ""))
    if record.get("wrote"):
        lines.append("the statement wrote " + texts.quoted(record["wrote"]))
    lines.extend(record.get("notes", []))
    return lines


def title(record, out, width):
    if record["where"] == "end":
        out.append('  <text x="%d" y="32" class="title">%s</text>'
                   % (MARGIN, escape(clip(record["title"], int((width - 2 * MARGIN) / 7.6)))))
        return
    where = "%s line %d:" % (record["where"], record["line"])
    if record["function"] != "main":
        where = "in %s, %s" % (record["function"], where)
    room = int((width - 2 * MARGIN - len(where) * 7.6 - 8) / 8.6)
    out.append('  <text x="%d" y="32" class="title"><tspan class="where">%s</tspan> '
               '<tspan class="code">%s</tspan></text>'
               % (MARGIN, escape(where), escape(clip(record["statement"], max(room, 10)))))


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


def legend(marks, y, width, out):
    """The legend of each mark the picture uses, at y; returns the y after."""
    for mark in [mark for mark in LEGEND if mark in marks]:
        css, text = LEGEND[mark]
        for k, line in enumerate(wrap(text, int((width - MARGIN * 2 - 40) / 6.9))):
            if k == 0:
                sample(css, MARGIN, y - 10, out)
            out.append('  <text x="%d" y="%d" class="note">%s</text>'
                       % (MARGIN + 34, y, escape(line)))
            y += 17
    return y


def sample(css, x, y, out):
    if css == "null":
        out.append('  <rect x="%d" y="%d" width="24" height="12" rx="3" class="pointer"/>'
                   % (x, y))
    elif css == "changed-border":
        out.append('  <rect x="%d" y="%d" width="24" height="12" rx="3" class="object changed"/>'
                   % (x, y))
    elif css == "changed":
        out.append('  <rect x="%d" y="%d" width="24" height="12" rx="3" class="object changed"/>'
                   '<rect x="%d" y="%d" width="14" height="6" rx="2" class="new"/>'
                   % (x, y, x + 5, y + 3))
    elif css in ("dangling", "followed", "arrow"):
        out.append('  <path d="M %d %d H %d" class="%s sample"/>' % (x, y + 6, x + 24, css))
    elif css == "byte":
        out.append('  <text x="%d" y="%d" class="code small byte">\\x1b</text>' % (x, y + 10))
    elif css == "leaked":
        out.append('  <rect x="%d" y="%d" width="24" height="12" rx="3" class="object leaked"/>'
                   % (x, y))
    else:
        out.append('  <rect x="%d" y="%d" width="24" height="12" rx="3" class="%s"/>'
                   % (x, y, css))


def footer(record, y, out):
    out.append('  <text x="%d" y="%d" class="note">drawn from a run of the %s debug build</text>'
               % (MARGIN, y, escape(record["compiler"])))
    return y + 14


def box_class(state, pointer=False):
    return {"set": "pointer" if pointer else "object", "not set": "not-set",
            "partly set": "not-set", "not known": "not-known", "gone": "gone",
            "freed": "freed", "spare": "spare", "leaked": "pointer" if pointer else "object"
            }.get(state, "object")


def state_marks(record):
    """The marks a record's objects and parts use, for the legend."""
    marks = set()
    for region in record["regions"]:
        for obj in region["objects"]:
            marks.add(obj["state"])
            if obj.get("changed"):
                marks.add("changed")
            for part in obj["parts"]:
                marks.add(part["state"])
                target = part.get("target")
                if part["state"] == "set" and target:
                    if target["kind"] == "null":
                        marks.add("null")
                    if target.get("dangling"):
                        marks.add("dangling")
                    elif target["kind"] == "object":
                        marks.add("arrow")
    if record.get("followed"):
        marks.add("followed")
    return marks


# The values view.

class Slot:
    """Where a part of an object is drawn: its box, and the top of the row
    it is in, above which arrows come into its cells."""

    def __init__(self, x, y, width, row_top, row_bottom):
        self.x, self.y, self.width = x, y, width
        self.row_top, self.row_bottom = row_top, row_bottom


def value_text(part):
    """What a box shows: the value, ? where it is not set, nothing for a
    pointer drawn as an arrow."""
    if part["state"] == "spare":
        return "room"
    if part["kind"] == "gap":
        return "… %d more" % part["count"]
    if part["state"] not in ("set", "gone", "freed") or part.get("value") is None:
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
    names = [name["name"] for name in obj.get("names", [])]
    if names:
        words.append("also " + ", ".join(names))
    if obj["state"] in ("gone", "freed", "leaked", "partly set", "not known"):
        words.append(obj["state"])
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
                if part["state"] == "set" and target and target["kind"] == "object" and \
                        (target.get("path") or target.get("end") or target.get("offset")):
                    key = (target["object"], target.get("path"), target.get("end"),
                           target.get("offset"))
                    counts.setdefault(target["object"], set()).add(key)
    return {key: len(value) for key, value in counts.items()}


def values(record, text=None):
    """Boxes and arrows: each region a band, each object a row. text is the
    record as encoded() gives it, where the caller has it already."""
    out_rows = []
    slots = {}        # (object id, path) -> Slot; path "" is the whole object
    marks = state_marks(record)
    label_width = max([text_width(clip(model.declaration(obj), LONGEST_LABEL))
                       for region in record["regions"] for obj in region["objects"]] + [80])
    value_x = MARGIN + 14 + label_width + 12
    lines = title_lines(record)
    y = 48 + 18 * len(lines)
    bands = []
    right = value_x + 120
    arriving = incoming(record)
    for region in record["regions"]:
        top = y
        y += BAND_HEADER
        for obj in region["objects"]:
            y += CHANNEL * arriving.get(obj["id"], 0)
            y, end = lay_out_object(obj, value_x, y, slots, out_rows)
            right = max(right, end)
        bands.append((region, top, y + 6))
        y += 6 + BAND_GAP
    arrows, lane_end = route_arrows(record, slots, right + 18)
    width = max(CARD_MIN_WIDTH, int(lane_end + MARGIN))

    body = []
    title(record, body, width)
    for k, line in enumerate(lines):
        body.append('  <text x="%d" y="%d" class="note">%s</text>'
                    % (MARGIN, 56 + 18 * k, literal(clip(line, int((width - 2 * MARGIN) / 6.9)))))
    for region, top, bottom in bands:
        body.append('  <rect x="%d" y="%d" width="%d" height="%d" rx="8" class="band"/>'
                    % (MARGIN - 8, top, width - 2 * MARGIN + 16, bottom - top))
        body.append('  <text x="%d" y="%d" class="band-label">%s</text>'
                    % (MARGIN, top + 18, escape(clip(region["label"], 80))))
    body.extend(out_rows)
    body.extend(arrows)
    return card(record, "values", text, width, y + 16, marks, body)


def card(record, view, text, width, legend_top, marks, body):
    """The picture: its header, what body draws, and the legend of the marks
    it uses, and of an escape where it draws one, at legend_top."""
    marks = set(marks)
    if uses_escapes(body) or texts.has_escapes(record["compiler"]):
        marks.add("byte")
    end_y = legend(marks, legend_top, width, [])
    height = int(footer(record, end_y + 4, []) + 10)
    out = header(width, height, record, view, text)
    out.extend(body)
    end_y = legend(marks, legend_top, width, out)
    footer(record, end_y + 4, out)
    out.append("</svg>")
    return "\n".join(out) + "\n"


def lay_out_object(obj, value_x, y, slots, out):
    """Draws one object's row from y; returns the y after it and its right
    edge."""
    label = clip(model.declaration(obj), LONGEST_LABEL)
    words = row_marks(obj)
    box_y = y + 8
    out.append('  <text x="%d" y="%d" text-anchor="end" class="code declaration">%s</text>'
               % (value_x - 12, box_y + 19, literal(label)))
    if words:
        out.append('  <text x="%d" y="%d" text-anchor="end" class="mark">%s</text>'
                   % (value_x - 12, box_y + 35, literal(clip(words, 44))))
    parts = obj["parts"]
    if obj.get("unreadable") or not parts:
        text = "freed" if obj["state"] == "freed" else "%d bytes of no type known" % \
            obj.get("size", 0) if not obj.get("unreadable") else "?"
        out.append('  <text x="%d" y="%d" class="mark">%s</text>' % (value_x, box_y + 19,
                                                                      escape(text)))
        slots[(obj["id"], "")] = Slot(value_x, box_y, 60, y, y + ROW)
        return y + ROW + (10 if words else 0), value_x + text_width(text)
    if is_whole(obj):
        part = parts[0]
        text = value_text(part)
        width = max(64, text_width(clip(text, LONGEST_VALUE)) + 20)
        if part["kind"] in ("pointer", "library") and part["state"] == "set" and text == "":
            width = 44
        draw_box(obj, part, value_x, box_y, width, out, whole=True)
        slot = Slot(value_x, box_y, width, y, y + ROW)
        slots[(obj["id"], "")] = slot
        slots[(obj["id"], part["path"])] = slot
        return y + ROW + (10 if words else 0), value_x + width
    # Cells, with their index or field name under each.
    x = value_x
    for part in parts:
        text = value_text(part)
        width = max(CELL_MIN if part["size"] > 1 else 30, text_width(clip(text, 16)) + 16)
        if part["kind"] == "pointer" and part["state"] == "set" and text == "":
            width = 40
        draw_box(obj, part, x, box_y, width, out, whole=False)
        out.append('  <text x="%.1f" y="%d" text-anchor="middle" class="code small">%s</text>'
                   % (x + width / 2, box_y + BOX_HEIGHT + 14, escape(clip(cell_label(obj, part),
                                                                         14))))
        slots[(obj["id"], part["path"])] = Slot(x, box_y, width, y, y + ROW_CELLS)
        x += width + 2
    slots[(obj["id"], "")] = Slot(value_x, box_y, x - 2 - value_x, y, y + ROW_CELLS)
    slots[(obj["id"], "#end")] = Slot(x + 2, box_y, 34, y, y + ROW_CELLS)
    return y + ROW_CELLS, x + 38


def draw_box(obj, part, x, y, width, out, whole):
    state = part["state"]
    if obj["state"] in ("gone", "freed"):
        state = obj["state"]
    css = box_class(state, part["kind"] == "pointer")
    if obj["state"] == "leaked":
        css += " leaked"
    if part.get("changed") and state not in ("spare",):
        css += " changed"
    out.append('  <rect x="%.1f" y="%d" width="%.1f" height="%d" rx="4" class="%s"/>'
               % (x, y, width, BOX_HEIGHT, css))
    text = value_text(part)
    faint = state in ("gone", "freed", "spare") or text == "?"
    shown = clip(text, LONGEST_VALUE if whole else 16)
    if part.get("changed") and state == "set":
        mark = text_width(shown) + 8 if text else 18
        out.append('  <rect x="%.1f" y="%d" width="%.1f" height="18" rx="3" class="new"/>'
                   % (x + width / 2 - mark / 2, y + 5, mark))
    if text:
        out.append('  <text x="%.1f" y="%d" text-anchor="middle" class="code value%s">%s</text>'
                   % (x + width / 2, y + 19, " faint" if faint else "", literal(shown)))
    target = part.get("target")
    if part["kind"] in ("pointer", "library") and state == "set" and target is not None and \
            target["kind"] == "object" and not text:
        out.append('  <circle cx="%.1f" cy="%d" r="4" class="dot"/>'
                   % (x + width / 2, y + BOX_HEIGHT // 2))


def route_arrows(record, slots, lane_x):
    """The arrows, from each pointer that is set to what it points at: right
    from the pointer to a lane of its own, right of every box, or its
    target's where more than SHARED_LANE point there, and along it to the
    target, into its right side, or for a cell, from above,
    in a channel of its own above the row, the leftmost cell's the highest.
    Returns the arrows and the right edge of the last lane."""
    followed = set((item["pointer"], item["name"]) for item in record.get("followed", []))
    sources = []
    for region in record["regions"]:
        for obj in region["objects"]:
            if obj["state"] in ("gone", "freed"):
                continue
            for part in obj["parts"]:
                target = part.get("target")
                if part["state"] != "set" or target is None or target["kind"] != "object":
                    continue
                source = slots.get((obj["id"], part["path"]))
                end = target_slot(target, slots)
                if source is not None and end is not None:
                    sources.append((obj, part, target, source, end))
    key_of = lambda target: (target["object"], target.get("path"), target.get("end"),
                             target.get("offset"))
    # A lane each, and a place each on the target a head's width apart, for
    # up to SHARED_LANE pointers to one target; more share one lane and one
    # arrowhead.
    by_target = {}
    for item in sources:
        by_target.setdefault(key_of(item[2]), []).append(item)
    rows, landing = {}, {}
    for key, items in by_target.items():
        own = len(items) <= SHARED_LANE
        for obj, part, target, source, end in items:
            lane = (key, (obj["id"], part["path"]) if own else None)
            rows.setdefault(lane, []).extend((source.row_top, end.row_top))
            landing[(obj["id"], part["path"])] = [lane, 0]
        if own:
            for k, item in enumerate(landing_order(items)):
                landing[(item[0]["id"], item[1]["path"])][1] = (k - (len(items) - 1) / 2) * HEAD
    # Lanes nested by the rows they span, the shortest nearest the boxes:
    # an arrow then crosses another only where their spans overlap and
    # neither holds the other.
    span = lambda lane: (max(rows[lane]) - min(rows[lane]), min(rows[lane]))
    lanes = {}
    for lane in sorted(rows, key=span):
        lanes[lane] = lane_x + LANE_GAP * len(lanes)
    # The channels above each row: the leftmost landing the highest.
    landings = {}
    for obj, part, target, source, end in sources:
        if not entering_side(target, end):
            landings.setdefault(end.row_top, set()).add((landing_x(target, end), key_of(target)))
    channel = {}
    for row_top, found in landings.items():
        for k, (x, key) in enumerate(sorted(found)):
            channel[key] = (row_top - CHANNEL * (len(found) - k) + 4, x)
    went_through = lambda obj, part: \
        (obj["id"], part["path"].split(".")[0].split("[")[0]) in followed or \
        ((obj["id"], obj["name"]) in followed and part["path"] == obj["name"])
    # What a statement reached has a ring round it, and the arrows into it
    # end at the ring, not under it.
    reached = []
    for obj, part, target, source, end in sources:
        if went_through(obj, part) and end not in reached:
            reached.append(end)
    arrows, drawn = [], {}
    for obj, part, target, source, end in sources:
        lane, shift = landing[(obj["id"], part["path"])]
        x = lanes[lane]
        style, head = ("dangling", "dangling-head") if target.get("dangling") else ("arrow", "head")
        if went_through(obj, part):
            style, head = "followed", "followed-head"
        clear = 1 + (RING if end in reached else 0)
        start_x, start_y = source.x + source.width / 2, source.y + BOX_HEIGHT // 2
        if value_text(part):
            # A box with a value in it, a string's, say: from its side.
            start_x = source.x + source.width
        if source.row_bottom - source.row_top == ROW:
            path = "M %.1f %d H %.1f" % (start_x, start_y, x)
        else:
            path = "M %.1f %d V %d H %.1f" % (start_x, start_y, source.row_bottom - 4, x)
        if entering_side(target, end):
            path += " V %d H %.1f" % (end.y + BOX_HEIGHT // 2 + shift, end.x + end.width + clear)
        else:
            channel_y, into_x = channel[key_of(target)]
            path += " V %d H %.1f V %d" % (channel_y, into_x + shift, end.y - clear)
        # A white halo under each arrow, so that where one crosses another,
        # the one drawn later is seen to pass over it: the lanes from the
        # nearest out, so that an arrow's line always passes over the lanes
        # nearer the boxes, and the followed arrow over the rest. The arrows
        # of one lane join, so all their halos go under all their lines.
        halos, lines, followed_lines = drawn.setdefault(x, ([], [], []))
        halos.append('  <path d="%s" class="halo"/>' % path)
        (followed_lines if style == "followed" else lines).append(
            '  <path d="%s" class="%s" marker-end="url(#%s)"/>' % (path, style, head))
    for x in sorted(drawn, key=lambda x: (bool(drawn[x][2]), x)):
        halos, lines, followed_lines = drawn[x]
        arrows.extend(halos + lines + followed_lines)
    for end in reached:
        arrows.append('  <rect x="%.1f" y="%d" width="%.1f" height="%d" rx="5" class="reached"/>'
                      % (end.x - RING, end.y - RING, end.width + 2 * RING, BOX_HEIGHT + 2 * RING))
    for obj, part, target, source, end in sources:
        if target.get("end"):
            arrows.append('  <rect x="%.1f" y="%d" width="%d" height="%d" rx="4" class="unused"/>'
                          % (end.x, end.y, end.width, BOX_HEIGHT))
            arrows.append('  <text x="%.1f" y="%d" text-anchor="middle" class="small">end</text>'
                          % (end.x + end.width / 2, end.y + 18))
    last = max(lanes.values()) if lanes else lane_x - LANE_GAP
    return arrows, last + LANE_GAP


def landing_order(items):
    """The arrows into one target, from the top of its side to the bottom,
    so that none crosses another there: those from above first, the one in
    the nearest lane the highest, then those from below, the one in the
    nearest lane the lowest."""
    span = lambda item: abs(item[3].row_top - item[4].row_top)
    above = sorted((item for item in items if item[3].row_top < item[4].row_top), key=span)
    below = sorted((item for item in items if item[3].row_top >= item[4].row_top), key=span,
                   reverse=True)
    return above + below


def entering_side(target, end):
    """Whether an arrow comes into its target's right side: a whole object
    drawn as one box does; a cell, the end of an array and a byte within a
    box are come into from above."""
    return not (target.get("path") or target.get("end") or target.get("offset")) and \
        end.row_bottom - end.row_top == ROW


def landing_x(target, end):
    if target.get("offset"):
        return end.x + min(end.width - 6, 6 + end.width * target["offset"] / 8)
    return end.x + end.width / 2


def target_slot(target, slots):
    if target.get("end"):
        return slots.get((target["object"], "#end"))
    path = target.get("path") or ""
    if path:
        for (object_id, slot_path), slot in slots.items():
            if object_id == target["object"] and slot_path.endswith(path) and slot_path:
                return slot
    return slots.get((target["object"], ""))


# The bytes view.

BYTE = 26
GRID_X = 150
BYTES_LABEL_X = GRID_X + 8 * BYTE + 20
BYTES_ROW = 44
SKIP_ROW = 22


def bytes_view(record, text=None):
    """The bytes of each object, in address order within each region, eight
    to a row, lowest address at the top."""
    marks = set(mark for mark in state_marks(record)
                if mark not in ("followed", "arrow", "dangling", "null"))
    if "changed" in marks:
        marks.discard("changed")
        marks.add("changed bytes")
    marks.add("unused")
    lines = title_lines(record)
    y = 70 + 18 * len(lines)
    out_rows = []
    width = CARD_MIN_WIDTH + 60
    bands = []
    for region in record["regions"]:
        top = y
        y += BAND_HEADER + 14
        rows = grid_rows(region["objects"])
        for row in rows:
            if row is None:
                out_rows.append('  <text x="%d" y="%d" class="small">… bytes between, not '
                                'shown …</text>' % (GRID_X, y + 15))
                y += SKIP_ROW
                continue
            labels = draw_byte_row(row, y, out_rows)
            y += max(BYTES_ROW, 40 * labels + 4)
        bands.append((region, top, y + 6))
        y += 6 + BAND_GAP
    explained = pointer_to_explain(record)
    explain = []
    if explained is not None:
        for line in pointer_bytes_lines(explained):
            explain.extend(wrap(line, int((width - 2 * MARGIN) / 6.9)))
    body = []
    title(record, body, width)
    body.append('  <text x="%d" y="54" class="note">each cell is one byte, in hexadecimal; a '
                'row holds 8, +0 to +7 from the address at its left</text>' % MARGIN)
    for k, line in enumerate(lines):
        body.append('  <text x="%d" y="%d" class="note">%s</text>'
                    % (MARGIN, 72 + 18 * k, literal(clip(line, 100))))
    for region, top, bottom in bands:
        body.append('  <rect x="%d" y="%d" width="%d" height="%d" rx="8" class="band"/>'
                    % (MARGIN - 8, top, width - 2 * MARGIN + 16, bottom - top))
        body.append('  <text x="%d" y="%d" class="band-label">%s</text>'
                    % (MARGIN, top + 18, escape(clip(region["label"], 80))))
        for cell in range(8):
            body.append('  <text x="%d" y="%d" text-anchor="middle" class="code small">+%d</text>'
                        % (GRID_X + cell * BYTE + BYTE // 2, top + 34, cell))
    body.extend(out_rows)
    for k, line in enumerate(explain):
        body.append('  <text x="%d" y="%d" class="note">%s</text>'
                    % (MARGIN, y + 10 + 18 * k, escape(line)))
    return card(record, "bytes", text, width, y + 20 + 18 * len(explain), marks, body)


def pointer_to_explain(record):
    """The pointer whose bytes the picture reads back: the one the
    statement changed, else the first one, of the innermost frame first."""
    found = [(obj, part) for region in record["regions"] for obj in region["objects"]
             for part in obj["parts"] if part["kind"] == "pointer" and part["size"] == 8 and
             part["state"] in ("set", "not set") and obj.get("chunks")]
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
    if part["state"] != "set":
        return ["%s: its eight bytes, read from the highest address down, %s, would be the "
                "address 0x%x, but nothing gave it a value: they are what was there"
                % (part["path"], backwards, int("".join("%02x" % b for b in reversed(own)), 16))]
    return ["%s: its eight bytes, read from the highest address down, %s, are the address it "
            "holds, %s" % (part["path"], backwards, part["value"])]


def byte_values(obj):
    return model.bytes_of(obj.get("chunks", []))


def grid_rows(objects):
    """The rows of eight bytes the objects take, None where a long run of
    bytes between them is left out. Each row: (address, [(object, parts of
    the row)])."""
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
        row = first // 8 * 8
        if last is not None and row > last + 8 * 2:
            rows.append(None)
        elif last is not None and row <= last:
            row = last + 8
        elif last is not None and row > last + 8:
            # One row that no object takes: drawn, all of it faint.
            rows.append((last + 8, []))
        while row < end:
            if last is None or row > last:
                rows.append((row, []))
                last = row
            row += 8
    by_row = {row[0]: row for row in rows if row is not None}
    for first, end, obj in spans:
        for row in range(first // 8 * 8, end, 8):
            if row in by_row:
                by_row[row][1].append((obj, max(first, row), min(end, row + 8)))
    return rows


def draw_byte_row(row, y, out):
    address, pieces = row
    out.append('  <text x="%d" y="%d" text-anchor="end" class="code small">0x%x</text>'
               % (GRID_X - 8, y + 26, address))
    taken = set()
    labels = 0
    for obj, first, end in pieces:
        taken.update(range(first, end))
        start = int(obj["address"], 16)
        data = byte_values(obj)
        letters = model.letters_of(obj.get("defined", []))
        state = obj["state"]
        css = box_class(state if state != "leaked" else "set",
                        any(part["kind"] == "pointer" for part in obj["parts"]))
        if obj.get("changed"):
            css += " changed"
        x = GRID_X + (first - address) * BYTE
        out.append('  <rect x="%.1f" y="%d" width="%d" height="%d" rx="4" class="%s"/>'
                   % (x + 1.5, y + 6, (end - first) * BYTE - 3, BYTES_ROW - 12, css))
        for at in range(first, end):
            offset = at - start
            letter = letters.get(offset, "s")
            text = "%02x" % data[offset] if offset in data else "??"
            out.append('  <text x="%d" y="%d" text-anchor="middle" class="code small%s">%s</text>'
                       % (GRID_X + (at - address) * BYTE + BYTE // 2, y + 26,
                          "" if letter == "s" else " faint", text))
        if first == start or (first == address and start < address and labels == 0):
            label = model_label_for_bytes(obj)
            out.append('  <text x="%d" y="%d" class="code declaration">%s</text>'
                       % (BYTES_LABEL_X, y + 18 + 40 * labels, literal(clip(label, 40))))
            out.append('  <text x="%d" y="%d" class="small">%s</text>'
                       % (BYTES_LABEL_X, y + 34 + 40 * labels,
                          literal(clip(bytes_value(obj), 52))))
            labels += 1
    cell = 0
    while cell < 8:
        if address + cell in taken:
            cell += 1
            continue
        first = cell
        while cell < 8 and address + cell not in taken:
            cell += 1
        out.append('  <rect x="%.1f" y="%d" width="%d" height="%d" rx="3" class="unused"/>'
                   % (GRID_X + first * BYTE + 1.5, y + 6, (cell - first) * BYTE - 3,
                      BYTES_ROW - 12))
    return max(1, labels)


def model_label_for_bytes(obj):
    if obj["id"].startswith(("heap:", "literal:")):
        return model.declaration(obj)
    return "%s, at %s" % (model.declaration(obj), obj["address"])


def bytes_value(obj):
    if obj["state"] in ("not set", "gone", "freed", "not known"):
        return obj["state"]
    words = []
    for part in obj["parts"][:4]:
        text = value_text(part)
        target = part.get("target")
        if part["kind"] == "pointer" and part["state"] == "set" and target:
            text = "%s, %s" % (part["value"], target["expression"] if target["kind"] != "object"
                               else "&" + target["name"] if not target["name"].startswith(
                                   ("the ", "byte ", "one past")) else target["name"])
        words.append(text)
    if len(obj["parts"]) > 4:
        words.append("…")
    return ", ".join(words) + ("; " + obj["state"] if obj["state"] != "set" else "")
