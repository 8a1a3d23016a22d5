# SPDX-FileCopyrightText: 2026 The pointers authors
# SPDX-License-Identifier: CC0-1.0

"""accesses.py: what a statement read and wrote, through which pointer,
and each rule of the language it broke there, from the events of its
trace and what the Builder knows at the stop."""

import unittest

from memview import accesses


def item(object_id, name, start, size, kind="int", state="set", **extra):
    parts = [{"path": name, "offset": 0, "size": size, "kind": "int", "type": kind}]
    if kind.endswith("]"):
        parts = [{"path": "%s[%d]" % (name, k), "offset": 4 * k, "size": 4, "kind": "int",
                  "type": "int"} for k in range(size // 4)]
    found = {"id": object_id, "name": name, "type": kind, "start": start, "size": size,
             "state": state, "region": "main@1", "parts": parts}
    found.update(extra)
    return found


P = item("main:p", "p", 0x7000, 8, "int *")
A = item("main:a", "a", 0x401000, 8, "int [2]")
B = item("main:b", "b", 0x401008, 4)
X = item("main:x", "x", 0x401010, 4, state="gone", ended_line=9)
K = item("main:k", "k", 0x401020, 4, state="not set")
FREED = item("heap:1", "the block from new on line 3", 0x5000, 4, state="freed", heap=True,
             how="new", alloc_line=3, freed=6)
TAKEN = item("heap:2", "the block from new on line 7", 0x5000, 4, heap=True, how="new",
             alloc_line=7)
RETURNED = item("f:local", "local", 0x6000, 4, state="gone", returned="f", region="f@2")

# Each origin of the trace, and the life of the object it was made from.
ORIGINS = {"a": (A, 1), "b": (B, 1), "x": (X, 1), "freed": (FREED, 1), "taken": (TAKEN, 2),
           "returned": (RETURNED, 1), "p": (P, 1)}
DEAD = {("main:x", 1), ("heap:1", 1), ("f:local", 1)}


def context(objects=(P, A, B, X, K, FREED)):
    letters = {obj["id"]: {offset: "n" if obj["state"] == "not set" else "s"
                           for offset in range(obj["size"])} for obj in objects}
    return accesses.Context(list(objects), [RETURNED],
                            lambda origin: ORIGINS.get(origin[0]) if origin else None,
                            lambda life: life not in DEAD, letters, "main@1", 12)


def access(number, address, size=4, kind="read", via=None, origin=None, taint=(),
           sources=None):
    return {"event": "access", "number": number, "address": address, "size": size,
            "kind": kind, "via": via, "origin": (origin, address, 1) if origin else None,
            "taint": list(taint), "sources": sources}


# The read of p, which the accesses through it name.
READ_P = access(1, 0x7000, 8, origin="p")


def through_p(address, size=4, kind="read", origin="a", objects=(P, A, B, X, K, FREED),
              before=()):
    found, broken, _ = accesses.read_through(
        list(before) + [READ_P, access(2, address, size, kind, via=1, origin=origin)],
        context(objects))
    return found, broken


class Rules(unittest.TestCase):
    def test_each_rule_broken_through_a_pointer_is_said_with_the_tools_that_see_it(self):
        freed_now = [{"event": "freed", "block": 2}]
        cases = [
            ("a freed block", dict(address=0x5000, origin="freed"),
             "dangling", "heap", ["AddressSanitizer", "memcheck"],
             "read the block from new on line 3 through p, freed on line 6"),
            ("a block freed by the statement", dict(address=0x5000, origin="taken",
                                                    objects=(P, TAKEN), before=freed_now),
             "dangling", "heap", ["AddressSanitizer", "memcheck"],
             "read the block from new on line 7 through p, which was freed"),
            ("a block's variable", dict(address=0x401010, kind="write", origin="x"),
             "dangling", "stack", ["AddressSanitizer"],
             "wrote to x through p, after its block ended on line 9"),
            ("a returned call's local", dict(address=0x6000, origin="returned"),
             "dangling", "stack", ["AddressSanitizer"],
             "read f's local through p, after its call returned"),
            ("one past the end", dict(address=0x401008, origin="a"),
             "outside", "stack", ["AddressSanitizer"],
             "read one past the end of a, where b is, through p"),
            ("wider", dict(address=0x401008, size=8, kind="read-write", origin="b"),
             "outside", "stack", ["AddressSanitizer"],
             "changed 8 bytes through p at b, which has 4 from there"),
            ("beside", dict(address=0x401000, origin="b"), "outside", "stack", [],
             "read a[0], through p, which was made from b"),
            ("past the end", dict(address=0x401030, origin="a"), "outside", "stack",
             ["AddressSanitizer"], "read 40 bytes past the end of a through p"),
            ("before", dict(address=0x400ff0, origin="b"), "outside", "stack",
             ["AddressSanitizer"], "read 24 bytes before b through p"),
            ("null", dict(address=0, kind="write", origin=None), "null", "stack",
             ["AddressSanitizer", "memcheck"], "wrote to address 0 through p, which is null"),
            ("near null", dict(address=8, origin=None), "null", "stack",
             ["AddressSanitizer", "memcheck"], "read address 0x8 through p, which is null"),
        ]
        for name, arguments, rule, place, seen_by, text in cases:
            found, broken = through_p(**arguments)
            with self.subTest(name):
                self.assertEqual([(found_rule["rule"], found_rule["place"], found_rule["seen_by"],
                                   found_rule["text"]) for found_rule in broken],
                                 [(rule, place, seen_by, text + ": undefined behaviour")])
                self.assertEqual(found[-1]["undefined"], broken[0])
                self.assertEqual((found[-1]["pointer"], found[-1]["pointer_object"]),
                                 ("p", "main:p"))
                self.assertEqual(accesses.checked_by(broken[0]),
                                 () if rule == "outside" and not seen_by else tuple(
                                     accesses.CHECKED_BY[(rule, place)]))

    def test_a_freed_block_whose_address_a_new_block_took_is_still_seen_by_both_tools(self):
        # Their allocators hold freed blocks back: under them the new block
        # is elsewhere.
        found, taken = through_p(0x5000, origin="freed", objects=(P, FREED, TAKEN))
        self.assertEqual(taken[0]["seen_by"], ["AddressSanitizer", "memcheck"])
        # The access is of the block the pointer was made from.
        self.assertEqual(found[-1]["object"], "heap:1")

    def test_a_variable_declared_again_where_its_pointer_reaches_is_seen_by_no_tool(self):
        # What holds the bytes now, beside the object the pointer was made
        # from, and the tools that would see the access.
        cases = [
            ("the same variable, declared again", "x", item("main:x", "x", 0x401010, 4), []),
            ("another variable at its place", "x", item("main:y", "y", 0x401010, 4),
             ["AddressSanitizer"]),
            ("the same variable, not declared yet", "x",
             item("main:x", "x", 0x401010, 4, state="not declared yet"), ["AddressSanitizer"]),
            ("the local of a later call", "returned",
             item("f:local", "local", 0x6000, 4, region="f@2"), ["AddressSanitizer"]),
        ]
        for name, origin, now, seen_by in cases:
            address = ORIGINS[origin][0]["start"]
            _, broken = through_p(address, origin=origin, objects=(P, now))
            with self.subTest(name):
                self.assertEqual([(found["rule"], found["seen_by"]) for found in broken],
                                 [("dangling", seen_by)])

    def test_an_access_within_the_object_its_pointer_was_made_from_breaks_nothing(self):
        for address, size, origin, name in ((0x401004, 4, "a", "a[1]"), (0x401000, 8, "a", "a"),
                                            (0x401008, 4, "b", "b")):
            found, broken = through_p(address, size, origin=origin)
            self.assertEqual(broken, [])
            self.assertEqual((found[-1]["name"], found[-1]["undefined"]), (name, None))

    def test_a_value_never_set_used_for_an_address_a_branch_or_a_call_is_said(self):
        read_k = access(1, 0x401020)
        events = [
            read_k,
            access(2, 0x401000, taint=[1]),
            {"event": "decision", "mnemonic": "jle", "taken": True, "taint": [1]},
            {"event": "decision", "mnemonic": "cmovne", "taken": None, "taint": [1]},
            {"event": "passed", "function": "_ZNSolsEi@plt", "taint": [1]},
            {"event": "passed", "function": "strlen", "taint": [1]},
        ]
        found, broken, _ = accesses.read_through(events, context())
        self.assertTrue(found[0]["not_set"])
        self.assertEqual([(rule["rule"], rule["seen_by"], rule["text"]) for rule in broken], [
            ("no value", ["memcheck"], "read a[0] at an address made from k, which was given no "
             "value: undefined behaviour"),
            ("branch", ["memcheck"], "the branch on line 12 was decided by k, which was given "
             "no value: undefined behaviour"),
            ("branch", ["memcheck"], "the choice of a value on line 12 was decided by k, which "
             "was given no value: undefined behaviour"),
            ("no value", ["memcheck"], "handed k, which was given no value, to a library "
             "function, which uses it: undefined behaviour"),
            ("no value", ["memcheck"], "handed k, which was given no value, to strlen, which "
             "uses it: undefined behaviour")])

    def test_a_value_stored_earlier_in_the_step_is_set_when_it_is_read(self):
        cases = [([], False), ([3], False), (None, True)]
        for sources, not_set in cases:
            events = [access(3, 0x401008), access(1, 0x401020, kind="write", sources=sources),
                      access(2, 0x401020),
                      {"event": "decision", "mnemonic": "je", "taken": False, "taint": [2]}]
            found, broken, _ = accesses.read_through(events, context())
            with self.subTest(sources=sources):
                self.assertEqual(found[-1]["not_set"], not_set)
                self.assertEqual([rule["rule"] for rule in broken], ["branch"] if not_set else [])

    def test_what_reaches_no_object_and_no_pointer_is_left_out_and_an_earlier_read_is_named(self):
        found, _, known = accesses.read_through([access(1, 0x9000), READ_P], context())
        self.assertEqual([item["object"] for item in found], ["main:p"])
        # The pointer read by the step before, which this one went through.
        later, broken, _ = accesses.read_through([access(2, 0x401004, kind="write", via=1,
                                                         origin="a")], context(), known)
        self.assertEqual((later[0]["name"], later[0]["pointer"], later[0]["through"], broken),
                         ("a[1]", "p", 1, []))


# For an array's own subscript: c and n side by side, c ending where n
# starts; ps, an array of structs. Each origin of the frame or of lea is
# of the object that holds its address.
C = item("main:c", "c", 0x402ff8, 8, "int [2]")
N = item("main:n", "n", 0x403000, 4, "int [1]")
PS = item("main:ps", "ps", 0x402000, 16, "Point [2]")
PS["parts"] = [{"path": "ps[%d].%s" % (k // 2, "xy"[k % 2]), "offset": 4 * k, "size": 4,
                "kind": "int", "type": "int"} for k in range(4)]
G = item("static:g", "g", 0x404000, 8, "int [2]", region="static")
DECLARED_B = dict(B, line=12)
OWN = (P, A, B, K, C, N, PS, G)


def ran(text, objects=OWN, line=12):
    """The context of a step that ran text on line in main's frame."""
    letters = {obj["id"]: {offset: "s" for offset in range(obj["size"])} for obj in objects}
    holding = lambda origin: next(((obj, 1) for obj in objects if
                                   obj["start"] <= origin[1] < obj["start"] + obj["size"]), None)
    return accesses.Context(list(objects), [], holding, lambda life: True, letters, "main@1",
                            line, (text, "main@1", line) if text is not None else None)


def at(number, address, size=4, kind="read", made=0, start=None):
    """An access at an address the code has in it, or for start, worked
    out from start: the frame's base and an offset (made 0), or lea's."""
    return {"event": "access", "number": number, "address": address, "size": size,
            "kind": kind, "via": None, "origin": ("address", address if start is None else start,
                                                  made), "taint": [], "sources": None}


def said(broken):
    return [(found["rule"], found["seen_by"], found["text"]) for found in broken]


ASAN = ["AddressSanitizer"]


class Subscripts(unittest.TestCase):
    def test_an_index_worked_out_as_it_runs_is_judged_from_where_the_array_starts(self):
        cases = [
            ("one past the end, on another variable", 0x401008, 4, "read", 0x401000, 0,
             "x = a[i];", ASAN, "read a[2], one past the end of a"),
            ("from lea's address", 0x401008, 4, "write", 0x401000, 3, "a[i] = 1;", ASAN,
             "wrote to a[2], one past the end of a"),
            ("before it", 0x400ffc, 4, "read", 0x401000, 0, "x = a[i];", ASAN,
             "read a[-1], 4 bytes before a"),
            ("8 bytes past the end", 0x401010, 4, "read", 0x401000, 0, "x = a[i];", ASAN,
             "read a[4], 8 bytes past the end of a"),
            # Further, AddressSanitizer's build may have another object there.
            ("further, on another object", 0x401020, 4, "read", 0x401000, 0, "x = a[i];", [],
             "read a[8], 24 bytes past the end of a"),
            ("after a global", 0x404008, 4, "read", 0x404000, 1, "x = g[i];", ASAN,
             "read g[2], one past the end of g"),
            # Before the first global its build may keep nothing.
            ("before a global", 0x403ffc, 4, "read", 0x404000, 1, "x = g[i];", [],
             "read g[-1], 4 bytes before g"),
            ("a struct's member", 0x402014, 4, "read", 0x402000, 0, "x = ps[i].y;", ASAN,
             "read ps[2].y, 4 bytes past the end of ps"),
            ("wider than what is left", 0x401004, 8, "read", 0x401000, 0, "x = a[i];", ASAN,
             "read 8 bytes at a[1], which has 4 from there"),
            ("from one past the end of the array it names", 0x402ffc, 4, "read", 0x403000, 0,
             "x = (c + 2)[i - 2];", None, None),
            ("from an object it does not name", 0x402ffc, 4, "read", 0x403000, 0, "x = n[i];",
             ASAN, "read n[-1], 4 bytes before n"),
            ("inside", 0x401004, 4, "read", 0x401000, 0, "x = a[i];", None, None),
            ("inside, a member", 0x40200c, 4, "read", 0x402004, 0, "x = ps[i].y;", None, None),
        ]
        for name, address, size, kind, start, made, text, seen_by, words in cases:
            found, broken, _ = accesses.read_through(
                [at(1, address, size, kind, made, start)], ran(text))
            with self.subTest(name):
                self.assertEqual(said(broken), [] if words is None else
                                 [("outside", seen_by, words + ": undefined behaviour")])
                self.assertEqual(found[0]["undefined"], broken[0] if broken else None)

    def test_an_index_written_in_the_code_is_judged_where_the_source_says_it_is_evaluated(self):
        # Each step: a[2] of a, which has 2 elements, is b's bytes.
        past = [at(1, 0x401008)]
        cases = [
            ("int x = a[2];", past, OWN, "read a[2], one past the end of a"),
            ("x = a[0x2] + 1;", past, OWN, "read a[2], one past the end of a"),
            ("a[2] = 1;", [at(1, 0x401008, kind="write")], OWN,
             "wrote to a[2], one past the end of a"),
            ("x = a[-1];", [at(1, 0x400ffc)], OWN, "read a[-1], 4 bytes before a"),
            ("x = a[4];", [at(1, 0x401010)], OWN, "read a[4], 8 bytes past the end of a"),
            ("x = ps[2].y;", [at(1, 0x402014)], OWN, "read ps[2].y, 4 bytes past the end of ps"),
            # The variable the statement declares, read before it is set.
            ("int b = a[2];", past, (P, A, DECLARED_B), "read a[2], one past the end of a"),
            # The same bytes read, then written, by the statement: the first
            # access is the subscript's.
            ("int x = a[2];", past + [at(2, 0x401008, kind="write")], OWN,
             "read a[2], one past the end of a"),
            # What may be another variable's read, or a subscript not evaluated.
            ("int x = a[2] + b;", past, OWN, None),
            ("int b = a[2];", [at(1, 0x401008, kind="write"), at(2, 0x401008)],
             (P, A, DECLARED_B), None),
            ("int x = k ? a[2] : 0;", past, OWN, None),
            ("int x = k && a[2];", past, OWN, None),
            ("int x = k or a[2];", past, OWN, None),
            ("int n = sizeof a[2];", past, OWN, None),
            ("decltype(a[2]) x = k;", past, OWN, None),
            ("int *e = &a[2];", past, OWN, None),
            ("int x = s.a[2] + q->a[2] + ::a[2];", past, OWN, None),
            ("auto f = [&] { return a[2]; };", past, OWN, None),
            ("[[maybe_unused]] int x = a[2];", past, OWN, None),
            ("if (a[2]) x = 1;", past, OWN, None),
            ('puts("a[2]"); /* a[2] */', past, OWN, None),
            ("x = a[N];", past, OWN, None),
            ("x = a[1];", past, OWN, None),
            ("x = p[2];", past, OWN, None),
            ("int a[2] = {1, 2};", past, (P, dict(A, line=12), B), None),
            (None, past, OWN, None),
        ]
        for text, events, objects, words in cases:
            found, broken, _ = accesses.read_through(events, ran(text, objects))
            with self.subTest(text=text, events=len(events)):
                self.assertEqual(said(broken), [] if words is None else
                                 [("outside", ASAN, words + ": undefined behaviour")])
                self.assertEqual([access["undefined"] is not None for access in found],
                                 [bool(words)] + [False] * (len(found) - 1))

    def test_a_subscript_by_an_integer_literal_is_read_from_the_source_as_written(self):
        cases = [
            ("x = a[3] + b[0x10] - c[-1] + d[1'000] + e[07] + f[2u] + g[+2];",
             [("a", 3), ("b", 16), ("c", -1), ("d", 1000), ("e", 7), ("f", 2), ("g", 2)]),
            ("x = m[1][2] + n[i] + o[1 + 2];", [("m", 1)]),
            ("x = '[' + \"]\" [0];", []),
            ("x = s.v[3] + p->v[3] + ::w[3] + *&h[3] + y[3];", [("y", 3)]),
            ("int *q = new int[3];", [("int", 3)]),
            ("f = [&](int k) { return a[3]; };", []),
        ]
        for text, found in cases:
            with self.subTest(text=text):
                self.assertEqual(accesses.subscripts_in(text), found)


if __name__ == "__main__":
    unittest.main()
