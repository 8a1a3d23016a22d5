# SPDX-FileCopyrightText: 2026 The pointers authors
# SPDX-License-Identifier: CC0-1.0

"""From snapshots to records: what a reader of the source sees at each stop.

capture.py reads, at each physical stop of a run and of its flipped copy, a
snapshot: the frames, heap blocks, globals and string literals, each object
as bytes and parts. The Builder here turns them into records, one per stop
of the source: before main's first statement, after each statement, after a
declaration that has no code of its own, after the closing brace of a block,
before the first statement of each function called; and says of each part
whether it is set, of each pointer what it points at, of each block whether
it is freed or leaked, and what changed since the stop before.

A record is plain JSON; the table, the pictures, the page and the comparison
read nothing else. Its fields:

  version, stop, where ("before", "after" or "end"), line, file, function,
  statement, compiler, title;
  regions: frames innermost first, then "heap", "static" and "literal",
    each {"kind", "label", "objects"}; a frame also has "function" and
    "call_line";
  each object: id, name, type, address, size, state, changed, label, chunks
    ([offset, "hex bytes"] as they lie in memory), defined ([offset, one
    letter a byte: s set, n not set, p padding, r room a library object
    keeps for later, u not known, f freed]),
    parts, names (references bound to it), and for a heap block how, line,
    freed and owner;
  each part: path, offset, size, type, kind, state, changed, value; a
    pointer's also target (see target_of);
  followed: the pointers the statement read or wrote through;
  returned, called, wrote, notes, and at an end event, ended."""

import hashlib
import json
import math
import re
import struct

from . import RECORD_VERSION

SET, NOT_SET, PADDING, UNKNOWN, FREED, ROOM = "s", "n", "p", "u", "f", "r"

# The states of a part or an object, in the words a record uses.
STATE_SET = "set"
STATE_NOT_SET = "not set"
STATE_PARTLY = "partly set"
STATE_UNKNOWN = "not known"
STATE_GONE = "gone"
STATE_FREED = "freed"
STATE_LEAKED = "leaked"
STATE_SPARE = "spare"


def float_text(data, size):
    """A float or a double as the fewest digits that read back as the same
    value: 9.999, 0.30000000000000004, 0.1 for the float nearest 0.1."""
    if size == 4:
        value = struct.unpack("<f", data)[0]
    elif size == 8:
        value = struct.unpack("<d", data)[0]
    else:
        return "?"
    if math.isnan(value):
        return "nan"
    if math.isinf(value):
        return "inf" if value > 0 else "-inf"
    if size == 8:
        return repr(value)
    for digits in range(1, 10):
        text = "%.*g" % (digits, value)
        if struct.unpack("<f", struct.pack("<f", float(text)))[0] == value:
            return text
    return repr(value)


def bytes_of(chunks):
    """{offset: byte} from a list of [offset, "hex bytes"] chunks."""
    found = {}
    for offset, text in chunks:
        for k, byte in enumerate(text.split()):
            found[offset + k] = int(byte, 16)
    return found


def letters_to_chunks(chunks, letters):
    """The per-byte letters laid out as the chunks are."""
    out = []
    for offset, text in chunks:
        count = len(text.split())
        out.append([offset, "".join(letters.get(offset + k, UNKNOWN) for k in range(count))])
    return out


def part_state(letters):
    """A part's state from the letters of its bytes."""
    kinds = set(letters)
    if not kinds:
        return STATE_SET
    if UNKNOWN in kinds:
        return STATE_UNKNOWN
    if kinds == {SET}:
        return STATE_SET
    if kinds == {NOT_SET}:
        return STATE_NOT_SET
    return STATE_PARTLY


CONTROL = re.compile(r"^(\}\s*)?(if|for|while|switch|else if)\b.*\)$|^(\}\s*)?(else|do)$")


def code_line(lines, line):
    """The code on a source line, without its comment or the spaces around."""
    if not 1 <= line <= len(lines):
        return ""
    return re.sub(r"\s*//.*$", "", lines[line - 1]).strip()


def statement_at(code, line):
    """The statement that starts on a line, on one line: the line, and the
    lines after it up to the end of the statement, but for the head of an
    if, a loop or a switch, which is a statement of its own here."""
    text = code(line)
    following = line
    while text and text[-1] not in ";{}" and not CONTROL.match(text) and following < line + 3:
        following += 1
        text += " " + code(following)
    return re.sub(r"\s+", " ", text).strip()


def identifiers(text):
    return set(re.findall(r"[A-Za-z_]\w*", text or ""))


