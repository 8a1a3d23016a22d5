# SPDX-FileCopyrightText: 2026 The pointers authors
# SPDX-License-Identifier: CC0-1.0

"""The x86-64 facts the view needs, in one place: the registers, and the
memory an instruction reads or writes, from the text gdb's disassembler
gives of it in Intel syntax (DISASSEMBLY_FLAVOR, which the session sets).

Pure Python: an instruction is parsed from its text, and the address of a
memory operand is worked out from the registers it names, which the caller
reads. Nothing here needs gdb."""

import re

# gdb prints the operands in this syntax once told to: destination first,
# the width of a memory operand spelt out, as in DWORD PTR [rbp-0x14].
DISASSEMBLY_FLAVOR = "intel"

# Every general-purpose register's names, by the 64-bit register they are
# part of, and whether writing that name leaves the rest of the register as
# it was (the 8- and 16-bit names) or clears the upper half (the 32-bit ones).
_GENERAL = {
    "rax": ("eax", "ax", "al", "ah"), "rbx": ("ebx", "bx", "bl", "bh"),
    "rcx": ("ecx", "cx", "cl", "ch"), "rdx": ("edx", "dx", "dl", "dh"),
    "rsi": ("esi", "si", "sil"), "rdi": ("edi", "di", "dil"),
    "rbp": ("ebp", "bp", "bpl"), "rsp": ("esp", "sp", "spl"),
}
for _number in range(8, 16):
    _GENERAL["r%d" % _number] = ("r%dd" % _number, "r%dw" % _number, "r%db" % _number,
                                 "r%dl" % _number)
FULL = {}
SIZES = {}
for _full, _parts in _GENERAL.items():
    FULL[_full] = _full
    SIZES[_full] = 8
    for _part, _size in zip(_parts, (4, 2, 1, 1)):
        FULL[_part] = _full
        SIZES[_part] = _size
# The registers a call may change, by the System V ABI, and the one that
# holds what it returns.
CALL_CLOBBERED = ("rax", "rcx", "rdx", "rsi", "rdi", "r8", "r9", "r10", "r11")
RETURNED = "rax"
# Where the first two arguments of a call are, and where all of those
# that go in registers may be.
ARGUMENTS = ("rdi", "rsi")
ARGUMENT_REGISTERS = ("rdi", "rsi", "rdx", "rcx", "r8", "r9") + tuple(
    "xmm%d" % number for number in range(8))
FRAME_BASE = "rbp"
STACK = "rsp"
# The bytes below the stack pointer that a function may use without moving
# it, by the System V ABI: a function that calls none keeps its locals there.
RED_ZONE = 128

# The width of a memory operand, from the word before PTR.
WIDTHS = {"BYTE": 1, "WORD": 2, "DWORD": 4, "FWORD": 6, "QWORD": 8, "TBYTE": 10,
          "XMMWORD": 16, "YMMWORD": 32, "ZMMWORD": 64}

# Mnemonics whose first operand, in memory, is read and then written.
READ_WRITE = {"add", "adc", "sub", "sbb", "and", "or", "xor", "inc", "dec", "neg", "not",
              "shl", "shr", "sal", "sar", "rol", "ror", "rcl", "rcr", "xchg", "xadd",
              "cmpxchg", "btc", "btr", "bts"}
# Mnemonics whose first operand is only read.
READ_ONLY = {"cmp", "test", "bt", "push", "call", "jmp", "ucomiss", "ucomisd", "comiss",
             "comisd", "fld", "fild", "fcom", "fcomp", "fadd", "fsub", "fmul", "fdiv",
             "fsubr", "fdivr", "mul", "imul", "div", "idiv", "ptest"}
# Mnemonics whose memory operands are no access at all.
NO_ACCESS = {"lea", "nop", "prefetcht0", "prefetcht1", "prefetcht2", "prefetchnta",
             "clflush", "endbr64"}
# Conditional jumps, and the flags that decide them.
CONDITIONS = {
    "o": lambda f: f["OF"], "no": lambda f: not f["OF"],
    "b": lambda f: f["CF"], "c": lambda f: f["CF"], "nae": lambda f: f["CF"],
    "ae": lambda f: not f["CF"], "nb": lambda f: not f["CF"], "nc": lambda f: not f["CF"],
    "e": lambda f: f["ZF"], "z": lambda f: f["ZF"],
    "ne": lambda f: not f["ZF"], "nz": lambda f: not f["ZF"],
    "be": lambda f: f["CF"] or f["ZF"], "na": lambda f: f["CF"] or f["ZF"],
    "a": lambda f: not (f["CF"] or f["ZF"]), "nbe": lambda f: not (f["CF"] or f["ZF"]),
    "s": lambda f: f["SF"], "ns": lambda f: not f["SF"],
    "p": lambda f: f["PF"], "pe": lambda f: f["PF"],
    "np": lambda f: not f["PF"], "po": lambda f: not f["PF"],
    "l": lambda f: f["SF"] != f["OF"], "nge": lambda f: f["SF"] != f["OF"],
    "ge": lambda f: f["SF"] == f["OF"], "nl": lambda f: f["SF"] == f["OF"],
    "le": lambda f: f["ZF"] or f["SF"] != f["OF"], "ng": lambda f: f["ZF"] or f["SF"] != f["OF"],
    "g": lambda f: not f["ZF"] and f["SF"] == f["OF"],
    "nle": lambda f: not f["ZF"] and f["SF"] == f["OF"],
}
FLAG_BITS = {"CF": 0, "PF": 2, "ZF": 6, "SF": 7, "OF": 11}

