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
  and an array's element read or written by its subscript, at an index the
  array has no element at (see below);
- null: through a null pointer;
- no value: at an address made from a value that was never set;
- branch: a conditional jump or move decided by a value that was never set;
- arithmetic: a pointer made to point outside the object it was made from,
  further than one past its end or before its start, even if never used.

Each is undefined behaviour: the language promises nothing of the run after
it. Pure Python: the Builder in model.py hands over what it knows.

An array's own subscript, a[i] with no pointer variable in between, is
judged two ways, as its code has the address in two ways:

- At an index worked out as the program runs, the code adds the index to
  the array's address: [rbp+rax*4-0x18], the frame's base plus the
  array's offset, then the index; the frame's base added to the index in
  a register, then the offset; or a register given the array's address by
  lea, then the index (trace.py says each). The access is of the object
  that address points into, as if through a pointer made from it, and
  outside it is "outside". Where that address is one past the end of an
  array the statement names and the access lies in that array, the access
  is of that array, as clang++ makes (a + 4)[i - 4] of [rbp+rax*4-0x10].
  An index past a member array but inside its struct stays inside the
  object, and is not judged, as neither sanitizer judges it.
- At an index written in the code, a[3], the code has the element's address
  alone, [rbp-0xc], which may be another variable's: the machine code
  cannot tell it from a read of that variable. What tells it is the
  statement's source: it names the array, the array's element count is
  known, and a subscript that is an integer literal at or past it, or below
  0, is outside the array. The access at that element's bytes is then the
  subscript's, but only where the source cannot mean another: the code
  that ran names no variable whose bytes those are (but for the variable
  the statement declares, which its initialiser cannot read before giving
  it its value, and which g++ may put where a[3] would be), it does not
  declare the array, and it evaluates the subscript where it stands, so it
  has no ?:, && or ||, no sizeof, decltype, alignof, typeid or noexcept, no
  lambda and no head of an if, a loop or a switch (a part of a head is
  judged by its own text), and the subscript is not a member's (s.v[3],
  p->v[3]), not behind & or ::, and of an array the frame or the program
  has by that name alone. What it cannot see: a subscript by a name that
  is a constant (a[N]), by an expression (a[1 + 2]), or of a subscript
  (m[1][3]), a member array's, one whose code names the variable at those
  bytes, one in code of the kinds above, one in a macro's expansion, and
  one the compiler made no access for (g++ gives int x = a[3]; no code at
  all where x lies at a[3]'s place). It judges the first access the step
  made at the element's bytes, which at -O0 is the subscript's own.
"""

import re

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
    alive, the letters of each object's bytes at the stop before, and the
    source the step ran with the frame it ran in."""

    def __init__(self, objects, ended, instance_of, alive, before, here, line, ran=None):
        self.objects = objects          # the record's objects, with "start"
        self.ended = ended              # objects of calls that have returned
        self.instance_of = instance_of  # origin -> (object, birth) or None
        self.alive = alive              # (object id, birth) -> whether it lives
        self.before = before            # object id -> {offset: letter} at the stop before
        self.here = here                # the frame key the statement ran in
        self.line = line                # the line of the statement
        self.ran = ran                  # (the code that ran, its frame key, its line), or None
        self.names = targets.identifiers(ran[0] if ran else "")
        self.named_here = [item for item in objects if targets.base_name(item) in self.names]
        self.subscripts = []            # see constant_subscripts


def read_through(events, context, earlier=None):
    """The accesses of a step, each a dict for the record, and the rules
    broken, each a dict with the words to say it. earlier: the accesses of
    the step before, by number, which an access of this one may have gone
    through."""
    known = dict(earlier or {})
    context.subscripts = constant_subscripts(context)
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
    subscripted = None if via is not None else subscripted_array(event, context, written)
    if item is None and via is None and subscripted is None and \
            (instance is None or event.get("via") is None):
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
                                      known, subscripted)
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


def access_rule(event, access, via, instance, item, context, freed_now, known, subscripted=None):
    """The rule an access broke, or None."""
    found = broken_by(event, access, via, instance, item, context, freed_now, known,
                      subscripted)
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


def broken_by(event, access, via, instance, item, context, freed_now, known, subscripted=None):
    verb = VERBS[event["kind"]]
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
    if subscripted is not None:
        return subscript_rule(event, item, subscripted, context)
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
        if item is not None and item is not origin_item:
            # The bytes there are another object's: what the read got.
            where += ", where %s %s," % (targets.whole_name(item, context.here),
                                        "was" if item.get("state") in ("gone", "freed") else "is")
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


VERBS = {"read": "read", "write": "wrote to", "read-write": "changed"}
# The bytes after each array of the stack's and the globals', and before
# each of the stack's, that AddressSanitizer's build of either compiler
# keeps unused, the fewest measured: 12 after a 4-byte array, more after
# larger ones. Before the first global it may keep none.
SANITIZER_ROOM = 12


