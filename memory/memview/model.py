# SPDX-FileCopyrightText: 2026 The pointers authors
# SPDX-License-Identifier: CC0-1.0

"""From snapshots to records: what a reader of the source sees at each stop.

capture.py reads, at each physical stop of a run and of its flipped copy, a
snapshot: the frames, heap blocks, globals and string literals, each object
as bytes and parts, and what the step to it did, traced instruction by
instruction. The Builder here turns them into records, one per stop of the
source: before main's first statement, after each statement, after each
part of the head of a loop or an if, after a declaration that has no code
of its own, after the closing brace of a block, before the first statement
of each function called; and says of each part whether it is set, of each
pointer what it points at, of each block whether it is freed or leaked, of
each object whether it has been declared yet, what the statement read and
wrote and through which pointers, each rule it broke, and what changed
since the stop before.

A pointer points at the object it was made from, not at whatever is at its
address: a pointer to a block that was freed still dangles when another
block is given the same address. Each object's life has a start (its
declaration, its frame's start, its allocation) and an end (its block's
end, its call's return, its free), and a pointer made in one life of an
object dangles once that life has ended.

A record is plain JSON; the table, the pictures, the page and the comparison
read nothing else. Its fields:

  version, stop, key (the stop's identity: function, where, line, part and
  which time it came), where ("before", "after" or "end"), line, file,
  function, statement, part (of a loop's or an if's head: kind, and for a
  test, what it gave), compiler, title;
  regions: frames innermost first, then "heap", "static" and "literal",
    each {"kind", "label", "objects"}; a frame also has "function" and
    "call_line";
  each object: id, name, type, address, size, state, changed, chunks
    ([offset, "hex bytes"] as they lie in memory), defined ([offset, one
    letter a byte: s set, n not set, u not known, f freed]), parts, names
    (references bound to it, each with the path of the part it names),
    access (what the statement did to it), allowed (what of that broke no
    rule, where another access there did), changed_bytes (where it changed,
    the [start, end) ranges of the bytes whose value differs from the stop
    before), and for a heap block how, line, freed and owner;
  each part: path, offset, size, type, kind, state, changed, value, access;
    a pointer's also target (see targets.target_of), and led_nowhere where
    the statement went through it to no object, as through null, against a
    rule;
  accesses: what the statement read and wrote, each with the pointer it
    went through and the rule it broke, if any (see accesses.py);
  undefined: the rules the statement broke;
  followed: the pointers the statement went through, for the arrows;
  returned, called, wrote, notes, and at an end event, ended."""

import json
import re

from . import RECORD_VERSION, stops
from .accesses import Context, arithmetic_rule, read_through
from .source import code_line, statement_at, statement_lines  # noqa: F401 -- for the tests
from .states import (FREED, NOT_SET, SET, STATE_FREED, STATE_GONE, STATE_LEAKED,  # noqa: F401
                     STATE_NOT_SET, STATE_PARTLY, STATE_SET, STATE_SPARE, STATE_UNDECLARED,
                     STATE_UNKNOWN, UNKNOWN, bytes_of, digest, float_text, gap_state,
                     letters_of, letters_to_chunks, object_state, part_state)
from .targets import (declaration, heap_origin, identifiers, overlaps, relative,  # noqa: F401
                      shown_type, target_of, target_within, whole_name)
from .stops import ended_text, title_of  # noqa: F401


class FrameScope:
    """Which locals of one call of a function have been declared, and which
    of its blocks have ended."""

    def __init__(self, frame):
        self.declared = set(item["key"] for item in frame["objects"] + frame["names"]
                            if item.get("param"))
        self.ever = set(frame["live"])
        self.scope = set(frame["live"])
        self.gone = set()
        self.ended_at = {}            # block -> the line of the brace that ended it


