# SPDX-FileCopyrightText: 2026 The pointers authors
# SPDX-License-Identifier: CC0-1.0

"""Comparing a run with the pictures and the page it drew before."""

import difflib
import json
import re

from . import files, page as pages

ADDRESS = re.compile(r"0x[0-9a-f]{4,}")


class Tokens:
    """Addresses written as the order in which each first appears, so that
    two runs at other addresses compare the same."""

    def __init__(self):
        self.seen = {}

    def __call__(self, address):
        if address in (0, None):
            return "0x0" if address == 0 else "-"
        if address not in self.seen:
            self.seen[address] = "@%d" % (len(self.seen) + 1)
        return self.seen[address]

    def text(self, text):
        return ADDRESS.sub(lambda match: self(int(match.group(0), 16)), text)


def normalised(record, layout):
    """The record as lines to compare. With layout, the order of the
    objects in memory and the bytes between them are compared too; without
    it, as for a build by another compiler, neither is."""
    token = Tokens()
    lines = ["stop %d, %s: %s" % (record["stop"], record.get("key"), record["title"])]
    for key in ("called", "returned", "part"):
        if record.get(key):
            lines.append("%s %s" % (key, json.dumps(record[key], sort_keys=True)))
    for access in record.get("accesses", []):
        lines.append("%s %s %s%s%s" % (
            access["kind"], access.get("object"), access["name"],
            " through %s" % access["pointer"] if access.get("pointer") else "",
            ", %s" % access["undefined"]["text"] if access.get("undefined") else ""))
    for found in record.get("undefined", []):
        lines.append("undefined %s: %s" % (found["rule"], found["text"]))
    # The arrows of what the statement went through are drawn from these.
    for followed in record.get("followed", []):
        lines.append("followed %s %s through %s to %s%s" % (
            followed["expression"], followed["access"], followed["name"], target_words(
                followed["target"], token), ", undefined" if followed.get("undefined") else ""))
    for region in record["regions"]:
        lines.append("region %s: %s" % (region["kind"], region["label"]))
        objects = region["objects"]
        if not layout:
            objects = sorted(objects, key=lambda obj: (obj["name"], obj.get("line") or 0,
                                                       obj["id"]))
        for obj in objects:
            lines.extend(object_lines(obj, token, layout))
    lines.append("wrote %s" % json.dumps(token.text(record.get("wrote", "")),
                                         ensure_ascii=False))
    for note in record.get("notes", []):
        lines.append("note %s" % note)
    if record.get("ended"):
        lines.append("ended %s" % json.dumps(record["ended"], sort_keys=True))
    return lines


def object_lines(obj, token, layout):
    address = int(obj["address"], 16) if obj.get("address") else None
    line = "%s %s: %s, %s bytes at %s, %s%s%s%s" % (
        obj["id"], obj["name"], obj["type"], obj.get("size"), token(address), obj["state"],
        ", changed" if obj.get("changed") else "",
        ", %s by the statement" % obj["access"] if obj.get("access") else "",
        ", also %s" % ", ".join(name["name"] for name in obj["names"]) if obj.get("names") else "")
    for key in ("how", "alloc_line", "freed", "owner", "unreadable"):
        if obj.get(key) is not None:
            line += ", %s %s" % (key, obj[key])
    lines = [line]
    data = {}
    for offset, text in obj.get("chunks", []):
        for k, byte in enumerate(text.split()):
            data[offset + k] = byte
    defined = {}
    for offset, text in obj.get("defined", []):
        for k, letter in enumerate(text):
            defined[offset + k] = letter
    for part in obj["parts"]:
        text = "  %s %s %s, %d bytes at +%d, %s" % (part["path"], part["kind"], part["type"],
                                                   part["size"], part["offset"], part["state"])
        if part.get("changed"):
            text += ", changed"
        if part.get("access"):
            text += ", %s by the statement" % part["access"]
        if part["state"] == "set" and "value" in part:
            value = part["value"]
            if part["kind"] == "pointer":
                value = token(int(value, 16))
            text += ", value %s" % token.text(str(value)) if part["kind"] == "library" else \
                ", value %s" % value
        if part.get("target"):
            text += ", to %s" % target_words(part["target"], token)
        own = [offset for offset in range(part["offset"], part["offset"] + part["size"])
               if offset in data]
        if part["kind"] not in ("pointer",) and part["state"] == "set" and part["kind"] != "library":
            text += ", bytes %s" % " ".join(data[offset] for offset in own)
        if part["kind"] == "pointer" and part["state"] == "set" and len(own) == 8:
            text += ", bytes of %s" % token(int("".join(data[offset] for offset in reversed(own)),
                                                 16))
        if part.get("count"):
            text += ", %d elements" % part["count"]
        lines.append(text)
    if layout:
        spans = sorted((part["offset"], part["offset"] + part["size"]) for part in obj["parts"])
        covered = lambda offset: any(start <= offset < end for start, end in spans)
        lines.append("  padding at %s, defined %s" % (
            ",".join(str(offset) for offset in sorted(defined) if spans and
                     not covered(offset)),
            "".join(letter for _, letter in sorted(defined.items()))))
    return lines