SHORTER_TYPES = [
    (re.compile(r"std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> >"),
     "std::string"),
    (re.compile(r", std::allocator<[^<>]*(<[^<>]*>)?[^<>]*> >"), ">"),
    (re.compile(r", std::default_delete<[^<>]*(<[^<>]*>)?[^<>]*> >"), ">"),
    (re.compile(r"std::__cxx11::"), "std::"),
]


def shown_type(kind):
    """A type as a learner writes it: std::vector<int>, not with its
    default allocator spelt out."""
    for pattern, replacement in SHORTER_TYPES:
        kind = pattern.sub(replacement, kind)
    return kind


def declaration(obj):
    """How the source declares an object: int *ptr1, int a[3], int (*f)(int)."""
    kind, name = shown_type(obj["type"]), obj["name"]
    if obj["id"].startswith("heap:"):
        return "%s, %s" % (kind, heap_origin(obj))
    if obj["id"].startswith("literal:"):
        return "%s %s" % (kind, name)
    if obj.get("function") and obj["id"].startswith("static:"):
        return declaration({"type": obj["type"], "name": name, "id": ""}) + \
            ", static in " + obj["function"]
    if "(*)" in kind:
        return kind.replace("(*)", "(*%s)" % name, 1)
    if "[" in kind:
        at = kind.index("[")
        return kind[:at].rstrip() + " " + name + kind[at:]
    if kind.endswith("*") or kind.endswith("&"):
        return kind + name
    return kind + " " + name


# What a pointer points at: the one place that decides it.

def target_of(address, pointee_size, objects, here, code=None, hint=None):
    """What a pointer holding address points at, among objects (the
    record's, each with its region's frame key or kind in "region"), named
    as a reader of the frame `here` writes it. pointee_size is the size of
    what the pointer's type points at, 0 for void or a function; hint, the
    names in the statement that last gave the pointer its value, which
    decides between an object and one past the end of an array just before
    it at the same address.

    {"kind": "null"}; {"kind": "function", "name"}; {"kind": "unknown"};
    or {"kind": "object", "object": id, "path", "name", "expression"} with,
    where they apply, "offset" (bytes into the part), "end" (one past the
    end of an array: it points at no element) and "dangling" (the object
    is gone or freed)."""
    if address == 0:
        return {"kind": "null", "name": "null", "expression": "nullptr"}
    if code:
        return {"kind": "function", "name": code, "expression": "&" + code}
    containing = next((item for item in objects if item.get("start") is not None and
                       item["start"] <= address < item["start"] + item["size"]), None)
    ending = next((item for item in objects if item.get("start") is not None and
                   item["start"] + item["size"] == address and is_array(item)), None)
    if ending is not None and (containing is None or (
            hint and base_name(ending) in hint and base_name(containing) not in hint)):
        count = element_count(ending)
        whole = whole_name(ending, here)
        target = {"kind": "object", "object": ending["id"], "path": "", "end": True,
                  "name": "one past the end of " + whole,
                  "expression": "%s + %d" % (whole, count)}
        return dangling(target, ending)
    if containing is None:
        return {"kind": "unknown", "name": "no object this view knows",
                "expression": "0x%x" % address}
    return dangling(place_in(containing, address - containing["start"], pointee_size, here),
                    containing)


def place_in(item, offset, size, here):
    """The part of an object a pointer to `size` bytes at `offset` points
    at: the whole object, a member or element however deep, or a byte
    within one."""
    whole = whole_name(item, here)
    target = {"kind": "object", "object": item["id"]}
    if offset == 0 and (size in (0, item["size"]) or item.get("literal")):
        target.update(path="", name=whole, expression=address_of(whole, item))
        return target
    leaves = [part for part in item.get("parts", []) if part["kind"] not in ("gap", "spare")]
    inside = [part for part in leaves if offset <= part["offset"] and
              part["offset"] + part["size"] <= offset + max(size, 1)]
    if size and inside and inside[0]["offset"] == offset and \
            sum(part["size"] for part in inside) <= size:
        path = common_path([relative(item, part["path"]) for part in inside])
        if path or size == item["size"]:
            name = part_name(item, path, here)
            target.update(path=path, name=name, expression=address_of(name, item))
            return target
    leaf = next((part for part in leaves if part["offset"] <= offset <
                 part["offset"] + part["size"]), None)
    if leaf is None:
        target.update(path="", offset=offset, name="byte %d of %s" % (offset, whole),
                      expression="(char *)%s + %d" % (address_of(whole, item), offset))
        return target
    path = relative(item, leaf["path"])
    name = part_name(item, path, here) if path else whole
    extra = offset - leaf["offset"]
    target["path"] = path
    if extra or (size and size < leaf["size"]):
        target.update(offset=extra, name="byte %d of %s" % (extra, name),
                      expression="(char *)%s + %d" % (address_of(name, item), extra)
                      if extra else "(char *)%s" % address_of(name, item))
    else:
        target.update(name=name, expression=address_of(name, item))
    return target