# The instructions that undo a frame before its ret: from the first of them
# on, the stack pointer moves back over the frame's locals.
EPILOGUE = re.compile(r"(leave|pop|add\s+rsp,|lea\s+rsp,|mov\s+rsp,)")

_MEMORY = re.compile(r"(?:(?P<width>[A-Z]+) PTR )?(?:(?P<segment>[a-z]s):)?\[(?P<inside>[^\]]*)\]")
_SEGMENT_ONLY = re.compile(r"(?:[A-Z]+ PTR )?[fg]s:0x[0-9a-f]+")
_TARGET = re.compile(r"^(0x[0-9a-f]+)(?: <([^>]*)>)?$")
_COMMENT = re.compile(r"\s+#\s*(0x[0-9a-f]+)(?: <([^>]*)>)?\s*$")


class Memory:
    """A memory operand: [base + index * scale + displacement], of width
    bytes; or rip-relative, whose address gdb writes after the instruction."""

    def __init__(self, width, base, index, scale, displacement, absolute=None, segment=None):
        self.width = width
        self.base = base
        self.index = index
        self.scale = scale
        self.displacement = displacement
        self.absolute = absolute
        self.segment = segment

    def registers(self):
        return [name for name in (self.base, self.index) if name and name != "rip"]

    def address(self, registers):
        """The address, from registers(name) -> the 64-bit value."""
        if self.absolute is not None:
            return self.absolute
        address = self.displacement
        if self.base:
            address += registers(self.base)
        if self.index:
            address += registers(self.index) * self.scale
        return address & (2 ** 64 - 1)

    def __repr__(self):
        return "Memory(%r, %r, %r, %r, %r, %r)" % (self.width, self.base, self.index, self.scale,
                                                 self.displacement, self.absolute)


