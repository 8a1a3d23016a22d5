# SPDX-FileCopyrightText: 2026 The pointers authors
# SPDX-License-Identifier: CC0-1.0

"""What a statement did, from the trace of its instructions: each object it
read or wrote, each pointer it went through to get there, and each rule of
the language it broke there.

The rules the view judges, as a sanitizer or memcheck would see them, or as
neither does (a pointer made from one object used on another that lies
right beside it):

- dangling: through a pointer whose object has gone: a block freed, a
  variable whose block has ended, a local of a call that has returned;
- outside: through a pointer, at bytes outside the object it was made from:
  one past the end of an array, wider than the object, or another object;
- null: through a null pointer;
- no value: at an address made from a value that was never set;
- branch: a conditional jump or move decided by a value that was never set;
- arithmetic: a pointer made to point outside the object it was made from,
  further than one past its end or before its start, even if never used.

Each is undefined behaviour: the language promises nothing of the run after
it. Pure Python: the Builder in model.py hands over what it knows."""

from . import targets
from .states import NOT_SET, SET, STATE_FREED, STATE_GONE, STATE_UNDECLARED

# An address below this is in the page the system keeps unmapped, so that
# a null pointer, and a small offset from one, cannot be used.
NULL_PAGE = 4096

RULE_DANGLING = "dangling"
RULE_OUTSIDE = "outside"
RULE_NULL = "null"
RULE_NO_VALUE = "no value"
RULE_BRANCH = "branch"
RULE_ARITHMETIC = "arithmetic"
# What a sanitizer or memcheck reports of each rule, on the stack and on the
# heap: the suite checks the view's verdicts against them, and a rule that
# neither checks in a place is one the view alone says. Both hold a freed
# block back from the allocations that follow, until many megabytes more
# have been freed, so each sees an access to it even where the run's own
# allocator has given its address to a new block.
CHECKED_BY = {
    (RULE_DANGLING, "heap"): ("AddressSanitizer", "memcheck"),
    (RULE_DANGLING, "stack"): ("AddressSanitizer",),
    (RULE_OUTSIDE, "heap"): ("AddressSanitizer", "memcheck"),
    (RULE_OUTSIDE, "stack"): ("AddressSanitizer",),
    (RULE_NULL, "heap"): ("AddressSanitizer", "memcheck"),
    (RULE_NULL, "stack"): ("AddressSanitizer", "memcheck"),
    (RULE_NO_VALUE, "heap"): ("memcheck",),
    (RULE_NO_VALUE, "stack"): ("memcheck",),
    (RULE_BRANCH, "heap"): ("memcheck",),
    (RULE_BRANCH, "stack"): ("memcheck",),
}


class Context:
    """What the Builder knows at a stop, for reading its trace: the objects
    there, with their regions, those of calls that have returned, how to
    find the object a pointer's origin is of, whether an object is still
    alive, and the letters of each object's bytes at the stop before."""

    def __init__(self, objects, ended, instance_of, alive, before, here, line):
        self.objects = objects          # the record's objects, with "start"
        self.ended = ended              # objects of calls that have returned
        self.instance_of = instance_of  # origin -> (object, birth) or None
        self.alive = alive              # (object id, birth) -> whether it lives
        self.before = before            # object id -> {offset: letter} at the stop before
        self.here = here                # the frame key the statement ran in
        self.line = line                # the line of the statement


def read_through(events, context, earlier=None):
    """The accesses of a step, each a dict for the record, and the rules
    broken, each a dict with the words to say it. earlier: the accesses of
    the step before, by number, which an access of this one may have gone
    through."""
    known = dict(earlier or {})
    freed_now = set()
    written = {}                  # (object id, offset) set by a write earlier in the step
    found, broken = [], []
    for event in events:
        if event["event"] == "freed":
            freed_now.add("heap:%d" % event["block"])
            continue
        if event["event"] == "decision":
            rule = branch_rule(event, known, context)
            if rule is not None:
                broken.append(rule)
            continue
        if event["event"] == "passed":
            rule = passed_rule(event, known)
            if rule is not None:
                broken.append(rule)
            continue
        if event["event"] != "access":
            continue
        access = one_access(event, known, context, freed_now, written)
        known[event["number"]] = access
        if access is None:
            continue
        found.append(access)
        if access.get("undefined"):
            broken.append(access["undefined"])
        if access["kind"] != "read" and access.get("object"):
            for offset in range(access["offset"], access["offset"] + access["size"]):
                written[(access["object"], offset)] = access.get("sources") == [] or \
                    all(known.get(number) and known[number].get("set") for number in
                        access.get("sources") or [None])
    return merged(found), merged_rules(broken), known