def relative(item, path):
    """A part's path within its object: [1], .x, [2].y."""
    if item["name"] and path.startswith(item["name"]) and not item.get("heap") and \
            not item.get("literal"):
        return path[len(item["name"]):]
    return path


def common_path(paths):
    """The longest path all the parts share: .pos of .pos.x and .pos.y."""
    split = [re.findall(r"\.[^.\[]+|\[[^\]]*\]", path) for path in paths]
    common = []
    for steps in zip(*split):
        if all(step == steps[0] for step in steps):
            common.append(steps[0])
        else:
            break
    if len(paths) == 1:
        return paths[0]
    return "".join(common)


def address_of(name, item):
    if item.get("heap") or item.get("literal") or name.startswith(("the ", "byte ")):
        return name
    return "&" + name


def base_name(item):
    return item.get("name", "").split("'s ")[-1]


def dangling(target, item):
    if item.get("state") in (STATE_GONE, STATE_FREED):
        target["dangling"] = True
    if item.get("returned"):
        target["returned"] = item["returned"]
    return target


def overlaps(one, other):
    return one.get("start") is not None and other.get("start") is not None and \
        one["start"] < other["start"] + other["size"] and other["start"] < one["start"] + one["size"]


def is_array(item):
    return item.get("type", "").rstrip().endswith("]")


def element_count(item):
    match = re.search(r"\[(\d+)\]\s*$", item.get("type", ""))
    return int(match.group(1)) if match else 1


def whole_name(item, here):
    """An object's name as a reader in the frame `here` writes it."""
    region = item.get("region")
    if item.get("returned"):
        return "%s's %s, whose call has returned" % (item["returned"], item["name"])
    if item.get("heap"):
        return "the block from %s" % heap_origin(item)
    if item.get("literal"):
        return item["name"]
    if region in (None, "static") or region == here:
        return item["name"]
    return "%s's %s" % (region.split("@")[0], item["name"])


def part_name(item, path, here):
    if item.get("heap") or item.get("literal"):
        return "%s of %s" % (path, whole_name(item, here))
    return whole_name(item, here) + path


def heap_origin(item):
    if item.get("how") == "owned":
        return "%s's storage" % item.get("owner", "?")
    return "%s on line %s" % (item.get("how"), item.get("alloc_line"))


# From physical stops to the stops of the source.

class FrameScope:
    """Which locals of one call of a function have been declared, and which
    of its blocks have ended."""

    def __init__(self, frame):
        self.declared = set(item["key"] for item in frame["objects"] + frame["names"]
                            if item.get("param"))
        self.ever = set(frame["live"])
        self.scope = set(frame["live"])
        self.gone = set()