class Lives:
    """When the life of each object began, and whether it has ended: an
    object's id names it across its lives, as a block's variable in each
    pass of a loop, and (id, the stop its life began) names one life."""

    def __init__(self):
        self.born = {}
        self.over = set()

    def begin(self, object_id, stop):
        self.born[object_id] = stop
        self.over.discard(object_id)

    def end(self, object_id):
        if object_id in self.born:
            self.over.add(object_id)

    def current(self, object_id):
        return (object_id, self.born.get(object_id))

    def alive(self, instance):
        object_id, birth = instance
        return self.born.get(object_id) == birth and object_id not in self.over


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
        self.ended_lives = {}         # (object id, birth) -> each of them, though memory is reused
        self.lives = Lives()
        self.origins = {}             # a trace's origin -> the life of the object it is of
        self.pointers = {}            # (object id, path) -> (value, origin, life)
        self.hints = {}               # (object id, path) -> the names that gave it its value
        self.pending_hint = None
        self.pending_ran = None       # at a call's stop: the caller's statement that ran
        self.passes = {}              # a stop's identity but for its pass -> the passes so far
        self.earlier = {}             # the accesses of the step before, by number
        self.drawn_freed = set()      # freed blocks drawn at the stop before
        self.assume_set = False       # for a stop at gdb's prompt: see moment()

    def statement(self, file, line):
        return statement_at(lambda number: self.source(file, number), line)

    def moment(self, snapshot):
        """The one record of a stop the view did not step to, as gdb's
        prompt has it: each variable of a live block declared on a line
        before its frame's is taken as declared, and each byte as set, since
        one run cannot tell which the program set; the heap's blocks
        allocated before are not known."""
        self.assume_set = True
        for raw in snapshot["frames"]:
            scope = self.scopes[raw["key"]] = FrameScope(raw)
            for item in raw["objects"] + raw["names"]:
                if item.get("block") in raw["live"] and item.get("line", 0) < raw["line"]:
                    scope.declared.add(item["key"])
        frame = snapshot["frames"][0]
        record = self.record(snapshot, None, "at", frame["line"], frame, 0, quiet=True)
        record["notes"].append(
            "drawn from this stop alone: the view did not run the program to here, so it "
            "cannot tell which bytes were ever set (it shows every one as a value) and does "
            "not know the blocks allocated before; memory run shows both")
        return record

    def code(self, file):
        return lambda number: self.source(file, number)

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
            # A call: the stop before the first statement of the function,
            # where each declaration without code before it has run.
            scope = self.scopes[top["key"]] = FrameScope(top)
            for item in top["objects"] + top["names"]:
                if item.get("block") in top["live"] and item.get("line", 0) < top["line"]:
                    scope.declared.add(item["key"])
            self.pending_hint = identifiers(self.statement(old["file"], old["line"]))
            self.pending_ran = (self.statement(old["file"], old["line"]), old["key"], old["line"])
            record = self.record(now, copy, "before", top["line"], top, index)
            record["called"] = {"function": top["function"], "line": old["line"]}
            return [record]
        if len(keys_now) < len(keys_before) and keys_before[-len(keys_now):] == keys_now:
            # A return: the caller's statement that made the call has run.
            caller = before["frames"][len(keys_before) - len(keys_now)]
            for key in keys_before[:len(keys_before) - len(keys_now)]:
                self.scopes.pop(key, None)
                self.remember_ended(key)
            last = self.records[-1] if self.records else None
            records = self.within(caller, top, now, copy, index)
            if records and now.get("returned"):
                records[0]["returned"] = now["returned"]
                note = returned_local(last, now["returned"])
                if note:
                    records[0]["notes"].append(note)
            return records
        if top["key"] in self.scopes:
            previous = old if old["key"] == top["key"] else \
                next(frame for frame in before["frames"] if frame["key"] == top["key"])
            return self.within(previous, top, now, copy, index)
        self.scopes[top["key"]] = FrameScope(top)
        return [self.record(now, copy, "after", old["line"], top, index)]

    def remember_ended(self, key):
        """The objects of a call that has returned, as its last stop had
        them: a pointer made from one of them dangles."""
        if not self.records:
            return
        for region in self.records[-1]["regions"]:
            if region.get("key") != key:
                continue
            for obj in region["objects"]:
                self.lives.end(obj["id"])
                if obj.get("address") is None:
                    continue
                ended = {"id": obj["id"], "name": obj["name"], "type": obj["type"],
                         "start": int(obj["address"], 16), "size": obj["size"],
                         "parts": obj["parts"], "state": STATE_GONE, "region": key,
                         "returned": region["function"], "ended": True,
                         "birth": self.lives.born.get(obj["id"])}
                self.ended = [item for item in self.ended if not overlaps(item, ended)]
                self.ended.append(ended)
                self.ended_lives[(ended["id"], ended["birth"])] = ended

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
        elif ended and now["line"] <= ran:
            # Back to the head of a loop: the blocks the pass ended have
            # gone, at the braces that close them.
            braces = [line for line in range(ran + 1, ran + 1 + len(ended) * 4)
                      if "}" in self.source(now["file"], line)]
            for key, line in zip(ended, braces):
                events.append((line, "ended", key))
        closed = set(key for _, kind, key in events if kind == "ended")
        scope.scope = (live_before | live_now) - (set(ended) - closed)
        scope.ever |= live_now
        scope.gone = scope.ever - scope.scope
        part = stops.part_of(self.statement(before["file"], ran), before.get("entry"),
                             ran, now["line"], self.code(before["file"]),
                             same_frame=before["key"] == now["key"])
        records = [self.record(snapshot, copy, "after", ran, now, index, part=part)]
        for line, kind, what in sorted(events):
            if kind == "declared":
                scope.declared.add(what)
            else:
                scope.scope.discard(what)
                scope.gone.add(what)
                scope.ended_at[what] = line
            records.append(self.record(snapshot, copy, "after", line, now, index, quiet=True))
        return records

    def end(self, snapshot, ended):
        """The last stop, where the program ended other than by main's
        return: its memory where a signal stopped it; as at the stop before
        where the run was cut; none where it exited, as the process has gone."""
        if snapshot is not None and snapshot["frames"]:
            frame = snapshot["frames"][0]
            record = self.record(snapshot, None, "end", frame["line"], frame, self.count,
                                 traced=True)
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
                    obj.pop("access", None)
                    for part in obj["parts"]:
                        part["changed"] = False
                        part.pop("access", None)
            record["stop"] = len(self.records) + 1
            record["accesses"], record["undefined"] = [], []
            self.records.append(record)
            self.physical.append(None)
        record.update(where="end", ended=ended, statement="", wrote="", followed=[],
                      returned=None, called=None, notes=[], part=None)
        if ended.get("kind") == "signal" and record.get("undefined"):
            for found in record["undefined"]:
                found["seen"] = "here the system ended the program with %s" % ended["signal"]
        self.identify(record)
        return record

    # One record.

    def record(self, snapshot, copy, where, line, frame, index, quiet=False, part=None,
               traced=None):
        number = len(self.records) + 1
        file = frame["file"]
        copies = self.index_copy(copy)
        previous = self.records[-1] if self.records else None
        written = self.written_set(snapshot) if copy is None and not quiet else set()
        regions, heap, objects = self.regions_of(snapshot, copies, number, written)

        names = self.pending_hint if self.pending_hint is not None else \
            identifiers(self.statement(file, line))
        self.pending_hint = None
        # The code the step ran, and the frame it ran in: the statement or
        # the part of a head after it, the caller's statement before a
        # call's first; before main's, none.
        ran, self.pending_ran = self.pending_ran, None
        if where == "after":
            ran = (part["text"] if part is not None and part.get("text") else
                   self.statement(file, line), frame["key"], line)
        self.resolve_pointers(regions, objects, names)
        accesses, undefined = [], []
        if not quiet:
            accesses, undefined = self.read_trace(snapshot, objects, frame, line, previous, ran)
            undefined.extend(self.made_outside)
        self.mark_accesses(objects, accesses)
        self.mark_leaks(regions, objects)
        self.attach_names(snapshot, objects)
        notes = self.keep_heap(heap, regions)
        record = {"version": RECORD_VERSION, "stop": number, "where": where, "line": line,
                  "file": file, "function": frame["function"],
                  "statement": self.statement(file, line) if where != "end" else "",
                  "part": part, "compiler": self.compiler, "regions": regions,
                  "accesses": accesses, "undefined": undefined,
                  "followed": [] if quiet else self.followed(accesses, objects),
                  "returned": None, "called": None,
                  "wrote": "" if quiet else snapshot.get("wrote", ""),
                  "notes": notes + self.run_notes(snapshot, quiet)}
        if part is not None and part.get("text"):
            record["statement"] = part["text"]
        self.mark_changes(record)
        record["notes"].extend(self.freed_notes(record, previous))
        for obj in objects:
            for key in ("start", "region", "pointed", "freed_now", "heap", "literal", "birth"):
                obj.pop(key, None)
        self.identify(record)
        self.records.append(record)
        self.physical.append(index)
        if copy is not None:
            for obj in objects:
                self.known[obj["id"]] = (bytes_of(obj.get("chunks", [])),
                                         letters_of(obj.get("defined", [])))
        return record

    def regions_of(self, snapshot, copies, number, written):
        """The stop's regions (frames, a gap for frames left out, then the
        heap, statics and literals that hold anything), the heap's region
        whether drawn or not, and every object in them; an object seen for
        the first time begins its life here."""
        regions = []
        left_out = [raw for raw in snapshot["frames"] if raw.get("left_out")]
        for raw in snapshot["frames"]:
            if raw.get("left_out"):
                if raw is left_out[0]:
                    regions.append(gap_region(left_out))
                continue
            scope = self.scopes.get(raw["key"])
            region = {"kind": "frame", "function": raw["function"], "key": raw["key"],
                      "call_line": raw["call_line"], "objects": []}
            region["label"] = raw["function"] if raw["call_line"] is None else \
                "%s, called from line %d" % (raw["function"], raw["call_line"])
            for item in raw["objects"]:
                obj = self.frame_object(item, raw, scope, copies, number, written)
                region["objects"].append(obj)
            regions.append(region)
        heap = {"kind": "heap", "label": "the heap", "objects": []}
        for item in snapshot["heap"]:
            heap["objects"].append(self.heap_object(item, copies, number, written))
        statics = {"kind": "static", "label": "globals and statics", "objects": []}
        for item in snapshot["statics"]:
            statics["objects"].append(self.plain_object(item, item["id"], item.get("name"),
                                                        copies, written))
        literals = {"kind": "literal", "label": "string literals (read-only)", "objects": []}
        for item in snapshot["literals"]:
            obj = self.plain_object(item, item["id"], item["name"], copies, written)
            obj["literal"] = True
            literals["objects"].append(obj)
        objects = []
        for region in regions + [heap, statics, literals]:
            region["objects"].sort(key=lambda item: (item.get("start", 0), item["id"]))
            for obj in region["objects"]:
                obj["region"] = region.get("key") if region["kind"] == "frame" else region["kind"]
                if obj["id"] not in self.lives.born and obj["state"] != STATE_UNDECLARED:
                    self.lives.begin(obj["id"], number)
                objects.append(obj)
        regions.extend(region for region in (heap, statics, literals) if region["objects"])
        return regions, heap, objects

    def keep_heap(self, heap, regions):
        """Leaves out of the heap's region the freed blocks nothing points
        at or reached any more, and the region itself once it is empty;
        a freed block whose memory a live one took says so. The notes of
        the blocks no longer drawn."""
        notes = []
        kept = []
        for obj in heap["objects"]:
            if obj["state"] != STATE_FREED or obj.get("freed_now") or obj.get("pointed") or \
                    obj.get("access"):
                kept.append(obj)
            elif obj["id"] in self.drawn_freed:
                notes.append("%s is no longer drawn: no pointer made from it is left"
                             % obj["name"])
        heap["objects"] = kept
        for freed in kept:
            if freed["state"] == STATE_FREED:
                now = next((obj for obj in kept if obj["state"] != STATE_FREED and
                            obj.get("start") == freed.get("start")), None)
                if now is not None:
                    # The allocator gave a freed block's memory out again: a
                    # pointer made from the freed one still dangles.
                    freed["reused_by"] = heap_origin(now)
        self.drawn_freed = set(obj["id"] for obj in kept if obj["state"] == STATE_FREED)
        if not heap["objects"] and heap in regions:
            regions.remove(heap)
        return notes

    @staticmethod
    def freed_notes(record, previous):
        """A block freed by the statement whose bytes changed with no write
        of the program's to it: the allocator wrote there, as glibc's keeps
        its own data in a block it takes back."""
        if previous is None:
            return []
        before = dict((obj["id"], obj) for region in previous["regions"]
                      for obj in region["objects"])
        written = set(access.get("object") for access in record["accesses"]
                      if access["kind"] != "read")
        return ["%s was freed, and the allocator wrote into it: it keeps its own data in a "
                "freed block" % obj["name"] for region in record["regions"]
                for obj in region["objects"]
                if obj.get("freed_now") and obj["id"] not in written and
                before.get(obj["id"], {}).get("chunks") not in (None, obj.get("chunks"))]

    def run_notes(self, snapshot, quiet):
        """What the stop says of the run beside memory: an exception thrown
        and signals the program handled, unless the stop is a quiet one, and
        the copy's other path, once."""
        notes = []
        if snapshot.get("threw") and not quiet:
            notes.append("an exception left the statement, and the catch block that "
                         "caught it runs next")
        for name in snapshot.get("signals", []) if not quiet else []:
            notes.append("the program was sent %s, which it handles: it went on" % name)
        if self.left is not None and not self.noted_left():
            notes.append(
                "the flipped copy of the run took another path at line %d, where a value that "
                "was not set decided a branch or an address: from here on a byte that changes "
                "is not known to be set or not set" % self.left)
        return notes

    def identify(self, record):
        """The stop's identity, and its title from it."""
        base = stops.identity(record)
        count = self.passes.get(base, 0) + 1
        if record["where"] != "end":
            self.passes[base] = count
        record["key"] = stops.key_text(base, count)
        record["title"] = title_of(record)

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

    def written_set(self, snapshot):
        """Where the copy of the run cannot judge, the bytes the step stored
        a value to that was made only of constants and of bytes that were
        set: those are set."""
        letters = {}
        if self.records:
            for region in self.records[-1]["regions"]:
                for obj in region["objects"]:
                    if obj.get("address") is None:
                        continue
                    start = int(obj["address"], 16)
                    for offset, letter in letters_of(obj.get("defined", [])).items():
                        letters[start + offset] = letter
        found, was_set = set(), {}
        for event in snapshot.get("trace", []):
            if event.get("event") != "access":
                continue
            span = range(event["address"], event["address"] + event["size"])
            if event["kind"] != "write":
                was_set[event["number"]] = all(at in found or letters.get(at) == SET
                                               for at in span)
            if event["kind"] != "read":
                sources = event.get("sources")
                if sources is not None and all(was_set.get(number) for number in sources):
                    found.update(span)
                else:
                    found.difference_update(span)
        return found

    def letters(self, item, other, object_id, written):
        """Each byte's letter: set where the copy has the same byte, not set
        where it differs; past the point where the copy left, what it was at
        the last stop both shared, if the byte has not changed since, or set
        where the step stored a constant there."""
        mine = bytes_of(item.get("chunks", []))
        letters = {}
        if other is not None:
            theirs = bytes_of(other.get("chunks", []))
            for offset, byte in mine.items():
                letters[offset] = SET if theirs.get(offset) == byte else NOT_SET
        elif self.assume_set:
            letters = {offset: SET for offset in mine}
        else:
            old_bytes, old_letters = self.known.get(object_id, ({}, {}))
            start = item.get("address", 0)
            for offset, byte in mine.items():
                if start + offset in written:
                    letters[offset] = SET
                elif old_bytes.get(offset) == byte and old_letters.get(offset) in (SET, NOT_SET):
                    letters[offset] = old_letters[offset]
                else:
                    letters[offset] = UNKNOWN
            if written and any(start + offset in written for offset in mine):
                self.known[object_id] = (mine, dict(letters))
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
                for key in ("pointee", "pointee_size", "code", "owns", "origin", "used"):
                    if key in raw:
                        part[key] = raw[key]
                if raw["kind"] in ("pointer", "library") and "value" in raw:
                    part["address"] = raw["value"] if raw["kind"] == "pointer" else None
            parts.append(part)
        return parts

    def frame_object(self, item, frame, scope, copies, number, written):
        object_id = "%s:%s" % (frame["key"], item["key"])
        shown_id = "%s:%s" % (frame_label(frame, self.scopes), item["key"])
        obj = self.base(item, shown_id)
        if "unreadable" in item:
            return obj
        other = copies.get(object_id) if copies is not None else None
        letters = self.letters(item, other, shown_id, written)
        block = item.get("block")
        overall = None
        declared = scope is None or (block in scope.scope and item["key"] in scope.declared)
        if scope is not None and block in scope.gone:
            overall = STATE_GONE
            self.lives.end(shown_id)
            if scope.ended_at.get(block):
                obj["ended_line"] = scope.ended_at[block]
        elif not declared:
            overall = STATE_UNDECLARED
            self.lives.end(shown_id)
        elif shown_id not in self.lives.born or shown_id in self.lives.over:
            # Declared now: a life of its own, as each call of a function,
            # and each pass of a loop, declares its variables anew.
            self.lives.begin(shown_id, number)
        obj["parts"] = self.parts(item, letters, other,
                                  overall if overall == STATE_GONE else None)
        if overall == STATE_UNDECLARED:
            for part in obj["parts"]:
                if part["state"] != STATE_SPARE:
                    part["state"] = STATE_UNDECLARED
                    part.pop("value", None)
        obj["defined"] = letters_to_chunks(obj["chunks"], letters)
        obj["state"] = overall or object_state(obj["parts"])
        obj["birth"] = self.lives.born.get(shown_id)
        return obj

    def heap_object(self, item, copies, number, written):
        obj = self.base(item, item["id"])
        obj.update(how=item["how"], alloc_line=item["line"], freed=item["freed"],
                   owner=item.get("owner"), heap=True)
        obj["name"] = "%s's block" % obj["owner"] if obj["how"] == "owned" and \
            obj.get("owner") else "the block from " + heap_origin(obj)
        if item["freed"] is not None:
            self.lives.end(item["id"])
        if "unreadable" in item or not item.get("chunks"):
            obj["state"] = STATE_FREED if item["freed"] is not None else STATE_UNKNOWN
            obj["parts"] = []
            return obj
        other = copies.get(item["id"]) if copies is not None else None
        letters = self.letters(item, other, item["id"], written)
        if item["freed"] is not None:
            letters = {offset: FREED for offset in letters}
        obj["parts"] = self.parts(item, letters, other,
                                  STATE_FREED if item["freed"] is not None else None)
        obj["defined"] = letters_to_chunks(obj["chunks"], letters)
        if item["freed"] is not None:
            obj["state"] = STATE_FREED
            obj["freed_now"] = item.get("freed_now", False)
        else:
            obj["state"] = object_state(obj["parts"]) if obj["parts"] else \
                part_state(list(letters.values()))
        return obj

    def plain_object(self, item, object_id, name, copies, written):
        obj = self.base(item, object_id)
        if name:
            obj["name"] = name
        if item.get("function"):
            obj["function"] = item["function"]
        if "unreadable" in item:
            return obj
        other = copies.get(object_id) if copies is not None else None
        letters = self.letters(item, other, object_id, written)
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

    # What a pointer points at.

    def drawn_objects(self, objects):
        """The objects a pointer may point at: this stop's, and those of calls
        that have returned whose memory no object of the stop's has taken."""
        live = [item for item in self.ended if not any(overlaps(item, other) for other in objects
                                                         if other.get("state") not in
                                                         (STATE_UNDECLARED,))]
        return objects + live

    def instance_of(self, origin, objects):
        """The life of the object an origin of the trace is of, as (object,
        birth), found where the origin is first seen and kept from then on;
        or None where no object holds its address."""
        if not origin:
            return None
        origin = tuple(origin)
        kind, address, made = origin
        if kind == "block":
            found = next((item for item in objects if item["id"] == "heap:%d" % address), None)
            return (found, address) if found is not None else None
        if made and origin in self.origins:
            object_id, birth = self.origins[origin]
            found = self.life_of(object_id, birth, objects)
            return (found, birth) if found is not None else None
        containing = [item for item in objects if item.get("start") is not None and
                      item["state"] not in (STATE_UNDECLARED,) and
                      item["start"] <= address < item["start"] + max(item["size"], 1)]
        live = [item for item in containing if item["state"] not in (STATE_GONE, STATE_FREED)]
        found = (live or containing or [None])[0]
        if found is None:
            found = next((item for item in self.ended
                          if item["start"] <= address < item["start"] + item["size"]), None)
            if found is None:
                return None
            instance = (found, found.get("birth"))
        else:
            instance = (found, self.lives.born.get(found["id"]) if not found.get("heap") else
                        int(found["id"].split(":")[1]) if found["id"].split(":")[1].isdigit()
                        else None)
        if made:
            self.origins[origin] = (found["id"], instance[1])
        return instance

    def life_of(self, object_id, birth, objects):
        """The object of one life: among this stop's objects, or among those
        of calls that have returned, even where a later object has taken its
        memory, since a pointer made from it still points at it."""
        drawn = self.drawn_objects(objects)
        found = next((item for item in drawn if item["id"] == object_id and
                      (item.get("birth") == birth or item.get("heap"))), None)
        if found is None:
            found = self.ended_lives.get((object_id, birth))
        if found is None:
            found = next((item for item in drawn if item["id"] == object_id), None)
        return found

    def alive(self, instance):
        object_id, birth = instance
        if object_id.startswith("heap:"):
            return object_id not in self.lives.over
        return self.lives.alive(instance)

    def resolve_pointers(self, regions, objects, names):
        """Each set pointer's target, and each library object's block. A
        pointer points at the object its value was made from: that object
        is found once, when the pointer is given the value, and kept while
        the value stays; a pointer whose value changed at this stop keeps
        the names of this stop's statement, which made it, as the hint for
        what it points at."""
        drawn = self.drawn_objects(objects)
        self.made_outside = []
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
                            part["target"] = {"kind": "object", "object": owned["id"],
                                              "path": "", "name": owned["name"],
                                              "expression": owned["name"]}
                            if owned["state"] == STATE_FREED:
                                part["target"]["dangling"] = True
                            owned["pointed"] = True
                        continue
                    key = (obj["id"], part["path"])
                    value = int(part["address"], 16)
                    origin = tuple(part["origin"]) if part.get("origin") else None
                    kept = self.pointers.get(key)
                    if kept is not None and kept[0] == value and (origin is None or
                                                                  kept[1] == origin):
                        instance = kept[2]
                    else:
                        self.hints[key] = names
                        instance = self.instance_of(origin, objects) if origin else None
                        if instance is None and value and not part.get("code"):
                            target = target_of(value, part.get("pointee_size", 0), drawn, here,
                                               None, names)
                            if target["kind"] == "object":
                                item = next(item for item in drawn
                                            if item["id"] == target["object"])
                                instance = (item, item.get("birth") if not item.get("heap")
                                            else None)
                        self.pointers[key] = (value, origin, instance)
                    target = self.target(value, part, instance, objects, drawn, here,
                                         self.hints.get(key))
                    part["target"] = target
                    if target.get("outside") is not None and not target.get("dangling") and \
                            (kept is None or kept[0] != value) and not self.assume_set:
                        self.made_outside.append(arithmetic_rule(
                            whole_name(obj, here) + relative(obj, part["path"]), target,
                            instance[0]))
                        obj["undefined"] = True
                    if target["kind"] == "object" and not target.get("returned"):
                        pointed = next((item for item in objects
                                        if item["id"] == target["object"]), None)
                        if pointed is not None:
                            pointed["pointed"] = True

    def target(self, value, part, instance, objects, drawn, here, hint):
        """What a pointer with the value points at, given the life of the
        object it was made from."""
        if instance is None or instance[0] is None or not value or part.get("code"):
            return target_of(value, part.get("pointee_size", 0), drawn, here, part.get("code"),
                             hint)
        item, birth = instance
        current = self.life_of(item["id"], birth, objects) or item
        alive = self.alive((item["id"], birth)) and current.get("state") not in \
            (STATE_GONE, STATE_FREED)
        return target_within(value, part.get("pointee_size", 0), current, here, alive)

    def read_trace(self, snapshot, objects, frame, line, previous, ran=None):
        """What the statement read and wrote, and the rules it broke."""
        events = snapshot.get("trace") or []
        before = {}
        if previous is not None:
            for region in previous["regions"]:
                for obj in region["objects"]:
                    before[obj["id"]] = letters_of(obj.get("defined", []))
                    if obj["state"] == STATE_UNDECLARED:
                        before[obj["id"]] = {offset: NOT_SET for offset in before[obj["id"]]}
        drawn = self.drawn_objects(objects)
        context = Context(drawn, self.ended, lambda origin: self.instance_of(origin, objects),
                          self.alive, before, frame["key"], line, ran)
        found, broken, known = read_through(events, context, self.earlier)
        self.earlier = {number: access for number, access in known.items()
                        if access is not None}
        return found, broken

    def mark_accesses(self, objects, accesses):
        """Each object and part the statement read or wrote says so."""
        by_id = {obj["id"]: obj for obj in objects}
        for access in accesses:
            obj = by_id.get(access.get("object"))
            if obj is None:
                # A rule broken at no object, as through a null pointer: the
                # value of the pointer gone through shows it, the pointer
                # itself read as a program may.
                pointer = by_id.get(access.get("pointer_object"))
                held = pointer_part(pointer, access.get("pointer_path")) \
                    if access.get("undefined") and pointer is not None else None
                if held is not None:
                    held["led_nowhere"] = True
                continue
            kind = {"read": "read", "write": "write"}.get(access["kind"], "read-write")
            obj["access"] = merge_access(obj.get("access"), kind)
            if access.get("undefined"):
                obj["undefined"] = True
            else:
                # What the statement did there as the language allows, drawn
                # beside the rule it broke.
                obj["allowed"] = merge_access(obj.get("allowed"), kind)
            for part in obj.get("parts", []):
                start, end = part["offset"], part["offset"] + part["size"]
                offset = access.get("offset", 0)
                if offset < end and start < offset + access["size"]:
                    part["access"] = merge_access(part.get("access"), kind)

    def mark_leaks(self, regions, objects):
        """A block no pointer reaches any more, from a frame or a global
        through set pointers, is leaked: nothing can free it now. Where a
        deep stack's frames are left out, a pointer in one of them may reach
        it, and none is said to be leaked."""
        if any(region["kind"] == "gap" for region in regions):
            return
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
                if target and target["kind"] == "object" and target["object"] in by_id and \
                        not target.get("dangling"):
                    todo.append(by_id[target["object"]])
        for obj in objects:
            if obj["id"].startswith("heap:") and obj["state"] != STATE_FREED and \
                    obj["id"] not in reached:
                obj["state"] = STATE_LEAKED

    def attach_names(self, snapshot, objects):
        """References, as second names of the objects, or the parts of
        them, they are bound to."""
        for raw in snapshot["frames"]:
            scope = self.scopes.get(raw["key"])
            for name in raw["names"]:
                if scope is None or name["key"] not in scope.declared or name["refers"] is None:
                    continue
                label = name["name"] if raw is snapshot["frames"][0] else \
                    "%s's %s" % (raw["function"], name["name"])
                for obj in sorted(objects, key=lambda obj: obj["state"] in (STATE_FREED,
                                                                             STATE_GONE)):
                    start = obj.get("start")
                    if start is not None and start <= name["refers"] < start + obj["size"]:
                        offset = name["refers"] - start
                        path = ""
                        size = name.get("size")
                        for part in obj.get("parts", []):
                            if part["offset"] == offset and part["size"] < obj["size"] and \
                                    (size is None or part["size"] == size):
                                path = part["path"]
                                break
                        obj["names"].append({"name": label, "type": name["type"], "path": path})
                        break

    def followed(self, accesses, objects):
        """The pointers the statement went through, for the arrows: each
        with the access made through it and what that reached."""
        found = []
        seen = set()
        by_id = {obj["id"]: obj for obj in objects}
        for access in accesses:
            if access.get("pointer_object") is None or access.get("object") is None:
                continue
            key = (access["pointer_object"], access["pointer_path"], access["object"],
                   access["path"], access["kind"])
            if key in seen:
                continue
            seen.add(key)
            pointer = by_id.get(access["pointer_object"])
            name = access["pointer"]
            held = pointer_part(pointer, access["pointer_path"]) if pointer is not None else None
            part_path = held["path"] if held is not None else None
            target = {"kind": "object", "object": access["object"], "path": access["path"],
                      "name": access["name"]}
            found.append({"pointer": pointer["id"] if pointer else None, "name": name,
                          "path": access["pointer_path"], "part_path": part_path,
                          "expression": "*" + name, "access": "write" if access["kind"] != "read"
                          else "read", "target": target,
                          "undefined": bool(access.get("undefined"))})
        return found

    def mark_changes(self, record):
        previous = self.records[-1] if self.records else None
        before = {}
        # A frame's objects by the frame and the variable: the id of a
        # local of a function called again, down, is down#1 while the
        # second call runs and down once it has returned, the same object.
        in_frame = {}
        if previous is not None:
            for region in previous["regions"]:
                for obj in region["objects"]:
                    before[obj["id"]] = obj
                    if region["kind"] == "frame":
                        in_frame[(region["key"], obj["id"].split(":", 1)[-1])] = obj
        for region in record["regions"]:
            for obj in region["objects"]:
                old = before.get(obj["id"])
                if old is None and region["kind"] == "frame":
                    old = in_frame.get((region["key"], obj["id"].split(":", 1)[-1]))
                old_parts = {part["path"]: part for part in (old or {}).get("parts", [])}
                obj["changed"] = previous is not None and obj["state"] != STATE_UNDECLARED and (
                    old is None or old["state"] != obj["state"] or old.get("chunks") != obj.get(
                        "chunks"))
                for part in obj.get("parts", []):
                    was = old_parts.get(part["path"])
                    part["changed"] = previous is not None and old is not None and (
                        was is None or was["state"] != part["state"] or
                        was.get("value") != part.get("value"))
                    if previous is not None and old is None:
                        part["changed"] = part["state"] not in (STATE_NOT_SET, STATE_UNKNOWN,
                                                                STATE_UNDECLARED)
                    if part["state"] == STATE_UNDECLARED:
                        part["changed"] = False
                if (old is None or old["state"] == STATE_UNDECLARED) and previous is not None \
                        and obj["state"] in (STATE_NOT_SET, STATE_UNKNOWN):
                    # A new object with no value yet: nothing changed it.
                    obj["changed"] = False
                if obj["changed"] and old is not None and old.get("chunks"):
                    obj["changed_bytes"] = differing_bytes(old, obj)