# An array's own subscript, with no pointer variable in between.

def subscripted_array(event, context, written):
    """For an access that went through no pointer: the array, or the object,
    its address was made from, where the access lies outside it, as (the
    object, the subscript as written or None); else None. written: the
    bytes of objects written earlier in the step."""
    origin = event.get("origin")
    if event.get("via") is not None or not origin or origin[0] != "address":
        return None
    address, size = event["address"], event["size"]
    start_address, made = origin[1], origin[2]
    if not made and start_address == address:
        return constant_subscript(event, context, written)
    # An address the code worked out from an object's: the frame's base
    # plus an offset, or lea's, then an index.
    found = context.instance_of(origin)
    item = found[0] if found else None
    if item is None or not reaches(item, address, size):
        # That address may also be one past the end of an array before it,
        # as clang++'s (a + 4)[i - 4]: the statement names that array.
        ending = next((other for other in context.objects if other.get("start") is not None and
                       other["start"] + other["size"] == start_address and
                       targets.is_array(other) and reaches(other, address, size) and
                       targets.base_name(other) in context.names), None)
        item = ending or item
    if item is None or item.get("start") is None or item.get("state") in \
            (STATE_GONE, STATE_FREED, STATE_UNDECLARED) or item.get("returned"):
        return None
    if item["start"] <= address and address + size <= item["start"] + item["size"]:
        return None
    return item, None


def reaches(item, address, size):
    return item.get("start") is not None and \
        item["start"] <= address and address + size <= item["start"] + item["size"]


# A token of C++ as far as a subscript needs: a literal of a string or a
# character, or a comment, as one token; a number; a name; an operator.
TOKEN = re.compile(r"""(?P<skip>"(?:\\.|[^"\\])*"|'(?:\\.|[^'\\])*'|/\*.*?\*/|//.*$)"""
                   r"|(?P<number>\d(?:[\w.]|'(?=\w))*)"
                   r"|(?P<name>[A-Za-z_]\w*)"
                   r"|(?P<operator>->\*?|::|&&|\|\||\+\+|--|\.\*|\S)")
# What makes a subscript in a statement one that may not run, or not be
# evaluated, or not be a subscript at all.
UNSURE = {"?", "&&", "||", "and", "or", "sizeof", "decltype", "alignof", "_Alignof", "typeid",
          "noexcept", "requires", "if", "else", "for", "while", "do", "switch", "case", "#",
          "operator", "template", "R", "u8R", "LR", "uR", "UR"}
# What may come before an array's name that makes its subscript not the
# array's element read or written where it stands.
NOT_BEFORE = {".", "->", "::", "&", ".*", "->*"}


def tokens(text):
    found = []
    for match in TOKEN.finditer(text or ""):
        kind = match.lastgroup
        found.append((kind, "" if kind == "skip" else match.group(kind)))
    return found


def integer(text):
    """An integer literal's value, or None: 3, 0x3, 03, 0b11, 3u, 1'000."""
    text = text.replace("'", "").rstrip("uUlLzZ")
    try:
        if re.match(r"0[0-7]+$", text):
            return int(text, 8)
        return int(text, 0)
    except ValueError:
        return None


def subscripts_in(text):
    """The subscripts by an integer literal that a statement evaluates as it
    stands, each (the array's name, the index), or [] where the statement
    is of a kind the docstring lists as unsure."""
    found = tokens(text)
    if any(value in UNSURE for _, value in found):
        return []
    subscripts = []
    for at, (_, value) in enumerate(found):
        if value != "[":
            continue
        before = found[at - 1] if at else ("operator", "")
        if before[0] not in ("name", "number") and before[1] not in ("]", ")"):
            return []       # a lambda or an attribute, not a subscript
        rest = found[at + 1:at + 4]
        sign = 1
        if rest and rest[0][1] in ("-", "+"):
            sign = -1 if rest[0][1] == "-" else 1
            rest = found[at + 2:at + 4]
        if before[0] != "name" or len(rest) < 2 or rest[0][0] != "number" or rest[1][1] != "]":
            continue
        index = integer(rest[0][1])
        if index is None or (at >= 2 and found[at - 2][1] in NOT_BEFORE):
            continue
        subscripts.append((before[1], sign * index))
    return subscripts


def first_dimension(item):
    """An array's element count and the size of each element, or None."""
    match = re.match(r"[^(\[]*\[(\d+)\]", item.get("type", ""))
    if not match or not int(match.group(1)) or item.get("size", 0) % int(match.group(1)):
        return None
    return int(match.group(1)), item["size"] // int(match.group(1))