class Builder:
    """Turns the snapshots of a run and of its flipped copy into records,
    stop by stop. feed() takes each physical stop and returns the records it
    makes; the copy's snapshot is None once it has left the run's path."""

    def __init__(self, source, compiler):
        self.source = source          # source(file, line) -> the code on the line
        self.compiler = compiler
        self.records = []
        self.physical = []            # the physical stop index of each record
        self.previous = None          # the last physical snapshot of the run
        self.scopes = {}              # frame key -> FrameScope
        self.known = {}               # object id -> (bytes, letters) at the last agreeing stop
        self.left = None              # the line where the copy left the path
        self.count = 0
        self.ended = []               # objects of calls that have returned
        self.pointer_values = {}      # (object id, path) -> the value a pointer last had
        self.hints = {}               # (object id, path) -> the names that gave it that value
        self.pending_hint = None

    def statement(self, file, line):
        return statement_at(lambda number: self.source(file, number), line)

    def feed(self, snapshot, copy):
        """The records of the stops that end at this physical stop."""
        made = []
        index = self.count
        self.count += 1
        if copy is None and self.left is None and index > 0:
            self.left = self.previous["line"] if self.previous else snapshot["line"]
        if self.previous is None:
            frame = snapshot["frames"][0]
            scope = self.scopes[frame["key"]] = FrameScope(frame)
            # Declarations before the first line with code have stops of their
            # own: before the first of them, and after each.
            early = sorted(set(item["line"] for item in frame["objects"] + frame["names"]
                               if not item.get("param") and item.get("line", 0) < frame["line"]
                               and item.get("block") in frame["live"]))
            made.append(self.record(snapshot, copy, "before", early[0] if early else frame["line"],
                                    frame, index))
            for line in early:
                for item in frame["objects"] + frame["names"]:
                    if item.get("line") == line and not item.get("param"):
                        scope.declared.add(item["key"])
                made.append(self.record(snapshot, copy, "after", line, frame, index, quiet=True))
        else:
            made.extend(self.transition(self.previous, snapshot, copy, index))
        self.previous = snapshot
        return made

    def transition(self, before, now, copy, index):
        top, old = now["frames"][0], before["frames"][0]
        keys_before = [frame["key"] for frame in before["frames"]]
        keys_now = [frame["key"] for frame in now["frames"]]
        if keys_now[1:] == keys_before and top["key"] not in self.scopes:
            # A call: the stop before the first statement of the function.
            self.scopes[top["key"]] = FrameScope(top)
            self.pending_hint = identifiers(self.statement(old["file"], old["line"]))
            record = self.record(now, copy, "before", top["line"], top, index)
            record["called"] = {"function": top["function"], "line": old["line"]}
            return [record]
        if len(keys_now) < len(keys_before) and keys_before[-len(keys_now):] == keys_now:
            # A return: the caller's statement that made the call has run.
            caller = before["frames"][len(keys_before) - len(keys_now)]
            for key in keys_before[:len(keys_before) - len(keys_now)]:
                self.scopes.pop(key, None)
                self.remember_ended(key)
            records = self.within(caller, top, now, copy, index)
            if records and now.get("returned"):
                records[0]["returned"] = now["returned"]
            return records
        if top["key"] in self.scopes:
            previous = old if old["key"] == top["key"] else \
                next(frame for frame in before["frames"] if frame["key"] == top["key"])
            return self.within(previous, top, now, copy, index)
        self.scopes[top["key"]] = FrameScope(top)
        return [self.record(now, copy, "after", old["line"], top, index)]

    def remember_ended(self, key):
        """The objects of a call that has returned, as its last stop had
        them: a pointer that still holds one of their addresses dangles."""
        if not self.records:
            return
        for region in self.records[-1]["regions"]:
            if region.get("key") != key:
                continue
            for obj in region["objects"]:
                if obj.get("address") is None:
                    continue
                ended = {"id": "ended:%s" % obj["id"], "name": obj["name"], "type": obj["type"],
                         "start": int(obj["address"], 16), "size": obj["size"],
                         "parts": obj["parts"], "state": STATE_GONE, "region": key,
                         "returned": region["function"]}
                self.ended = [item for item in self.ended if not overlaps(item, ended)]
                self.ended.append(ended)

    def within(self, before, now, snapshot, copy, index):
        """The stops from one physical stop of a frame to the next: after the
        statement that ran, and after each declaration without code and each
        closing brace passed on the way."""
        scope = self.scopes[now["key"]]
        ran = before["line"]
        blocks = {}
        for item in now["objects"] + now["names"]:
            blocks.setdefault(item.get("block"), []).append(item)
        live_before, live_now = set(before["live"]), set(now["live"])
        for item in now["objects"] + now["names"]:
            if item.get("block") in live_before and item.get("line", 0) <= ran:
                scope.declared.add(item["key"])
        for key in live_now - live_before:
            for item in blocks.get(key, []):
                if not item.get("param"):
                    scope.declared.discard(item["key"])
        ended = sorted(live_before - live_now)
        events = []
        if ran < now["line"]:
            for item in now["objects"] + now["names"]:
                if ran < item.get("line", 0) < now["line"] and item["key"] not in scope.declared \
                        and item.get("block") in (live_before | live_now):
                    events.append((item["line"], "declared", item["key"]))
            braces = [line for line in range(ran + 1, now["line"])
                      if "}" in self.source(now["file"], line)]
            for key, line in zip(ended, braces):
                events.append((line, "ended", key))
        closed = set(key for _, kind, key in events if kind == "ended")
        scope.scope = (live_before | live_now) - (set(ended) - closed)
        scope.ever |= live_now
        scope.gone = scope.ever - scope.scope
        records = [self.record(snapshot, copy, "after", ran, now, index)]
        for line, kind, what in sorted(events):
            if kind == "declared":
                scope.declared.add(what)
            else:
                scope.scope.discard(what)
                scope.gone.add(what)
            records.append(self.record(snapshot, copy, "after", line, now, index, quiet=True))
        return records

    def end(self, snapshot, ended):
        """The last stop, where the program ended other than by main's
        return: its memory where a signal stopped it; as at the stop before
        where the run was cut; none where it exited, as the process has gone."""
        if snapshot is not None:
            frame = snapshot["frames"][0]
            record = self.record(snapshot, None, "end", frame["line"], frame, self.count,
                                 quiet=True)
            # Memory where the program was stopped by a signal: a run under
            # valgrind has no stop there to compare it with.
            self.physical[-1] = None
        else:
            last = self.records[-1]
            record = json.loads(json.dumps(last))
            if ended.get("kind") == "exited":
                record["regions"] = []
            for region in record["regions"]:
                for obj in region["objects"]:
                    obj["changed"] = False
                    for part in obj["parts"]:
                        part["changed"] = False
            record["stop"] = len(self.records) + 1
            self.records.append(record)
            self.physical.append(None)
        record.update(where="end", ended=ended, statement="", wrote="", followed=[],
                      returned=None, called=None, notes=[])
        record["title"] = title_of(record)
        return record

    # One record.

    def record(self, snapshot, copy, where, line, frame, index, quiet=False):
        number = len(self.records) + 1
        file = frame["file"]
        regions = []
        objects = []
        copies = self.index_copy(copy)
        for position, raw in enumerate(snapshot["frames"]):
            scope = self.scopes.get(raw["key"])
            region = {"kind": "frame", "function": raw["function"], "key": raw["key"],
                      "call_line": raw["call_line"], "objects": []}
            region["label"] = raw["function"] if raw["call_line"] is None else \
                "%s, called from line %d" % (raw["function"], raw["call_line"])
            for item in raw["objects"]:
                obj = self.frame_object(item, raw, scope, copies)
                region["objects"].append(obj)
            regions.append(region)
        heap = {"kind": "heap", "label": "the heap", "objects": []}
        for item in snapshot["heap"]:
            heap["objects"].append(self.heap_object(item, copies))
        statics = {"kind": "static", "label": "globals and statics", "objects": []}
        for item in snapshot["statics"]:
            statics["objects"].append(self.plain_object(item, item["id"], item.get("name"),
                                                        copies))
        literals = {"kind": "literal", "label": "string literals (read-only)", "objects": []}
        for item in snapshot["literals"]:
            obj = self.plain_object(item, item["id"], item["name"], copies)
            obj["literal"] = True
            literals["objects"].append(obj)
        for region in regions + [heap, statics, literals]:
            region["objects"].sort(key=lambda item: item.get("start", 0))
            for obj in region["objects"]:
                obj["region"] = region.get("key") if region["kind"] == "frame" else region["kind"]
                objects.append(obj)
        regions.extend(region for region in (heap, statics, literals) if region["objects"])

        names = self.pending_hint if self.pending_hint is not None else \
            identifiers(self.statement(file, line))
        self.pending_hint = None
        self.resolve_pointers(regions, objects, names)
        self.mark_leaks(regions, objects)
        self.attach_names(snapshot, objects)
        heap["objects"] = [obj for obj in heap["objects"] if obj["state"] != STATE_FREED or
                           obj.get("freed_now") or obj.get("pointed")]
        if not heap["objects"] and heap in regions:
            regions.remove(heap)
        record = {"version": RECORD_VERSION, "stop": number, "where": where, "line": line,
                  "file": file, "function": frame["function"],
                  "statement": self.statement(file, line) if where != "end" else "",
                  "compiler": self.compiler, "regions": regions,
                  "followed": [] if quiet else self.followed(snapshot, objects),
                  "returned": None, "called": None,
                  "wrote": "" if quiet else snapshot.get("wrote", ""), "notes": []}
        if snapshot.get("threw") and not quiet:
            record["notes"].append("an exception left the statement, and the catch block that "
                                   "caught it runs next")
        if self.left is not None and not self.noted_left():
            record["notes"].append(
                "the flipped copy of the run took another path at line %d, after a value that "
                "was not set decided it: from here on a byte that changes is not known to be "
                "set or not set" % self.left)
        self.mark_changes(record)
        for obj in objects:
            for key in ("start", "region", "pointed", "freed_now", "heap", "literal"):
                obj.pop(key, None)
        record["title"] = title_of(record)
        self.records.append(record)
        self.physical.append(index)
        if copy is not None:
            for obj in objects:
                self.known[obj["id"]] = (bytes_of(obj.get("chunks", [])),
                                         letters_of(obj.get("defined", [])))
        return record

    def noted_left(self):
        return any(note.startswith("the flipped copy") for record in self.records
                   for note in record["notes"])

    def index_copy(self, copy):
        if copy is None:
            return None
        found = {}
        for raw in copy["frames"]:
            for item in raw["objects"]:
                found["%s:%s" % (raw["key"], item.get("key"))] = item
        for item in copy["heap"] + copy["statics"] + copy["literals"]:
            found[item["id"]] = item
        return found

    def letters(self, item, other, object_id):
        """Each byte's letter: set where the copy has the same byte, not set
        where it differs; past the point where the copy left, what it was at
        the last stop both shared, if the byte has not changed since."""
        mine = bytes_of(item.get("chunks", []))
        covered, room = set(), set()
        for part in item.get("parts", []):
            (room if part["kind"] == "spare" else covered).update(
                range(part["offset"], part["offset"] + part["size"]))
        letters = {}
        if other is not None:
            theirs = bytes_of(other.get("chunks", []))
            for offset, byte in mine.items():
                letters[offset] = SET if theirs.get(offset) == byte else NOT_SET
        else:
            old_bytes, old_letters = self.known.get(object_id, ({}, {}))
            for offset, byte in mine.items():
                if old_bytes.get(offset) == byte and old_letters.get(offset) in (SET, NOT_SET):
                    letters[offset] = old_letters[offset]
                else:
                    letters[offset] = UNKNOWN
        parts = item.get("parts")
        if parts:
            for offset in mine:
                if offset in room and offset not in covered:
                    letters[offset] = ROOM
                elif offset not in covered:
                    letters[offset] = PADDING
        return letters

    def parts(self, item, letters, other, overall=None):
        parts = []
        other_parts = {part["path"]: part for part in (other or {}).get("parts", [])}
        for raw in item.get("parts", []):
            part = {key: raw[key] for key in ("path", "offset", "size", "type", "kind")}
            if raw["kind"] == "gap":
                part["count"] = raw["count"]
                theirs = other_parts.get(raw["path"])
                part["state"] = gap_state(raw, theirs) if other is not None else STATE_UNKNOWN
                part["digest"] = raw["digest"]
            elif raw["kind"] == "spare":
                part["state"] = STATE_SPARE
            else:
                own = [letters.get(offset, UNKNOWN)
                       for offset in range(raw["offset"], raw["offset"] + raw["size"])]
                if raw["kind"] == "library":
                    # A library object is set once its constructor has run,
                    # which writes some of its bytes; the rest, such as a
                    # string's unused buffer, need not be.
                    if SET in own:
                        part["state"] = STATE_SET
                    elif UNKNOWN in own:
                        part["state"] = STATE_UNKNOWN
                    else:
                        part["state"] = STATE_NOT_SET
                else:
                    part["state"] = part_state(own)
                if overall is not None:
                    part["state"] = overall
                if part["state"] in (STATE_SET, STATE_GONE):
                    # A gone object's bytes are shown as what they still make.
                    part["value"] = raw.get("value")
                    if part["value"] is None and raw["kind"] == "float":
                        data = bytes_of(item["chunks"])
                        part["value"] = float_text(bytes(data[offset] for offset in range(
                            raw["offset"], raw["offset"] + raw["size"])), raw["size"])
                for key in ("pointee", "pointee_size", "code", "owns"):
                    if key in raw:
                        part[key] = raw[key]
                if raw["kind"] in ("pointer", "library") and "value" in raw:
                    part["address"] = raw["value"] if raw["kind"] == "pointer" else None
                    if raw["kind"] == "library" and raw.get("pointee"):
                        part["address"] = None
                        part["pointer_value"] = raw.get("pointer_value")
            parts.append(part)
        return parts

    def frame_object(self, item, frame, scope, copies):
        object_id = "%s:%s" % (frame["key"], item["key"])
        shown_id = "%s:%s" % (frame_label(frame, self.scopes), item["key"])
        obj = self.base(item, shown_id)
        if "unreadable" in item:
            return obj
        other = copies.get(object_id) if copies is not None else None
        letters = self.letters(item, other, shown_id)
        block = item.get("block")
        overall = None
        if scope is not None and block in scope.gone:
            overall = STATE_GONE
        elif scope is not None and (block not in scope.scope or item["key"] not in scope.declared):
            overall = STATE_NOT_SET
            letters = {offset: (PADDING if letter == PADDING else NOT_SET)
                       for offset, letter in letters.items()}
        obj["parts"] = self.parts(item, letters, other,
                                  overall if overall == STATE_GONE else None)
        if overall == STATE_NOT_SET:
            for part in obj["parts"]:
                if part["state"] not in (STATE_SPARE,):
                    part["state"] = STATE_NOT_SET
                    part.pop("value", None)
        obj["defined"] = letters_to_chunks(obj["chunks"], letters)
        obj["state"] = overall or object_state(obj["parts"])
        obj["declaration_ran"] = overall != STATE_NOT_SET or \
            (scope is not None and item["key"] in scope.declared)
        return obj

    def heap_object(self, item, copies):
        obj = self.base(item, item["id"])
        obj.update(how=item["how"], alloc_line=item["line"], freed=item["freed"],
                   owner=item.get("owner"), heap=True)
        obj["name"] = "the block from " + heap_origin(obj)
        if "unreadable" in item or not item.get("chunks"):
            obj["state"] = STATE_FREED if item["freed"] is not None else STATE_UNKNOWN
            obj["parts"] = []
            return obj
        other = copies.get(item["id"]) if copies is not None else None
        letters = self.letters(item, other, item["id"])
        if item["freed"] is not None:
            letters = {offset: FREED for offset in letters}
        obj["parts"] = self.parts(item, letters, other,
                                  STATE_FREED if item["freed"] is not None else None)
        for part in obj["parts"]:
            if part["path"] and not part["path"].startswith("["):
                part["path"] = part["path"]
        obj["defined"] = letters_to_chunks(obj["chunks"], letters)
        if item["freed"] is not None:
            obj["state"] = STATE_FREED
            obj["freed_now"] = item.get("freed_now", False)
        else:
            obj["state"] = object_state(obj["parts"]) if obj["parts"] else \
                part_state([letter for letter in letters.values() if letter != PADDING])
        return obj

    def plain_object(self, item, object_id, name, copies):
        obj = self.base(item, object_id)
        if name:
            obj["name"] = name
        if item.get("function"):
            obj["function"] = item["function"]
        if "unreadable" in item:
            return obj
        other = copies.get(object_id) if copies is not None else None
        letters = self.letters(item, other, object_id)
        obj["parts"] = self.parts(item, letters, other)
        obj["defined"] = letters_to_chunks(obj["chunks"], letters)
        obj["state"] = object_state(obj["parts"])
        return obj

    def base(self, item, object_id):
        obj = {"id": object_id, "name": item.get("name", ""), "type": item.get("type", "?"),
               "line": item.get("line"), "names": []}
        if "unreadable" in item:
            obj.update(state=STATE_UNKNOWN, unreadable=item["unreadable"], parts=[], chunks=[],
                       defined=[], size=item.get("size", 0),
                       address="0x%x" % item["address"] if "address" in item else None)
            if "address" in item:
                obj["start"] = item["address"]
            return obj
        obj["address"] = "0x%x" % item["address"]
        obj["start"] = item["address"]
        obj["size"] = item["size"]
        obj["chunks"] = item.get("chunks", [])
        return obj

    def resolve_pointers(self, regions, objects, names):
        """Each set pointer's target, and each library object's block. A
        pointer whose value changed at this stop keeps the names of this
        stop's statement, which made it, as the hint for what it points at."""
        for region in regions:
            here = region.get("key")
            for obj in region["objects"]:
                for part in obj.get("parts", []):
                    if part["kind"] not in ("pointer", "library") or part["state"] != STATE_SET:
                        continue
                    if part["kind"] == "library":
                        owned = next((item for item in objects if item["id"] == part.get("owns")),
                                     None)
                        if owned is not None:
                            part["target"] = dangling({"kind": "object", "object": owned["id"],
                                                       "path": "", "name": owned["name"],
                                                       "expression": owned["name"]}, owned)
                            owned["pointed"] = True
                        continue
                    key = (obj["id"], part["path"])
                    if self.pointer_values.get(key) != part["address"]:
                        self.pointer_values[key] = part["address"]
                        self.hints[key] = names
                    live = [item for item in self.ended
                            if not any(overlaps(item, other) for other in objects)]
                    target = target_of(int(part["address"], 16), part.get("pointee_size", 0),
                                       objects + live, here, part.get("code"),
                                       self.hints.get(key))
                    part["target"] = target
                    if target["kind"] == "object" and not target.get("returned"):
                        pointed = next(item for item in objects if item["id"] == target["object"])
                        pointed["pointed"] = True

    def mark_leaks(self, regions, objects):
        """A block no pointer reaches any more, from a frame or a global
        through set pointers, is leaked: nothing can free it now."""
        by_id = {obj["id"]: obj for obj in objects}
        reached = set()
        todo = [obj for region in regions if region["kind"] in ("frame", "static")
                for obj in region["objects"] if obj["state"] not in (STATE_GONE,)]
        while todo:
            obj = todo.pop()
            if obj["id"] in reached:
                continue
            reached.add(obj["id"])
            for part in obj.get("parts", []):
                target = part.get("target")
                if target and target["kind"] == "object" and target["object"] in by_id:
                    todo.append(by_id[target["object"]])
        for obj in objects:
            if obj["id"].startswith("heap:") and obj["state"] != STATE_FREED and \
                    obj["id"] not in reached:
                obj["state"] = STATE_LEAKED

    def attach_names(self, snapshot, objects):
        """References, as second names of the objects they are bound to."""
        for raw in snapshot["frames"]:
            scope = self.scopes.get(raw["key"])
            for name in raw["names"]:
                if scope is None or name["key"] not in scope.declared or name["refers"] is None:
                    continue
                label = name["name"] if raw is snapshot["frames"][0] else \
                    "%s's %s" % (raw["function"], name["name"])
                for obj in objects:
                    start = obj.get("start")
                    if start is not None and start <= name["refers"] < start + obj["size"]:
                        offset = name["refers"] - start
                        path = ""
                        for part in obj.get("parts", []):
                            if part["offset"] == offset and part["size"] < obj["size"]:
                                path = part["path"]
                                break
                        obj["names"].append({"name": label, "type": name["type"], "path": path})
                        break

    def followed(self, snapshot, objects):
        found = []
        for item in snapshot.get("followed", []):
            pointer = None
            for obj in objects:
                if obj["id"].endswith(":" + item["pointer"]) and \
                        obj["id"].split(":")[0] == frame_label_of_key(item["frame"], self.scopes):
                    pointer = obj
                    break
            target = target_of(item["address"], item.get("size", 0), objects, item["frame"])
            found.append({"pointer": pointer["id"] if pointer else None,
                          "name": item["pointer"], "expression": item["expression"],
                          "access": item["access"], "target": target})
        return found

    def mark_changes(self, record):
        previous = self.records[-1] if self.records else None
        before = {}
        if previous is not None:
            for region in previous["regions"]:
                for obj in region["objects"]:
                    before[obj["id"]] = obj
        for region in record["regions"]:
            for obj in region["objects"]:
                old = before.get(obj["id"])
                old_parts = {part["path"]: part for part in (old or {}).get("parts", [])}
                obj["changed"] = previous is not None and (
                    old is None or old["state"] != obj["state"] or old.get("chunks") != obj.get(
                        "chunks"))
                for part in obj.get("parts", []):
                    was = old_parts.get(part["path"])
                    part["changed"] = previous is not None and old is not None and (
                        was is None or was["state"] != part["state"] or
                        was.get("value") != part.get("value"))
                    if previous is not None and old is None:
                        part["changed"] = part["state"] not in (STATE_NOT_SET, STATE_UNKNOWN)
                if old is None and previous is not None and obj["state"] in (STATE_NOT_SET,
                                                                             STATE_UNKNOWN):
                    # A new object with no value yet, a local of a frame that
                    # has just started: nothing changed it.
                    obj["changed"] = False


