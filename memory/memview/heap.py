# SPDX-FileCopyrightText: 2026 The pointers authors
# SPDX-License-Identifier: CC0-1.0

"""The heap, as the program's code allocates it: each block that a call
from the program's own functions, or from the library templates compiled
into it (make_unique's new, a vector's), gets from new, new[], malloc,
calloc, realloc or aligned_alloc, numbered in the order it was allocated,
and freed when free gets it, whoever calls free: delete's and realloc's
blocks end there too.

Each block keeps its number for good, so that a block allocated where a
freed one was is another block."""

import re

import gdb

from . import x86
from .objects import flipped

# Allocation functions, by their names at a call, and what each is called in
# a record.
ALLOCATORS = {
    "malloc": "malloc", "calloc": "calloc", "realloc": "realloc",
    "aligned_alloc": "aligned_alloc",
    "_Znwm": "new", "_ZnwmRKSt9nothrow_t": "new", "_ZnwmSt11align_val_t": "new",
    "_ZnwmSt11align_val_tRKSt9nothrow_t": "new",
    "_Znam": "new[]", "_ZnamRKSt9nothrow_t": "new[]", "_ZnamSt11align_val_t": "new[]",
    "_ZnamSt11align_val_tRKSt9nothrow_t": "new[]",
    "operator new(unsigned long)": "new", "operator new[](unsigned long)": "new[]",
}
# The function every block of the C library's heap ends in, delete's and
# realloc's as free's, whoever calls it.
FREE = "free"
# How deep the templates a call goes into are searched for allocations.
TEMPLATE_DEPTH = 8


def allocator(instruction):
    """What an instruction calls, if it is an allocation function."""
    if not instruction.is_call():
        return None
    _, symbol = instruction.direct_target()
    name = re.sub(r"(@plt|\+.*)$", "", symbol or "")
    return ALLOCATORS.get(name)


class Block:
    def __init__(self, number, address, size, how, line, function):
        self.number = number
        self.address = address
        self.size = size
        self.how = how
        self.line = line
        self.function = function
        self.freed = None         # the line it was freed on, once it is
        self.reported = False     # whether a snapshot has shown it freed
        self.element = None       # (gdb.Type, count) it was last read as


