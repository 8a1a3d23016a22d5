# SPDX-FileCopyrightText: 2026 The pointers authors
# SPDX-License-Identifier: CC0-1.0

"""The terminal's view of a record: one short table per stop."""

import json

from .model import title_of, ended_text


def declaration(obj):
    """How the source declares an object: int *ptr1, int a[3]."""
    kind, name = obj["type"], obj["name"]
    if obj["id"].startswith(("heap:", "literal:")):
        return "%s (%s)" % (kind, name)
    if "[" in kind:
        at = kind.index("[")
        return kind[:at].rstrip() + " " + name + kind[at:]
    if kind.endswith("*") or kind.endswith("&"):
        return kind + name
    return kind + " " + name


def value_of(part):
    """A part's value as the table shows it."""
    state = part["state"]
    if part["kind"] == "gap":
        return "… %d more elements (%s)" % (part["count"], state)
    if part["kind"] == "spare":
        return "room not in use"
    if state != "set":
        return state
    target = part.get("target")
    if target is None:
        return part.get("value", "")
    value = part.get("value", "")
    if target["kind"] == "null":
        return value + ", null"
    if target["kind"] == "function":
        return value + " -> the function " + target["name"]
    if target["kind"] == "unknown":
        return value + ", " + target["name"]
    text = (value + " -> " if part["kind"] == "pointer" else value + "; owns ") + target["name"]
    if target.get("dangling"):
        text += ", which is gone: dangling"
    return text


def table(record):
    lines = ["%d. %s" % (record["stop"], record["title"])]
    if record.get("called"):
        lines[0] += "  (called from line %d)" % record["called"]["line"]
    rows = []
    for region in record["regions"]:
        rows.append((None, region["label"]))
        for obj in region["objects"]:
            mark = "*" if obj.get("changed") else " "
            if obj.get("unreadable"):
                rows.append((mark, "%s  %s: not shown, %s" % (obj.get("address") or "?",
                                                               declaration(obj),
                                                               obj["unreadable"])))
                continue
            parts = obj["parts"]
            data = " ".join(text for _, text in obj["chunks"])
            state = obj["state"] if obj["state"] in ("gone", "freed", "leaked") else None
            names = ", ".join(name["name"] for name in obj.get("names", []))
            if len(parts) == 1 and parts[0]["offset"] == 0 and parts[0]["size"] == obj["size"]:
                value = value_of(parts[0]) if state is None else state
                rows.append((mark, obj["address"], declaration(obj), obj["size"], data,
                             value + (" (also %s)" % names if names else "")))
                continue
            rows.append((mark, obj["address"], declaration(obj), obj["size"], "" if len(data) > 48
                         else data, (state or obj["state"]) +
                         (" (also %s)" % names if names else "")))
            for part in parts:
                part_bytes = [byte for offset, text in obj["chunks"]
                              for k, byte in enumerate(text.split())
                              if part["offset"] <= offset + k < part["offset"] + part["size"]]
                shown = " ".join(part_bytes) if len(part_bytes) <= 16 else \
                    " ".join(part_bytes[:8]) + " …"
                rows.append(("*" if part.get("changed") else " ", "", "  " + part["path"],
                             part["size"], shown, value_of(part)))
    width = max([len(str(row[2])) for row in rows if row[0] is not None and len(row) > 2] + [4])
    bytes_width = min(48, max([len(str(row[4])) for row in rows if row[0] is not None and
                               len(row) > 2] + [5]))
    for row in rows:
        if row[0] is None:
            lines.append("  " + row[1])
        elif len(row) == 2:
            lines.append("%s   %s" % (row[0], row[1]))
        else:
            lines.append("%s   %-14s  %-*s  %2s  %-*s  %s" % (
                row[0], row[1], width, row[2], row[3], bytes_width, row[4], row[5]))
    for followed in record.get("followed", []):
        lines.append("  %s %s through %s: %s" % (
            followed["expression"], "wrote to" if followed["access"] == "write" else "read",
            followed["name"], followed["target"]["name"]))
    if record.get("returned"):
        returned = record["returned"]
        lines.append("  %s returned%s" % (returned["function"], " " + returned["value"]
                                          if returned.get("value") is not None else ""))
    if record.get("wrote"):
        lines.append("  the program wrote %s" % json.dumps(record["wrote"], ensure_ascii=False))
    for note in record.get("notes", []):
        lines.append("  (%s)" % note)
    return "\n".join(line.rstrip() for line in lines)