def letters_of(defined):
    letters = {}
    for offset, text in defined:
        for k, letter in enumerate(text):
            letters[offset + k] = letter
    return letters


def object_state(parts):
    states = set(part["state"] for part in parts if part["state"] != STATE_SPARE)
    if not states:
        return STATE_SET
    if len(states) == 1:
        return states.pop()
    if STATE_UNKNOWN in states:
        return STATE_UNKNOWN
    return STATE_PARTLY


def frame_label(frame, scopes):
    return frame_label_of_key(frame["key"], scopes)


def frame_label_of_key(key, scopes):
    """A frame's name in object ids: its function's, and for a function
    with more than one call on the stack, which one, counted from the first."""
    name = key.split("@")[0]
    same = [other for other in scopes if other.split("@")[0] == name]
    if len(same) <= 1:
        return name
    ordered = sorted(same, key=lambda other: -int(other.split("@")[1], 16))
    return "%s#%d" % (name, ordered.index(key) + 1) if key in ordered else name


def title_of(record):
    """The stop in words: "after line 24: int *ptr3 = &i;"."""
    if record["where"] == "end":
        return "the end: %s" % ended_text(record.get("ended") or {})
    text = "%s line %d: %s" % (record["where"], record["line"], record["statement"])
    if record["function"] != "main":
        text = "in %s, %s" % (record["function"], text)
    return text


