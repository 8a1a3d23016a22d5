# SPDX-FileCopyrightText: 2026 The pointers authors
# SPDX-License-Identifier: CC0-1.0

"""The terminal's view of a record: one short table per stop, a line per
object, under the region it is in."""

from . import text as texts
from .looks import table_word
from .states import STATE_UNDECLARED
from .stops import ended_text
from .svg import access_lines, undefined_lines
from .targets import declaration

# The mark of a line whose object changed since the stop before.
CHANGED = "\u2022"

# Bytes shown of an object on its line; the rest are left to the pictures.
SHOWN_BYTES = 16


def pointer_text(part, by_id):
    """What a pointer or a library object's block is, after its value."""
    target = part.get("target")
    if target is None:
        return ""
    if target["kind"] == "null":
        return ", null"
    if target["kind"] == "function":
        return " -> the function " + target["name"]
    if target["kind"] == "unknown":
        return ", " + target["name"]
    if target.get("outside") is not None:
        return ", " + target["name"] + ", outside the object it was made from"
    text = " -> " + target["name"]
    if target.get("returned"):
        text += ": dangling"
    elif target.get("dangling"):
        pointed = by_id.get(target["object"], {})
        text += ", which was freed: dangling" if pointed.get("state") == "freed" else \
            ", which is gone: dangling"
    return text


def part_text(part, by_id):
    state = part["state"]
    if part["kind"] == "gap":
        return "… %d more …" % part["count"]
    if part["kind"] == "spare":
        return "room for more"
    if state != "set":
        return "?"
    if part["kind"] == "pointer":
        return part["value"] + pointer_text(part, by_id)
    if part["kind"] == "library":
        owns = pointer_text(part, by_id)
        return part["value"] + ("; owns" + owns[3:] if owns.startswith(" ->") else owns)
    return part.get("value", "")


def value_text(obj, by_id):
    """An object's value on one line: 10; {1, 2, ?}; {tag = ?, x = 4}."""
    if obj.get("unreadable"):
        return "not shown: " + obj["unreadable"]
    state = obj["state"]
    if table_word(state):
        return table_word(state)
    parts = obj["parts"]
    if obj["id"].startswith("literal:"):
        text = obj["name"]
    elif len(parts) == 1 and parts[0]["offset"] == 0 and parts[0]["size"] == obj["size"] and \
            not obj["type"].rstrip().endswith("]"):
        text = part_text(parts[0], by_id)
    elif not parts:
        text = "%d bytes" % obj["size"]
    else:
        words = []
        for part in parts:
            label = part["path"]
            if obj["name"] and label.startswith(obj["name"]):
                label = label[len(obj["name"]):]
            if label.startswith(".") and part["kind"] != "gap":
                words.append("%s = %s" % (label[1:], part_text(part, by_id)))
            else:
                words.append(part_text(part, by_id))
        text = "{%s}" % ", ".join(words)
    if state in ("partly set", "leaked"):
        text += "; " + state
    names = [name["name"] for name in obj.get("names", [])]
    if names:
        text += " (also %s)" % ", ".join(names)
    return text


def table(record):
    lines = ["%d. %s" % (record["stop"], record["title"])]
    if record.get("called"):
        lines[0] += ", called from line %d" % record["called"]["line"]
    by_id = {obj["id"]: obj for region in record["regions"] for obj in region["objects"]}
    rows = []
    for region in record["regions"]:
        rows.append(region["label"])
        undeclared = [obj["name"] for obj in region["objects"] if obj["state"] == STATE_UNDECLARED]
        for obj in region["objects"]:
            if obj["state"] == STATE_UNDECLARED:
                continue
            data = " ".join(text for _, text in obj.get("chunks", [])).split()
            shown = " ".join(data[:SHOWN_BYTES]) + (" …" if len(data) > SHOWN_BYTES else "")
            # Each cell as the terminal shows it, so that the columns line up.
            rows.append(tuple(texts.plain(cell) for cell in (
                CHANGED if obj.get("changed") else " ", obj.get("address") or "?",
                declaration(obj), str(obj.get("size", "?")), shown, value_text(obj, by_id))))
        if undeclared:
            rows.append("  not declared yet, its memory kept in the frame: %s"
                        % texts.plain(", ".join(undeclared)))
    cells = [row for row in rows if isinstance(row, tuple)]
    widths = [max([len(row[column]) for row in cells] + [0]) for column in range(5)]
    for row in rows:
        if isinstance(row, str):
            lines.append("  " + row)
            continue
        lines.append("%s %-*s  %-*s  %*s  %-*s  %s" % (
            row[0], widths[1], row[1], widths[2], row[2], widths[3], row[3], widths[4], row[4],
            row[5]))
    for line in undefined_lines(record):
        lines.append("  " + line)
    # At a call's first stop, what the call did in passing its arguments.
    doer = "the call on line %d" % record["called"]["line"] if record.get("called") else \
        "the statement"
    for line in access_lines(record):
        lines.append("  %s %s" % (doer, line))
    if record.get("returned"):
        returned = record["returned"]
        lines.append("  %s returned%s" % (returned["function"], " " + returned["value"]
                                          if returned.get("value") is not None else ""))
    if record.get("wrote"):
        lines.append("  the program printed %s" % texts.quoted(record["wrote"]))
    for note in record.get("notes", []):
        lines.append("  (%s)" % note)
    if record.get("ended"):
        lines.append("  " + ended_text(record["ended"]))
    return "\n".join(texts.plain(line).rstrip() for line in lines)