def merged(found):
    """The accesses, each made again said once, with how many times: a
    statement run over and over, as a loop on one line, keeps its record
    small."""
    kept, by_key = [], {}
    for access in found:
        key = (access["kind"], access.get("object"), access.get("path"), access["name"],
               access.get("pointer"), access.get("pointer_object"), access.get("pointer_path"),
               (access.get("undefined") or {}).get("text"))
        if key in by_key:
            by_key[key]["times"] = by_key[key].get("times", 1) + 1
            continue
        by_key[key] = access
        kept.append(access)
    return kept


def merged_rules(broken):
    kept, seen = [], set()
    for found in broken:
        if found["text"] not in seen:
            seen.add(found["text"])
            kept.append(found)
    return kept


def one_access(event, known, context, freed_now, written):
    """An access of the trace as the record has it, or None for one that
    reached no object of the program's and went through no pointer: the
    call's own stack traffic, or a compiler's temporary."""
    via = known.get(event["via"]) if event.get("via") else None
    instance = context.instance_of(event.get("origin")) if event.get("origin") else None
    address, size = event["address"], event["size"]
    item = instance[0] if instance else None
    if item is None or item.get("start") is None or \
            not item["start"] <= address < item["start"] + max(item["size"], 1):
        item = containing(context, address, prefer=item)
    if item is None and via is None and (instance is None or event.get("via") is None):
        if address >= NULL_PAGE:
            return None
    access = {"number": event["number"], "kind": event["kind"], "size": size,
              "address": "0x%x" % address, "object": None, "path": "", "name": "",
              "through": via["number"] if via else None,
              "pointer": via["name"] if via else None,
              "pointer_object": via["object"] if via else None,
              "pointer_path": via["path"] if via else None,
              "sources": event.get("sources")}
    if item is not None:
        offset = address - item["start"]
        place = targets.place_in(item, offset, size, context.here) if 0 <= offset < item["size"] \
            else {"name": "%s" % targets.whole_name(item, context.here), "path": ""}
        access.update(object=item["id"], path=place.get("path", ""), name=place["name"],
                      offset=offset)
        letters = context.before.get(item["id"], {})
        own = [letters.get(at) for at in range(offset, offset + size)]
        access["set"] = all(letter == SET or written.get((item["id"], at))
                            for at, letter in zip(range(offset, offset + size), own))
        access["not_set"] = event["kind"] != "write" and any(
            letter == NOT_SET and not written.get((item["id"], at))
            for at, letter in zip(range(offset, offset + size), own))
    access["undefined"] = access_rule(event, access, via, instance, item, context, freed_now,
                                      known)
    return access


def containing(context, address, prefer=None):
    """The object whose bytes hold address: a live one first, then one that
    has gone or been freed, then a returned call's."""
    candidates = [item for item in context.objects if item.get("start") is not None and
                  item["start"] <= address < item["start"] + item["size"]]
    if prefer is not None and prefer in candidates:
        return prefer
    candidates.sort(key=lambda item: item.get("state") in (STATE_GONE, STATE_FREED))
    if candidates:
        return candidates[0]
    for item in context.ended:
        if item["start"] <= address < item["start"] + item["size"]:
            return item
    return None


def access_rule(event, access, via, instance, item, context, freed_now, known):
    """The rule an access broke, or None."""
    found = broken_by(event, access, via, instance, item, context, freed_now, known)
    if found is not None and found["rule"] == RULE_DANGLING and found["place"] == "stack" and \
            declared_anew(context, instance[0], event["address"], event["size"]):
        # The variable of a block that ended, declared again in the same
        # call: every build keeps a variable at one place in its frame, so
        # AddressSanitizer finds it live there, and nothing wrong.
        found["seen_by"] = []
    return found


def declared_anew(context, origin_item, address, size):
    """Whether the bytes are held now by a later life of the variable a
    pointer was made from: the same variable of the same call, declared
    again, as in the next pass of a loop. Not so another variable that the
    compiler gave the same place, as g++ does to arrays of blocks side by
    side, nor a local of a later call: AddressSanitizer's build gives the
    one a place of its own and the other a frame of its own, and reports
    the access."""
    if origin_item.get("returned"):
        return False
    return any(item["id"] == origin_item["id"] and item.get("start") is not None and
               item.get("state") not in (STATE_GONE, STATE_FREED, STATE_UNDECLARED) and
               item["start"] <= address and address + size <= item["start"] + item["size"]
               for item in context.objects)