def ended_text(ended):
    kind = ended.get("kind")
    if kind == "exited":
        return "the program exited with status %s%s" % (
            ended.get("status") if ended.get("status") is not None else 0,
            " during line %d" % ended["line"] if ended.get("line") else "")
    if kind == "signal":
        return "the program received %s during line %s, which ends it" % (
            ended.get("signal"), ended.get("line"))
    if kind == "returned":
        return "main returned"
    if kind == "limit":
        return "the run was cut after %d stops, the limit" % ended.get("stops", 0)
    if kind == "cut":
        seconds = ended.get("seconds")
        return "the run was cut: line %s was still running after %s second%s" % (
            ended.get("line"), seconds, "" if seconds == 1 else "s")
    return "the program stopped"


def gap_state(raw, theirs):
    """The state of the elements a picture leaves out, from the digests of
    their bytes in both runs: the same bytes are set; the other run's the
    complement of these, none set, as the copy was flipped; else some are."""
    if theirs is None:
        return STATE_PARTLY
    if theirs.get("digest") == raw["digest"]:
        return STATE_SET
    if theirs.get("digest") == raw.get("flipped_digest") or \
            raw["digest"] == theirs.get("flipped_digest"):
        return STATE_NOT_SET
    return STATE_PARTLY


def digest(data):
    """What both runs give of the bytes a picture leaves out, to compare."""
    return hashlib.sha1(data).hexdigest()
