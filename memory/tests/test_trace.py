# SPDX-FileCopyrightText: 2026 The pointers authors
# SPDX-License-Identifier: CC0-1.0

"""trace.py: a Tracer fed the instructions of a statement as gdb writes
them, at -O0, and the registers as they stand before each: the accesses it
finds, the pointer each went through, where each address came from, and
the taint of each value and decision."""

import unittest

from memview import trace, x86

FRAME = 0x7fffffffe400
X, Y, P, PP = FRAME - 0x34, FRAME - 0x44, FRAME - 0x40, FRAME - 0x10
ARR, Q, K = FRAME - 0x6c, FRAME - 0x18, FRAME - 0x1c


class Machine:
    """A Tracer and the registers it reads, which each step sets to what
    they hold before its instruction runs."""

    def __init__(self):
        self.tracer = trace.Tracer()
        self.registers = {"rbp": FRAME, "rsp": FRAME - 0x100, "eflags": 0, "rcx": 0}
        self.pc = 0x1100

    def step(self, text, **registers):
        self.registers.update(registers)
        instruction = x86.Instruction(self.pc, 4, text)
        self.pc += 4
        self.tracer.before(instruction, lambda name: self.registers.get(name, 0))
        return self

    def statement(self, *steps):
        """The events of the steps, as the next stop takes them."""
        self.tracer.start_step()
        for text, registers in steps:
            self.step(text, **registers)
        return self.tracer.start_step()


def accesses(events):
    return [(event["kind"], event["address"], event["size"], event["via"], event["origin"])
            for event in events if event["event"] == "access"]


def numbered(events):
    return {event["number"]: event for event in events if event["event"] == "access"}


# int x = 1; int *p = &x; int **pp = &p; as g++ -O0 writes them.
DECLARED = [("mov    DWORD PTR [rbp-0x34],0x1", {}),
            ("lea    rax,[rbp-0x34]", {}), ("mov    QWORD PTR [rbp-0x40],rax", {"rax": X}),
            ("lea    rax,[rbp-0x40]", {}), ("mov    QWORD PTR [rbp-0x10],rax", {"rax": P})]