class Heap:
    """One run's blocks, and the breakpoints that see them come and go."""

    def __init__(self, run):
        self.run = run
        self.blocks = {}          # number -> Block
        self.next_number = 1
        self.pending = []
        self.scanned = set()

    def live_at(self, address):
        """The block not yet freed that starts at address."""
        for block in self.blocks.values():
            if block.address == address and block.freed is None:
                return block
        return None

    def containing(self, address):
        """The block not yet freed that holds address."""
        for block in self.blocks.values():
            if block.freed is None and block.address <= address < block.address + block.size:
                return block
        return None

    def calling(self, frame):
        """A call to an allocation function, about to be made in frame: its
        arguments, kept until it returns."""
        self.pending.append((int(frame.read_register(x86.ARGUMENTS[0])),
                             int(frame.read_register(x86.ARGUMENTS[1]))))

    def allocated(self, how, address, first, second, line, function):
        if not address:
            return None
        size = {"calloc": first * second, "realloc": second,
                "aligned_alloc": second}.get(how, first)
        old = None
        if how == "realloc" and first:
            old = self.live_at(first)
            if old is not None:
                old.freed = line
        block = Block(self.next_number, address, size, how, line, function)
        self.next_number += 1
        self.blocks[block.number] = block
        if self.run.flips and how != "calloc":
            start = address
            if old is not None and old.address == address:
                start = address + min(size, old.size)
            elif old is not None:
                start = address + min(size, old.size)
            inferior = gdb.selected_inferior()
            if address + size > start:
                data = bytes(inferior.read_memory(start, address + size - start))
                inferior.write_memory(start, flipped(data))
        self.run.tracer_note({"event": "allocated", "block": block.number, "how": how,
                              "address": address, "size": size})
        return block

    def freeing(self, address):
        block = self.live_at(address)
        if block is None:
            return
        line = None
        for frame, _ in self.run.program.own_frames():
            line = frame.find_sal().line
            break
        block.freed = line or 0
        self.run.tracer_note({"event": "freed", "block": block.number, "line": block.freed})

    def scan(self, function):
        """Breakpoints on the allocation calls of one of the program's own
        functions, once."""
        self.scan_code(function.start, function.instructions, function.name)

    def scan_template(self, address, depth=0):
        """Breakpoints on the allocation calls of a library template compiled
        into the program, that a call of the program's own goes into, and in
        those it calls in turn: the code with a line table but not of the
        program's own files. The runs that follow the lead scan each one the
        lead scanned, at their own addresses."""
        if depth == 0 and self.run.kind == "lead":
            self.run.session.templates.append(address)
        if address in self.scanned or depth > TEMPLATE_DEPTH:
            return
        block = gdb.block_for_pc(address)
        while block is not None and block.function is None:
            block = block.superblock
        if block is None or block.function.symtab is None or block.start != address:
            self.scanned.add(address)
            return
        architecture = gdb.selected_frame().architecture()
        instructions = [x86.Instruction(item["addr"], item["length"], item["asm"])
                        for item in architecture.disassemble(block.start, block.end - 1)]
        self.scan_code(block.start, instructions, None)
        for instruction in instructions:
            target, _ = instruction.direct_target()
            if instruction.is_call() and target is not None and allocator(instruction) is None:
                self.scan_template(target, depth + 1)

    def scan_code(self, start, instructions, name):
        """Breakpoints on the calls to allocation functions in the
        instructions, and on the instruction after each: one of each for
        every run at those addresses, which stop() finds by its inferior."""
        if start in self.scanned:
            return
        self.scanned.add(start)
        points = self.run.session.points
        # A breakpoint at an address is one program space's, and each run
        # has one of its own.
        space = self.run.number
        # A run goes on from a breakpoint at the pc it stands at without
        # hitting it: a call there, as where a function's first statement
        # starts with one, is seen now.
        here = gdb.newest_frame().pc()
        for at, instruction in enumerate(instructions):
            how = allocator(instruction)
            if how is None or at + 1 >= len(instructions):
                continue
            after = instructions[at + 1].address
            if (space, instruction.address) not in points:
                points[(space, instruction.address)] = AllocationCall(self.run.session,
                                                                      instruction.address)
                points[(space, after)] = AllocationReturn(self.run.session, after, how, name)
                if instruction.address == here:
                    self.calling(gdb.newest_frame())


def watch_frees(session):
    """The breakpoint on free, once for the session and every run in it: the
    first run to allocate a block the view keeps sets it, before the block
    can be freed."""
    if FREE not in session.points:
        session.points[FREE] = FreeCall(session)


class AllocationCall(gdb.Breakpoint):
    """A call to an allocation function: keeps its arguments until the call
    returns, for the run of the inferior it stopped."""

    def __init__(self, session, pc):
        super().__init__("*0x%x" % pc, internal=True)
        self.session = session

    def stop(self):
        heap = self.session.heap_of(gdb.selected_inferior().num)
        if heap is not None:
            heap.calling(gdb.selected_frame())
        return False


class AllocationReturn(gdb.Breakpoint):
    """The instruction after such a call: the block it returned, made on the
    line of the program's own frame that made the call."""

    def __init__(self, session, pc, how, function):
        super().__init__("*0x%x" % pc, internal=True)
        self.session = session
        self.how = how
        self.function = function

    def stop(self):
        heap = self.session.heap_of(gdb.selected_inferior().num)
        if heap is not None and heap.pending:
            first, second = heap.pending.pop()
            address = int(gdb.selected_frame().read_register(x86.RETURNED)) & (2 ** 64 - 1)
            line, function = None, self.function
            for frame, own in heap.run.program.own_frames():
                line, function = frame.find_sal().line, own.name
                break
            heap.allocated(self.how, address, first, second, line, function)
        return False


class FreeCall(gdb.Breakpoint):
    """free, which new's blocks reach through delete too: a block of the
    program's is freed, whoever frees it."""

    def __init__(self, session):
        super().__init__(FREE, internal=True)
        self.session = session

    def stop(self):
        heap = self.session.heap_of(gdb.selected_inferior().num)
        if heap is not None:
            heap.freeing(int(gdb.selected_frame().read_register(x86.ARGUMENTS[0])))
        return False