def pointer_part(pointer, relative):
    """The part of a pointer's object that holds the pointer an access went
    through, by its path in the object as the record has it, or None."""
    relative = relative or ""
    for part in pointer.get("parts", []):
        if part["kind"] == "pointer" and (
                part["path"] == relative or part["path"] == pointer["name"] + relative or
                (not relative and len(pointer["parts"]) == 1)):
            return part
    return None


def differing_bytes(old, obj):
    """The offsets of an object's bytes whose value differs from the
    object's at the stop before, as [start, end) ranges: a part that changed
    may keep some of its bytes as they were, as a pointer's highest two
    are 00 before and after it is given an address on the stack."""
    was, now = bytes_of(old.get("chunks", [])), bytes_of(obj.get("chunks", []))
    ranges = []
    for offset in sorted(set(was) | set(now)):
        if was.get(offset) == now.get(offset):
            continue
        if ranges and ranges[-1][1] == offset:
            ranges[-1][1] = offset + 1
        else:
            ranges.append([offset, offset + 1])
    return ranges


def returned_local(last, returned):
    """What the two compilers make of a function that returns the address
    of a local of its own, whose life ends with the call: g++ 12 returns a
    null pointer, clang++ 14 the address, which dangles."""
    if last is None or last.get("function") != returned.get("function"):
        return None
    match = re.match(r"^return\s*&\s*(\w+)\s*;$", last.get("statement") or "")
    if not match:
        return None
    name = match.group(1)
    if not any(obj["name"] == name for region in last["regions"]
               if region.get("function") == returned["function"] for obj in region["objects"]):
        return None
    if returned.get("value") == "0x0":
        return ("%s returned a null pointer for &%s: g++ makes it so, since %s ended with the "
                "call; clang++ returns its address, which dangles" % (returned["function"], name,
                                                                     name))
    return ("%s returned the address of its %s, which ended with the call: it dangles; g++ "
            "makes such a function return a null pointer instead" % (returned["function"], name))


def gap_region(frames):
    """The frames a deep stack's snapshot leaves out, as one region that
    says how many, of which functions."""
    names = []
    for raw in frames:
        if raw["function"] not in names:
            names.append(raw["function"])
    return {"kind": "gap", "label": "… %d more call%s, of %s, not drawn: only the innermost and "
            "the outermost frames are" % (len(frames), "" if len(frames) == 1 else "s",
                                         ", ".join(names)), "objects": [],
            "count": len(frames)}


def merge_access(old, new):
    if old is None or old == new:
        return new
    return "read-write"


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
