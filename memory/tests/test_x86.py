# SPDX-FileCopyrightText: 2026 The pointers authors
# SPDX-License-Identifier: CC0-1.0

"""x86.py: the memory an instruction reads and writes, from the text gdb's
disassembler gives of it in Intel syntax, and the conditions of its jumps."""

import unittest

from memview import x86

REGISTERS = {"rax": 0x1000, "rbx": 0x2000, "rcx": 3, "rdx": 0x10, "rbp": 0x7ff0,
             "rsp": 0x7f00, "rdi": 0x3000, "rsi": 0x4000, "r12": 0x5000}


def instruction(text, address=0x1100, length=4):
    return x86.Instruction(address, length, text)


def accesses(text):
    """Each memory operand of an instruction: (width, address, how)."""
    found = instruction(text)
    return [(memory.width, memory.address(REGISTERS.get), kind)
            for memory, kind in found.accesses]


class Operands(unittest.TestCase):
    def test_each_memory_operand_has_its_width_and_its_address(self):
        cases = [
            ("mov    DWORD PTR [rbp-0x14],0x5", [(4, 0x7fdc, "write")]),
            ("mov    eax,DWORD PTR [rbp-0x14]", [(4, 0x7fdc, "read")]),
            ("movzx  eax,BYTE PTR [rax+rdx*1]", [(1, 0x1010, "read")]),
            ("mov    WORD PTR [rax+0x2],dx", [(2, 0x1002, "write")]),
            ("mov    eax,DWORD PTR [rax+rcx*4+0x10]", [(4, 0x101c, "read")]),
            ("mov    rax,QWORD PTR [rbx+rcx*8-0x8]", [(8, 0x2010, "read")]),
            ("mov    DWORD PTR [rcx*4+0x20],eax", [(4, 0x2c, "write")]),
            ("mov    QWORD PTR [r12],rax", [(8, 0x5000, "write")]),
            ("movss  DWORD PTR [rbp-0x4],xmm0", [(4, 0x7fec, "write")]),
            ("movsd  xmm0,QWORD PTR [rbp-0x8]", [(8, 0x7fe8, "read")]),
            ("movaps XMMWORD PTR [rbp-0x90],xmm0", [(16, 0x7f60, "write")]),
            ("fld    TBYTE PTR [rbp-0x20]", [(10, 0x7fd0, "read")]),
            # Below zero, an address wraps as the machine's does.
            ("mov    eax,DWORD PTR [rcx-0x8]", [(4, 2 ** 64 - 5, "read")]),
        ]
        for text, expected in cases:
            self.assertEqual(accesses(text), expected, text)

    def test_a_rip_relative_operand_is_at_the_address_gdb_says_after_it(self):
        read = instruction("mov    rax,QWORD PTR [rip+0x2e5c]        # 0x4018 <gp>", 0x11b5, 7)
        self.assertEqual(read.accesses[0][0].address(REGISTERS.get), 0x4018)
        self.assertEqual((read.comment_address, read.comment_symbol), (0x4018, "gp"))
        self.assertEqual(read.operands, ["rax", "QWORD PTR [rip+0x2e5c]"])
        self.assertEqual(read.accesses[0][0].registers(), [])
        # clang++ names no symbol; without a comment, the next instruction's
        # address and the displacement give it.
        unnamed = instruction("mov    rax,QWORD PTR [rip+0xe85]        # 0x2010", 0x1184, 7)
        self.assertEqual(unnamed.accesses[0][0].address(REGISTERS.get), 0x2010)
        bare = instruction("mov    DWORD PTR [rip+0x10],eax", 0x1000, 6)
        self.assertEqual(bare.accesses[0][0].address(REGISTERS.get), 0x1016)

    def test_a_string_instruction_reaches_what_its_segment_operands_name(self):
        store = instruction("rep stos QWORD PTR es:[rdi],rax")
        self.assertEqual((store.prefixes, store.mnemonic, store.is_string()),
                         (["rep"], "stos", True))
        self.assertEqual(accesses("rep stos QWORD PTR es:[rdi],rax"), [(8, 0x3000, "write")])
        self.assertEqual(accesses("rep movs QWORD PTR es:[rdi],QWORD PTR ds:[rsi]"),
                         [(8, 0x3000, "write"), (8, 0x4000, "read")])
        self.assertEqual(accesses("movs   BYTE PTR es:[rdi],BYTE PTR ds:[rsi]"),
                         [(1, 0x3000, "write"), (1, 0x4000, "read")])
        self.assertEqual(accesses("repz cmps BYTE PTR ds:[rsi],BYTE PTR es:[rdi]"),
                         [(1, 0x4000, "read"), (1, 0x3000, "read")])
        # movsd with registers is SSE's, not a string instruction.
        self.assertFalse(instruction("movsd  QWORD PTR [rbp-0x10],xmm0").is_string())

    def test_lea_nop_and_the_thread_segment_touch_no_memory(self):
        for text in ("lea    rax,[rbp-0x34]", "lea    rdx,[rax*4+0x0]",
                     "nop    DWORD PTR [rax+0x0]", "nop    WORD PTR cs:[rax+rax*1+0x0]",
                     "endbr64", "mov    rax,QWORD PTR fs:0x28",
                     "sub    rax,QWORD PTR fs:0x28", "prefetcht0 BYTE PTR [rax]"):
            self.assertEqual(instruction(text).accesses, [], text)

    def test_read_written_or_both_by_the_mnemonic_and_the_operands_place(self):
        cases = [
            ("add    DWORD PTR [rbp-0x4],0x1", "read-write"),
            ("sub    QWORD PTR [rax],rdx", "read-write"),
            ("inc    DWORD PTR [rbp-0x4]", "read-write"),
            ("not    BYTE PTR [rax]", "read-write"),
            ("cmp    DWORD PTR [rbp-0x1c],0x1", "read"),
            ("test   BYTE PTR [rax],0x1", "read"),
            ("push   QWORD PTR [rbp-0x8]", "read"),
            ("call   QWORD PTR [rbp-0x8]", "read"),
            ("jmp    QWORD PTR [rax*8+0x2010]", "read"),
            ("ucomisd xmm0,QWORD PTR [rbp-0x8]", "read"),
            ("imul   DWORD PTR [rbp-0x8]", "read"),
            ("cmovne eax,DWORD PTR [rbp-0x4]", "read"),
            ("add    eax,DWORD PTR [rbp-0x8]", "read"),
            ("pop    QWORD PTR [rbp-0x8]", "write"),
            ("sete   BYTE PTR [rbp-0x1]", "write"),
            ("cvttsd2si eax,QWORD PTR [rbp-0x8]", "read"),
        ]
        for text, kind in cases:
            self.assertEqual([how for _, how in instruction(text).accesses], [kind], text)

    def test_the_registers_an_instruction_reads_and_the_one_it_writes(self):
        cases = [
            ("mov    eax,DWORD PTR [rax+rcx*4]", ["rax", "rcx"], ("rax", True)),
            ("add    eax,edx", ["rax", "rdx"], ("rax", True)),
            ("mov    rax,rdx", ["rdx"], ("rax", True)),
            ("mov    al,BYTE PTR [rbp-0x1]", ["rbp"], ("rax", False)),
            ("mov    r8w,dx", ["rdx"], ("r8", False)),
            ("cmp    eax,0x1", ["rax"], (None, False)),
            ("test   eax,eax", ["rax", "rax"], (None, False)),
            ("mov    DWORD PTR [rbp-0x4],eax", ["rbp", "rax"], (None, False)),
            ("lea    rdx,[rax*4+0x0]", ["rax"], ("rdx", True)),
            ("imul   eax,DWORD PTR [rbp-0x8]", ["rax", "rbp"], ("rax", True)),
            ("imul   eax,edx,0x3", ["rdx"], ("rax", True)),
        ]
        for text, read, written in cases:
            found = instruction(text)
            self.assertEqual(found.registers_read(), read, text)
            self.assertEqual(found.register_written(), written, text)

    def test_calls_and_jumps_say_where_they_go(self):
        direct = instruction("call   0x1139 <_Z6twentyPi>")
        self.assertEqual((direct.is_call(), direct.direct_target()),
                         (True, (0x1139, "_Z6twentyPi")))
        self.assertEqual(direct.indirect_operand(), None)
        self.assertEqual(instruction("call   rax").indirect_operand(), "rax")
        self.assertEqual(instruction("call   r12").direct_target(), (None, None))
        through = instruction("call   QWORD PTR [rbp-0x8]").indirect_operand()
        self.assertEqual(through.address(REGISTERS.get), 0x7fe8)
        jump = instruction("jle    0x1211 <main()+216>")
        self.assertEqual((jump.is_jump(), jump.condition(), jump.direct_target()),
                         (True, "le", (0x1211, "main()+216")))
        self.assertIsNone(instruction("jmp    0x1211 <main()+216>").condition())
        self.assertIsNone(instruction("cmovne eax,edx").condition())
        self.assertTrue(instruction("ret").is_return())
        self.assertTrue(x86.EPILOGUE.match("leave"))
        self.assertFalse(x86.EPILOGUE.match("mov    eax,0x0"))