class Pointers(unittest.TestCase):
    def test_each_access_through_a_pointer_names_the_read_that_gave_it_and_its_origin(self):
        machine = Machine()
        declared = machine.statement(*DECLARED)
        # &x and &p, each an origin of its own, made by lea from the frame.
        of_x, of_p = ("address", X, 1), ("address", P, 2)
        self.assertEqual([event["sources"] for event in declared], [[], [], []])
        # **pp = 6: pp read, p read through it, x written through p.
        events = machine.statement(("mov    rax,QWORD PTR [rbp-0x10]", {}),
                                   ("mov    rax,QWORD PTR [rax]", {"rax": P}),
                                   ("mov    DWORD PTR [rax],0x6", {"rax": X}))
        self.assertEqual(accesses(events), [("read", PP, 8, None, ("address", PP, 0)),
                                            ("read", P, 8, 4, of_p),
                                            ("write", X, 4, 5, of_x)])
        self.assertEqual([event["number"] for event in events], [4, 5, 6])
        self.assertEqual(events[2]["sources"], [])
        # The address x is written at was made from what the read of p gave.
        self.assertEqual(events[2]["taint"], [5])

    def test_an_element_read_through_an_array_of_pointers_is_the_one_it_holds(self):
        machine = Machine()
        machine.statement(*DECLARED[:3], ("mov    DWORD PTR [rbp-0x44],0x2", {}),
                          ("lea    rax,[rbp-0x34]", {}),
                          ("mov    QWORD PTR [rbp-0x60],rax", {"rax": X}),
                          ("lea    rax,[rbp-0x44]", {}),
                          ("mov    QWORD PTR [rbp-0x58],rax", {"rax": Y}))
        # int v = *ptrs[1];
        events = machine.statement(("mov    rax,QWORD PTR [rbp-0x58]", {}),
                                   ("mov    eax,DWORD PTR [rax]", {"rax": Y}),
                                   ("mov    DWORD PTR [rbp-0x4],eax", {"rax": 2}))
        read, through, stored = [event for event in events]
        self.assertEqual((through["address"], through["via"], through["origin"]),
                         (Y, read["number"], ("address", Y, 3)))
        # The value stored is what the read through the pointer gave.
        self.assertEqual(stored["sources"], [through["number"]])

    def test_an_index_in_a_register_taints_the_address_it_makes(self):
        for layout in ("g++", "clang++"):
            machine = Machine()
            machine.statement(("lea    rax,[rbp-0x6c]", {}),
                              ("mov    QWORD PTR [rbp-0x18],rax", {"rax": ARR}),
                              ("mov    DWORD PTR [rbp-0x1c],0x2", {}))
            # int w = q[k];
            if layout == "g++":
                events = machine.statement(("mov    eax,DWORD PTR [rbp-0x1c]", {}),
                                           ("cdqe", {"rax": 2}),
                                           ("lea    rdx,[rax*4+0x0]", {}),
                                           ("mov    rax,QWORD PTR [rbp-0x18]", {"rdx": 8}),
                                           ("add    rax,rdx", {"rax": ARR}),
                                           ("mov    eax,DWORD PTR [rax]", {"rax": ARR + 8}))
            else:
                events = machine.statement(("mov    rax,QWORD PTR [rbp-0x18]", {}),
                                           ("movsxd rcx,DWORD PTR [rbp-0x1c]", {"rax": ARR}),
                                           ("mov    eax,DWORD PTR [rax+rcx*4]", {"rcx": 2}))
            by_address = {event["address"]: event for event in events}
            element, q, k = by_address[ARR + 8], by_address[Q], by_address[K]
            with self.subTest(layout=layout):
                self.assertEqual((element["via"], element["origin"]),
                                 (q["number"], ("address", ARR, 1)))
                self.assertEqual(element["taint"], sorted([q["number"], k["number"]]))

    def test_an_array_indexed_with_no_pointer_is_the_origin_of_its_element(self):
        # a[i], m[i][0] and c[i][j], i = 3 and j = 1, as each compiler
        # writes them: the origin is where the array starts, not where the
        # element lands.
        A, M, C = FRAME - 0x18, FRAME - 0x50, FRAME - 0x5f
        cases = [
            ("a[i], the frame's base, an index and an offset", [
                ("mov    eax,DWORD PTR [rbp-0x8]", {}), ("cdqe", {"rax": 3}),
                ("mov    eax,DWORD PTR [rbp+rax*4-0x18]", {})], A + 12, ("address", A, 0)),
            ("m[i][0], g++'s base added to the index", [
                ("mov    rax,rdx", {"rdx": 3}), ("shl    rax,0x2", {"rax": 3}),
                ("add    rax,rbp", {"rax": 12}), ("sub    rax,0x50", {"rax": FRAME + 12}),
                ("mov    eax,DWORD PTR [rax]", {"rax": M + 12})], M + 12, ("address", M, 0)),
            ("c[i][j], another index added after the base", [
                ("add    rax,rbp", {"rax": 15}), ("add    rax,rcx", {"rax": FRAME + 15, "rcx": 1}),
                ("sub    rax,0x5f", {"rax": FRAME + 16}),
                ("movzx  eax,BYTE PTR [rax]", {"rax": C + 16})], C + 16, ("address", C, 0)),
            ("m[i][0] written, g++'s lea after the base", [
                ("add    rax,rbp", {"rax": 12}), ("lea    rdx,[rax-0x50]", {"rax": FRAME + 12}),
                ("mov    DWORD PTR [rdx],eax", {"rdx": M + 12})], M + 12, ("address", M, 0)),
            ("m[i][0], clang++'s lea and an index", [
                ("lea    rax,[rbp-0x50]", {}), ("imul   rcx,rcx,0xc", {"rcx": 3}),
                ("add    rax,rcx", {"rax": M, "rcx": 12}),
                ("mov    eax,DWORD PTR [rax+rcx*4]", {"rax": M + 12, "rcx": 0})],
             M + 12, ("address", M, 1)),
            ("the base's value made something else", [
                ("add    rax,rbp", {"rax": 12}), ("shl    rax,0x1", {"rax": FRAME + 12}),
                ("mov    eax,DWORD PTR [rax]", {"rax": M})], M, None),
        ]
        for name, steps, address, origin in cases:
            events = Machine().statement(*steps)
            _, found, _, via, made_from = accesses(events)[-1]
            with self.subTest(name):
                self.assertEqual((found, via, made_from), (address, None, origin))

    def test_a_pointer_stored_and_read_back_keeps_its_origin_through_the_slots(self):
        machine = Machine()
        machine.statement(*DECLARED[:3])
        # slot = p; int *back = slot; *back read.
        events = machine.statement(("mov    rax,QWORD PTR [rbp-0x40]", {}),
                                   ("mov    QWORD PTR [rbp-0x28],rax", {"rax": X}),
                                   ("mov    rax,QWORD PTR [rbp-0x28]", {}),
                                   ("mov    QWORD PTR [rbp-0x30],rax", {}),
                                   ("mov    rax,QWORD PTR [rbp-0x30]", {}),
                                   ("mov    edx,DWORD PTR [rax]", {}),
                                   ("nop", {}))
        self.assertEqual(accesses(events)[-1], ("read", X, 4, events[-2]["number"],
                                                ("address", X, 1)))
        # A slot whose bytes changed where no trace saw is a pointer made
        # there, of its own.
        self.assertEqual(machine.tracer.origin_of_slot(FRAME - 0x30, X), ("address", X, 1))
        self.assertEqual(machine.tracer.origin_of_slot(FRAME - 0x30, Y), ("loaded", Y, 2))
        self.assertIsNone(machine.tracer.origin_of_slot(FRAME - 0x30, 0))

    def test_a_copy_of_a_struct_keeps_the_origins_of_the_pointers_in_it(self):
        one = [("lea    rax,[rbp-0x34]", {}), ("mov    QWORD PTR [rbp-0x80],rax", {"rax": X}),
               ("lea    rax,[rbp-0x44]", {}), ("mov    QWORD PTR [rbp-0x78],rax", {"rax": Y})]
        copies = {
            "SSE": [("movdqa xmm0,XMMWORD PTR [rbp-0x80]", {}),
                    ("movaps XMMWORD PTR [rbp-0x90],xmm0", {})],
            "movs": [("lea    rdi,[rbp-0x90]", {}), ("lea    rsi,[rbp-0x80]", {}),
                     ("mov    ecx,0x2", {}),
                     ("rep movs QWORD PTR es:[rdi],QWORD PTR ds:[rsi]",
                      {"rdi": FRAME - 0x90, "rsi": FRAME - 0x80, "rcx": 2})],
        }
        for kind, steps in copies.items():
            machine = Machine()
            machine.statement(*one)
            copied = machine.statement(*steps)
            self.assertEqual([event["size"] for event in copied
                              if event["kind"] == "write"], [16], kind)
            # *two.b
            events = machine.statement(("mov    rax,QWORD PTR [rbp-0x88]", {}),
                                       ("mov    eax,DWORD PTR [rax]", {"rax": Y}))
            self.assertEqual(events[-1]["origin"], ("address", Y, 2), kind)