def broken_by(event, access, via, instance, item, context, freed_now, known):
    verb = {"read": "read", "write": "wrote to", "read-write": "changed"}[event["kind"]]
    pointer = via["name"] if via else None
    address = event["address"]
    if pointer and address < NULL_PAGE:
        return rule(RULE_NULL, "%s %s through %s, which is null" % (verb, describe_place(address),
                                                                   pointer), "stack")
    tainted = [known[number] for number in event.get("taint", [])
               if known.get(number) and known[number].get("not_set")]
    if tainted:
        source = tainted[0]
        return rule(RULE_NO_VALUE, "%s %s at an address made from %s, which was given no value"
                    % (verb, access["name"] or "memory", source["name"]), place_of(item))
    if via is None or instance is None:
        return None
    origin_item, birth = instance
    if origin_item is None:
        return None
    name = targets.whole_name(origin_item, context.here)
    if not context.alive((origin_item["id"], birth)) or origin_item["id"] in freed_now:
        if origin_item.get("returned"):
            text = "%s %s's %s through %s, after its call returned" % (
                verb, origin_item["returned"], origin_item["name"], pointer)
        elif origin_item["id"].startswith("heap:"):
            text = "%s %s through %s, %s" % (
                verb, name, pointer, "freed on line %s" % origin_item["freed"]
                if origin_item.get("freed") else "which was freed")
        else:
            text = "%s %s through %s, %s" % (
                verb, name, pointer, "after its block ended on line %s" % origin_item["ended_line"]
                if origin_item.get("ended_line") else "after its block ended")
        return rule(RULE_DANGLING, text, place_of(origin_item))
    start, size = origin_item["start"], origin_item["size"]
    end = address + event["size"]
    if start <= address and end <= start + size:
        return None
    if address == start + size and targets.is_array(origin_item):
        where = "one past the end of %s" % name
    elif start <= address < start + size:
        return rule(RULE_OUTSIDE, "%s %d bytes through %s at %s, which has %d from there"
                    % (verb, event["size"], pointer, access["name"] or name,
                       start + size - address), place_of(origin_item))
    elif item is not None and item is not origin_item:
        where = "%s, through %s, which was made from %s" % (access["name"], pointer, name)
        return rule(RULE_OUTSIDE, "%s %s" % (verb, where), place_of(origin_item), beside=True)
    elif address >= start + size:
        where = "%d bytes past the end of %s" % (address - start - size, name)
    else:
        where = "%d bytes before %s" % (start - address, name)
    return rule(RULE_OUTSIDE, "%s %s through %s" % (verb, where, pointer), place_of(origin_item))


def branch_rule(event, known, context):
    """The rule a conditional jump or move broke, if a value that was never
    set decided it."""
    tainted = [known[number] for number in event.get("taint", [])
               if known.get(number) and known[number].get("not_set")]
    if not tainted:
        return None
    return rule(RULE_BRANCH, "the %s on line %d was decided by %s, which was given no value"
                % ("branch" if event["mnemonic"].startswith("j") else "choice of a value",
                   context.line, tainted[0]["name"]), "stack")


def passed_rule(event, known):
    """A value that was never set, handed to a function of a library's,
    which uses it as it likes: to decide a branch, to print it."""
    tainted = [known[number] for number in event.get("taint", [])
               if known.get(number) and known[number].get("not_set")]
    if not tainted:
        return None
    return rule(RULE_NO_VALUE, "handed %s, which was given no value, to %s, which uses it"
                % (tainted[0]["name"], call_name(event["function"])), "stack",
                seen_by=("memcheck",))


def call_name(symbol):
    """A function's name as a call gives it: _ZNSolsEi -> a library function."""
    if not symbol or symbol.startswith("_Z") or "@" in symbol:
        return "a library function"
    return symbol


def rule(kind, text, place, beside=False, seen_by=None):
    """A rule broken, in words, with the tools that would report it here."""
    found = {"rule": kind, "text": text + ": undefined behaviour", "place": place}
    if beside:
        found["beside"] = True
    found["seen_by"] = list(seen_by if seen_by is not None else
                            () if beside else CHECKED_BY.get((kind, place), ()))
    return found


def arithmetic_rule(pointer, target, item):
    """The rule a statement broke by giving a pointer an address outside
    the object it was made from: no sanitizer here checks it."""
    return rule(RULE_ARITHMETIC, "made %s point %s, outside the object it was made from"
                % (pointer, target["name"]), place_of(item), seen_by=())


def place_of(item):
    if item is None:
        return "stack"
    return "heap" if item.get("id", "").startswith("heap:") else "stack"


def describe_place(address):
    return "address 0x%x" % address if address else "address 0"


def checked_by(found):
    """The tools that report a rule broken, for the suite's table: a
    pointer made from one object used on another beside it is seen by none."""
    if found.get("beside"):
        return ()
    return CHECKED_BY.get((found["rule"], found["place"]), ())