# Where each flag is in eflags, as Intel's manual has it.
BITS = {"CF": 0, "PF": 2, "ZF": 6, "SF": 7, "OF": 11}


def eflags(**flags):
    return sum(1 << BITS[name] for name, on in flags.items() if on)


class Conditions(unittest.TestCase):
    def test_a_jump_is_taken_as_the_flags_decide(self):
        cases = [
            ("e", {"ZF": 1}, True), ("e", {}, False), ("ne", {}, True), ("z", {"ZF": 1}, True),
            ("l", {"SF": 1}, True), ("l", {"SF": 1, "OF": 1}, False),
            ("ge", {"SF": 1, "OF": 1}, True),
            ("le", {"ZF": 1}, True), ("le", {"OF": 1}, True), ("le", {}, False),
            ("g", {}, True), ("g", {"ZF": 1}, False), ("g", {"SF": 1}, False),
            ("b", {"CF": 1}, True), ("ae", {"CF": 1}, False), ("a", {}, True),
            ("a", {"CF": 1}, False), ("be", {"ZF": 1}, True), ("s", {"SF": 1}, True),
            ("ns", {"SF": 1}, False), ("p", {"PF": 1}, True), ("np", {"PF": 1}, False),
            ("o", {"OF": 1}, True), ("no", {}, True),
        ]
        for condition, flags, taken in cases:
            self.assertEqual(x86.taken(condition, eflags(**flags)), taken, (condition, flags))
        # Only the five flags decide: the others of eflags, such as IF, do not.
        self.assertTrue(x86.taken("e", eflags(ZF=1) | 1 << 9))
        self.assertEqual(set(x86.CONDITIONS), set(
            instruction("j%s   0x1000" % name).condition() for name in x86.CONDITIONS))


if __name__ == "__main__":
    unittest.main()