class Values(unittest.TestCase):
    def test_what_a_store_was_made_from(self):
        machine = Machine()
        events = machine.statement(("mov    DWORD PTR [rbp-0x4],0x7", {}),
                                   ("mov    QWORD PTR [rbp-0x10],0x0", {}),
                                   ("mov    eax,DWORD PTR [rbp-0x4]", {}),
                                   ("add    eax,0x1", {"rax": 7}),
                                   ("mov    DWORD PTR [rbp-0x8],eax", {"rax": 8}),
                                   ("add    DWORD PTR [rbp-0x8],0x1", {}),
                                   ("inc    DWORD PTR [rbp-0x8]", {}),
                                   ("mov    DWORD PTR [rbp-0xc],ebx", {}))
        # add and inc change what they read: they are made of it.
        self.assertEqual([event["sources"] for event in events if event["kind"] != "read"],
                         [[], [], [3], [5], [6], None])
        self.assertEqual(events[5]["kind"], "read-write")

    def test_a_library_call_clobbers_what_the_abi_lets_it_and_gives_what_it_returned(self):
        machine = Machine()
        machine.statement(("mov    ebx,DWORD PTR [rbp-0x4]", {}),
                          ("mov    ecx,DWORD PTR [rbp-0x8]", {}),
                          ("lea    rdi,[rbp-0x34]", {}),
                          ("movss  xmm0,DWORD PTR [rbp-0xc]", {}),
                          ("cmp    ecx,0x1", {}))
        tracer = machine.tracer
        self.assertTrue(tracer.flags)
        tracer.returned_from_library(0x55555556aeb0)
        self.assertEqual(tracer.value("rax").origin[:2], ("returned", 0x55555556aeb0))
        for register in x86.CALL_CLOBBERED[1:] + ("xmm0",):
            self.assertIs(tracer.value(register), trace.UNKNOWN, register)
        self.assertEqual(tracer.value("rbx").taint, frozenset([1]))
        self.assertEqual(tracer.flags, frozenset())
        # What new returned is its block; a null result is no pointer.
        tracer.returned_from_library(0x55555556aeb0, block=3)
        self.assertEqual(tracer.value("rax").origin, ("block", 3, 0))
        tracer.returned_from_library(0)
        self.assertIs(tracer.value("rax"), trace.UNKNOWN)
        events = machine.statement(("mov    QWORD PTR [rbp-0x18],rax", {}))
        self.assertIsNone(events[0]["sources"])

    def test_a_decision_carries_the_taint_of_what_set_its_flags(self):
        cases = {
            "g++": [("mov    eax,DWORD PTR [rbp-0x44]", {}), ("cmp    eax,0x1", {}),
                    ("jle    0x1211 <main()+216>", {"eflags": 1 << 6})],
            "clang++": [("cmp    DWORD PTR [rbp-0x44],0x1", {}),
                        ("jle    0x1211 <main()+216>", {"eflags": 0})],
            "a product": [("mov    eax,DWORD PTR [rbp-0x8]", {}),
                          ("imul   eax,DWORD PTR [rbp-0x44]", {}), ("test   eax,eax", {}),
                          ("jle    0x1211 <main()+216>", {"eflags": 0})],
            "a choice": [("mov    eax,DWORD PTR [rbp-0x44]", {}), ("test   eax,eax", {}),
                         ("cmovne eax,edx", {})],
            "a float": [("movss  xmm0,DWORD PTR [rbp-0x44]", {}),
                        ("ucomiss xmm0,DWORD PTR [rbp-0x8]", {}),
                        ("jp     0x1211 <main()+216>", {"eflags": 1 << 2})],
        }
        expected = {"g++": ("jle", True), "clang++": ("jle", False), "a product": ("jle", False),
                    "a choice": ("cmovne", None), "a float": ("jp", True)}
        for name, steps in cases.items():
            events = Machine().statement(*steps)
            decision = events[-1]
            reads = [event["number"] for event in events if event["event"] == "access"]
            with self.subTest(name=name):
                self.assertEqual(decision["event"], "decision")
                self.assertEqual((decision["mnemonic"], decision["taken"]), expected[name])
                self.assertEqual(decision["taint"], reads)

    def test_what_is_handed_to_a_library_call_is_said_with_its_taint(self):
        machine = Machine()
        events = machine.statement(("mov    eax,DWORD PTR [rbp-0x44]", {}),
                                   ("mov    esi,eax", {}))
        machine.tracer.handing("_ZNSolsEi@plt")
        self.assertEqual(machine.tracer.start_step(), [
            {"event": "passed", "function": "_ZNSolsEi@plt", "taint": [events[0]["number"]]}])
        # Nothing made from an access: nothing said.
        quiet = Machine()
        quiet.tracer.handing("free@plt")
        self.assertEqual(quiet.tracer.start_step(), [])


if __name__ == "__main__":
    unittest.main()