class Instruction:
    """One instruction as gdb prints it, taken apart: its mnemonic, its
    operands as written, and each memory operand with whether it is read,
    written or both."""

    def __init__(self, address, length, text):
        self.address = address
        self.length = length
        self.text = text
        comment = _COMMENT.search(text)
        self.comment_address = int(comment.group(1), 16) if comment else None
        self.comment_symbol = comment.group(2) if comment else None
        body = text[:comment.start()] if comment else text
        words = body.split(None, 1)
        prefixes = []
        while words and words[0] in ("rep", "repz", "repe", "repnz", "repne", "lock", "notrack",
                                     "bnd", "data16", "addr32"):
            prefixes.append(words[0])
            words = words[1].split(None, 1) if len(words) > 1 else []
        self.prefixes = prefixes
        self.mnemonic = words[0] if words else ""
        self.operands = split_operands(words[1]) if len(words) > 1 else []
        self.accesses = []            # (Memory, "read" | "write" | "read-write")
        if self.mnemonic in NO_ACCESS or self.mnemonic.startswith("nop"):
            return
        for position, operand in enumerate(self.operands):
            memory = parse_memory(operand, self.next_address, self.comment_address)
            if memory is None or memory.segment in ("fs", "gs"):
                continue
            self.accesses.append((memory, self.kind_of(position)))

    @property
    def next_address(self):
        return self.address + self.length

    def kind_of(self, position):
        name = self.mnemonic
        if self.is_string():
            # stos and movs write es:[rdi]; movs, lods, cmps and scas read
            # ds:[rsi] or es:[rdi] as their operands say.
            if name.startswith(("stos", "movs")) and position == 0:
                return "write"
            return "read"
        if position > 0:
            return "read"
        if name in READ_ONLY or name.startswith(("j", "cmov", "fcom", "fucom")):
            return "read"
        if name in READ_WRITE:
            return "read-write"
        return "write"

    def is_string(self):
        """A string instruction, stos or movs: gdb writes its operands with
        their segments, es:[rdi] and ds:[rsi], where the SSE movsd has none."""
        return bool(re.match(r"^(stos|movs|lods|cmps|scas)[bwdq]?$", self.mnemonic)) and \
            any("s:[" in operand for operand in self.operands)

    def is_call(self):
        return self.mnemonic == "call"

    def is_return(self):
        return self.mnemonic in ("ret", "retq")

    def is_jump(self):
        return self.mnemonic.startswith("j")

    def condition(self):
        """The condition of a conditional jump, jle -> "le", or None."""
        if self.mnemonic.startswith("j") and self.mnemonic != "jmp" and \
                self.mnemonic[1:] in CONDITIONS:
            return self.mnemonic[1:]
        return None

    def direct_target(self):
        """The address a direct call or jump goes to, and the symbol gdb
        names there: call 0x1139 <_Z6twentyPi> -> (0x1139, "_Z6twentyPi")."""
        if not self.operands:
            return None, None
        match = _TARGET.match(self.operands[0])
        if not match:
            return None, None
        return int(match.group(1), 16), match.group(2)

    def indirect_operand(self):
        """The register or memory a call or jump through a pointer takes its
        target from: call rax, call QWORD PTR [rbp-0x8]."""
        if not self.operands or _TARGET.match(self.operands[0]):
            return None
        operand = self.operands[0]
        if operand in FULL:
            return FULL[operand]
        return parse_memory(operand, self.next_address, self.comment_address)

    def register_written(self):
        """The general register the instruction writes as its destination,
        by its 64-bit name, and whether the write replaces all of it, as a
        64-bit or 32-bit name's does: (name, whole), or (None, False) where
        it writes none, as cmp does."""
        # imul of two or three operands writes its first, a register; of
        # one, rdx:rax, as mul does.
        multiplies = self.mnemonic == "imul" and len(self.operands) > 1
        if not self.operands or (self.mnemonic in READ_ONLY and not multiplies) or \
                self.is_jump() or self.mnemonic.startswith(("cmp", "test", "ucomis", "comis")):
            return None, False
        first = self.operands[0]
        if first not in FULL:
            return None, False
        return FULL[first], SIZES[first] >= 4

    def registers_read(self, addresses=True):
        """The general registers the instruction reads, by 64-bit name: its
        source operands and those in its memory operands (without
        addresses, not those: a value loaded from memory is made of the
        memory's bytes, not of its address), and its first operand where it
        reads it too."""
        found = []
        for position, operand in enumerate(self.operands):
            if "[" in operand:
                memory = parse_memory(operand, self.next_address, self.comment_address)
                if memory is not None and (addresses or self.mnemonic == "lea"):
                    found.extend(memory.registers())
                continue
            if operand in FULL and (position > 0 or self.reads_destination()):
                found.append(FULL[operand])
        return found

    def reads_destination(self):
        if self.mnemonic == "imul":
            # imul eax, edx multiplies eax; imul eax, edx, 3 only writes it.
            return len(self.operands) < 3
        return self.mnemonic in READ_WRITE or self.mnemonic in READ_ONLY or \
            self.mnemonic.startswith(("cmp", "test", "cmov"))


def split_operands(text):
    """The operands of an instruction, split at the commas outside brackets."""
    operands, depth, current = [], 0, ""
    for char in text:
        if char == "[":
            depth += 1
        elif char == "]":
            depth -= 1
        if char == "," and depth == 0:
            operands.append(current.strip())
            current = ""
        else:
            current += char
    if current.strip():
        operands.append(current.strip())
    return operands


def parse_memory(operand, next_address, comment_address):
    """The Memory an operand names, or None if it names none."""
    if _SEGMENT_ONLY.fullmatch(operand):
        return Memory(WIDTHS.get(operand.split(" ")[0], 8), None, None, 1, 0, segment="fs")
    match = _MEMORY.search(operand)
    if not match:
        return None
    width = WIDTHS.get(match.group("width") or "", 0)
    base = index = None
    scale = 1
    displacement = 0
    inside = match.group("inside").replace(" ", "")
    for sign, term in re.findall(r"([+-]?)([^+-]+)", inside):
        negative = sign == "-"
        if "*" in term:
            register, factor = term.split("*")
            index, scale = FULL.get(register, register), int(factor, 0)
        elif term == "rip":
            base = "rip"
        elif term in FULL:
            if base is None:
                base = FULL[term]
            else:
                index = FULL[term]
        else:
            value = int(term, 0)
            displacement += -value if negative else value
    absolute = None
    if base == "rip":
        absolute = comment_address if comment_address is not None else \
            (next_address + displacement) & (2 ** 64 - 1)
    return Memory(width, base, index, scale, displacement, absolute, match.group("segment"))


def taken(condition, eflags):
    """Whether a conditional jump with the condition is taken, given the
    value of eflags."""
    flags = {name: bool(eflags >> bit & 1) for name, bit in FLAG_BITS.items()}
    return bool(CONDITIONS[condition](flags))