def target_words(target, token):
    words = "%s %s" % (target["kind"], target.get("name", ""))
    for key in ("object", "path", "offset", "end", "outside", "dangling", "expression"):
        if key in target:
            value = target[key]
            words += ", %s %s" % (key, token.text(str(value)) if key == "expression" else value)
    return words


def compare(records, path, compiler, say):
    """Compares the run's records with the pictures, and the page, at path;
    says what differs, and returns whether all matched."""
    pictures, page_path = files.pictures_at(path)
    by_key = {}
    for record in records:
        by_key.setdefault(record["key"], record)
    failures = []
    notes = set()
    shown = set()
    family = compiler.split(" ")[0]
    for picture in pictures:
        name = picture
        text = files.read(picture)
        record, view = files.record_in(text)
        if record is None:
            failures.append("%s: holds no record of a stop" % name)
            continue
        drawn = files.drawn(record, view)
        if drawn is None:
            failures.append("%s: holds a record this view cannot draw" % name)
            continue
        if drawn != text:
            diff = difflib.unified_diff(text.split("\n"), drawn.split("\n"),
                                        "%s as it is" % name, "%s as its record draws it" % name,
                                        lineterm="", n=0)
            failures.append("%s: is not the picture its record draws:\n%s"
                            % (name, "\n".join(list(diff)[:24])))
        run = by_key.get(record.get("key"))
        if run is None:
            failures.append("%s: the run has no stop %s (%s)" % (name, record.get("key"),
                                                                  record.get("title")))
            continue
        shown.add(record["key"])
        same = record.get("compiler", "").split(" ")[0] == family
        if not same:
            notes.add("%s drew the pictures and %s built this: the order of the objects in "
                      "memory and the bytes between them are not compared"
                      % (record.get("compiler", "?"), compiler))
        expected, got = normalised(record, same), normalised(run, same)
        if expected != got:
            diff = difflib.unified_diff(expected, got, "%s shows" % name,
                                        "the run has, at that stop", lineterm="", n=1)
            failures.append("%s: differs from the run:\n%s" % (name, "\n".join(diff)))
    if len(pictures) > 1 or page_path is not None:
        missing = [record["title"] for record in records if record["key"] not in shown]
        if missing:
            failures.append("%s: has no picture of these stops of the run:\n  %s"
                            % (path, "\n  ".join(missing)))
    if page_path is not None:
        failures.extend(compare_page(page_path, pictures))
    for note in sorted(notes):
        say(note)
    for failure in failures:
        say(failure)
    if not failures:
        say("%d picture%s%s match%s the run" % (
            len(pictures), "" if len(pictures) == 1 else "s",
            " and the page" if page_path else "", "es" if len(pictures) == 1 and not page_path
            else ""))
    return not failures