def named(context, name, frame):
    """The one object the name means in the frame's code: a local of the
    frame, a static local of its function, a global; None where the view
    cannot tell which."""
    function = frame.split("@")[0]
    levels = [
        [item for item in context.objects if item.get("region") == frame],
        [item for item in context.objects if item.get("region") == "static" and
         item.get("function") == function],
        [item for item in context.objects if item.get("region") == "static" and
         not item.get("function")],
    ]
    for level in levels:
        live = [item for item in level if item.get("name") == name and
                item.get("state") not in (STATE_GONE, STATE_FREED, STATE_UNDECLARED)]
        if len(live) > 1:
            return None
        if live:
            return live[0]
    return None


def constant_subscripts(context):
    """The subscripts by an integer literal outside their arrays that the
    code the step ran evaluates: each [the array, the index, its element
    size, whether an access has been found for it]."""
    if not context.ran or not context.ran[0]:
        return []
    text, frame, line = context.ran
    found = []
    for name, index in subscripts_in(text):
        item = named(context, name, frame)
        dimension = first_dimension(item) if item is not None else None
        if dimension is None or item.get("start") is None or 0 <= index < dimension[0] or \
                item.get("line") == line:
            continue
        found.append([item, index, dimension[1], False])
    return found


def constant_subscript(event, context, written):
    """The array whose subscript by an integer literal the access is, as
    (the array, the subscript as written), or None."""
    address, size = event["address"], event["size"]
    for candidate in context.subscripts:
        item, index, element, seen = candidate
        low = item["start"] + index * element
        if seen or not (low <= address and address + size <= low + element):
            continue
        if any(may_be(other, event, context, written) for other in context.named_here):
            continue
        candidate[3] = True
        return item, "%s[%d]" % (targets.whole_name(item, context.ran[1]), index)
    return None


def element_name(item, address, size, here):
    """The element of an array, or its part, that bytes outside it would be
    if the array went on: a[3], ps[3].y, m[2][0]; None where they are no
    whole part of one."""
    dimension = first_dimension(item)
    if dimension is None:
        return None
    index, within = divmod(address - item["start"], dimension[1])
    if within == 0 and size == dimension[1]:
        return "%s[%d]" % (targets.whole_name(item, here), index)
    part = next((part for part in item.get("parts", []) if part["offset"] == within and
                 part["size"] == size and part["kind"] not in ("gap", "spare")), None)
    path = targets.relative(item, part["path"]) if part is not None else ""
    if not path.startswith("[0]"):
        return None
    return "%s[%d]%s" % (targets.whole_name(item, here), index, path[3:])


def may_be(other, event, context, written):
    """Whether the access may be of another object the statement names,
    whose bytes it reaches: but for a read of the variable the statement
    declares before the statement has written it, as int x = a[3]; reads
    x's bytes where x lies one past the end of a, since its initialiser
    cannot read it."""
    address, size = event["address"], event["size"]
    if other.get("start") is None or not (other["start"] < address + size and
                                          address < other["start"] + other["size"]):
        return False
    if event["kind"] != "read" or other.get("line") != context.ran[2]:
        return True
    return any((other["id"], at - other["start"]) in written
               for at in range(max(address, other["start"]),
                               min(address + size, other["start"] + other["size"])))


def subscript_rule(event, item, subscripted, context):
    """The rule an access made by an array's own subscript broke, outside
    the array or the object its address was made from; item is the object
    whose bytes it reached, if any."""
    origin_item, subscript = subscripted
    verb = VERBS[event["kind"]]
    address, size = event["address"], event["size"]
    start, end = origin_item["start"], origin_item["start"] + origin_item["size"]
    name = targets.whole_name(origin_item, context.here)
    subscript = element_name(origin_item, address, size, context.here) or subscript
    said = verb + (" " + subscript + "," if subscript else "")
    # AddressSanitizer's build keeps the bytes right after an array from
    # any use, and on the stack those right before it, and reports an
    # access there; further off it may have put another object.
    near = end <= address < end + SANITIZER_ROOM or start <= address < end or (
        origin_item.get("region") not in ("static", "literal") and
        start - SANITIZER_ROOM < address + size <= start)
    if start <= address < end:
        inside = targets.place_in(origin_item, address - start, size, context.here)["name"]
        return rule(RULE_OUTSIDE, "%s %d bytes at %s, which has %d from there"
                    % (verb, size, inside, end - address), place_of(origin_item))
    if address == end and targets.is_array(origin_item):
        return rule(RULE_OUTSIDE, "%s one past the end of %s" % (said, name),
                    place_of(origin_item))
    if address >= end:
        where = "%d bytes past the end of %s" % (address - end, name)
    else:
        where = "%d bytes before %s" % (start - address, name)
    return rule(RULE_OUTSIDE, "%s %s" % (said, where), place_of(origin_item), beside=not near)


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
    return rule(RULE_ARITHMETIC, "made the address %s for %s, outside the object it was made from"
                % (target["name"], pointer), place_of(item), seen_by=())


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