def compare_page(page_path, pictures):
    """The page must be what its data draws, and its records the pictures'."""
    text = files.read(page_path)
    data = pages.data_in(text)
    if data is None:
        return ["%s: holds no records of the stops" % page_path]
    failures = []
    if pages.page(*data) != text:
        failures.append("%s: is not the page its records draw" % page_path)
    records, names, _, _ = data
    by_name = {}
    for picture in pictures:
        record, _ = files.record_in(files.read(picture))
        by_name[picture.rsplit("/", 1)[-1]] = record
    for record, pair in zip(records, names):
        for name in pair:
            if by_name.get(name) != record:
                failures.append("%s: its record of stop %d is not the one in %s"
                                % (page_path, record.get("stop", 0), name))
    if len(records) != len(names) or len(names) * 2 != len(pictures):
        failures.append("%s: shows %d stops, and there are %d pictures"
                        % (page_path, len(records), len(pictures)))
    return failures


# Memcheck's word on the marks.

LETTER_WORDS = {"s": "set", "n": "not set", "f": "freed"}


def memcheck_disagreements(records, physical, snapshots):
    """Where the records' marks disagree with memcheck: a byte marked set
    that memcheck has undefined, one marked not set that it has defined, a
    freed one it can still address; a block marked leaked, or not, that its
    leak check finds otherwise; and a statement in which memcheck found an
    error where the records mark no rule broken, or marked one memcheck sees
    where it found none. snapshots holds, for each physical stop, memcheck's
    definedness by object id and offset (True, False, or None for a byte it
    cannot address), the ids of the blocks it finds lost, and the count of
    errors it has found so far."""
    problems = []
    judged = {}
    for record, index in zip(records, physical):
        if index is None:
            continue
        if index >= len(snapshots):
            problems.append("%s: the run under valgrind ended before it" % record["title"])
            continue
        bits, lost, _ = snapshots[index]
        if record["where"] != "end":
            judged.setdefault(index, []).append(record)
        leaked = set()
        for region in record["regions"]:
            if region["kind"] == "literal":
                continue
            for obj in region["objects"]:
                if obj["state"] == "leaked":
                    leaked.add(obj["id"])
                theirs = bits.get(obj["id"])
                if theirs is None or obj["state"] in UNJUDGED:
                    continue
                wrong = {}
                for offset, text in obj.get("defined", []):
                    for k, letter in enumerate(text):
                        if letter not in LETTER_WORDS:
                            continue
                        bit = theirs.get(offset + k, "missing")
                        expected = {"s": True, "n": False, "f": None}[letter]
                        if bit != expected and not (letter == "f" and bit is False):
                            wrong.setdefault(letter, []).append(offset + k)
                for letter, offsets in sorted(wrong.items()):
                    problems.append("%s: %s is marked %s at byte%s %s, which memcheck has %s"
                                    % (record["title"], obj["name"] or obj["id"],
                                       LETTER_WORDS[letter], "" if len(offsets) == 1 else "s",
                                       ", ".join(str(offset) for offset in offsets[:8]),
                                       {"s": "undefined", "n": "defined",
                                        "f": "addressable"}[letter]))
        if lost - leaked:
            # A block memcheck finds lost must be leaked. One leaked that it
            # does not find lost may still be reached, to memcheck, by a
            # stale copy of its address in a register or on the stack: the
            # leak check at the exit judges those.
            problems.append("%s: the blocks marked leaked are %s; memcheck finds these lost: %s"
                            % (record["title"], sorted(leaked) or "none", sorted(lost) or "none"))
    for index, made in sorted(judged.items()):
        if index == 0:
            continue
        found = snapshots[index][2] - snapshots[index - 1][2]
        marked = [item for record in made for item in record.get("undefined", [])]
        seen = [item for item in marked if "memcheck" in item.get("seen_by", ())]
        title = made[0]["title"]
        if found and not marked:
            problems.append("%s: memcheck found %d error%s in this statement, where no rule "
                            "broken is marked" % (title, found, "" if found == 1 else "s"))
        elif seen and not found:
            problems.append("%s: marked %s, which memcheck would see, and it found no error"
                            % (title, "; ".join(item["text"] for item in seen)))
    return problems


# The states whose bytes memcheck cannot judge: an object not declared yet,
# or whose block has ended, is no object of the program's, and memcheck
# keeps the bytes' state from before.
UNJUDGED = ("not declared yet", "gone")
