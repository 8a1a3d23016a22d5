# SPDX-FileCopyrightText: 2026 The pointers authors
# SPDX-License-Identifier: CC0-1.0

"""The access trace: every load and store the program's own instructions
make, and where each address came from.

The run steps the program's own code one instruction at a time and hands
each one to a Tracer before it runs, with a way to read the registers. The
Tracer works out the address and width of each memory operand, and keeps,
for each general register, what its value was made from:

- origin: the object or block a pointer value was made from, as the
  capture can tell it: ("address", A, n) for an address the program's code
  worked out from the frame or the program's own address (lea of a local or
  a global: &x), ("block", N, 0) for what allocation N returned,
  ("returned", A, n) for a pointer a library call returned, ("loaded", A, n)
  for one read from memory no traced store wrote. n tells apart the origins
  made at one address: model.py finds the object each is of once, where it
  first sees it. An access's own origin, that of its base register, is
  ("address", A, 0) where the base is the frame's or the program's own: A
  is the address itself, or for [rbp+rax*4-0x18] the base plus the
  displacement, where the array the index walks starts; and the same for
  a register the frame's base was added to, as g++ makes m[i][0] of
  rax = i * 12, add rax, rbp, sub rax, 0x50, [rax]: A is the base plus the
  constants added after it and the displacement. Arithmetic on a pointer
  keeps its origin; a copy keeps it; a pointer stored and read back keeps
  it, through the slots, the places in memory traced stores wrote a
  pointer to.
- via: the access that read the pointer from memory, so that the access
  made through it names it: **pp = 6 reads pp, reads p through pp, and
  writes x through p.
- taint: the accesses whose values the register's value was made from, so
  that a branch or an address decided by a value that was not set is seen.

Each access is a dict of plain data for model.py: its number in the trace,
pc, address, size, kind ("read", "write" or "read-write"), via (the number
of the access the pointer came from, or None), origin (as above, or None),
taint and, for a write, what the stored value was made from ("sources", or
None where it came from what no trace saw, as a call's result). Decisions,
the conditional jumps and moves, are kept as well, with the taint of the
flags that decided them. Nothing here needs gdb."""

from . import x86

# Pointers are this wide, and the slots keep only stores of this width.
POINTER = 8


class Value:
    """What the trace knows of a register's value."""

    __slots__ = ("origin", "via", "taint", "copy", "frame")

    def __init__(self, origin=None, via=None, taint=frozenset(), copy=None, frame=None):
        self.origin = origin
        self.via = via
        self.taint = taint
        # For an SSE register loaded from memory: (address, width) it holds
        # a copy of, so that a copy of a struct through it keeps its slots.
        self.copy = copy
        # For an index the frame's base was added to: (rbp or rsp, the
        # constants added since), where the array it walks starts.
        self.frame = frame


UNKNOWN = Value()


class Tracer:
    """Follows one run's instructions, one at a time."""

    def __init__(self):
        self.registers = {}      # 64-bit name, or xmm name -> Value
        self.slots = {}          # address -> (value, origin): pointers traced stores wrote
        self.flags = frozenset()
        self.events = []         # what the current step did, in order
        self.count = 0           # accesses in the whole run, to number them
        self.pending = None      # (register, address) of a pointer just loaded
        self.made = 0            # origins made, to tell one from another
        self.read = None

    # The steps between two stops.

    def start_step(self):
        """Begins a new step: what the last one did is taken."""
        events, self.events = self.events, []
        return events

    def value(self, name):
        return self.registers.get(name, UNKNOWN)

    def set(self, name, value):
        if value is UNKNOWN:
            self.registers.pop(name, None)
        else:
            self.registers[name] = value

    def origin(self, kind, address):
        """A new origin: each is told from every other made at the same
        address, as &x in a loop whose body declares x anew each pass."""
        self.made += 1
        return (kind, address, self.made)

    def origin_of_slot(self, address, value):
        """The origin of a pointer read from address, whose value is value:
        what a traced store left there, or else the value read, as a pointer
        made where no trace saw it."""
        slot = self.slots.get(address)
        if slot is not None and slot[0] == value:
            return slot[1]
        if not value:
            return None
        origin = self.origin("loaded", value)
        self.slots[address] = (value, origin)
        return origin

    # One instruction.

    def before(self, instruction, read):
        """Notes what the instruction about to run will do; read(name) gives a
        register's value now, as an unsigned 64-bit number."""
        self.read = read
        self.check_pending(read)
        accesses = []
        for memory, kind in instruction.accesses:
            accesses.append(self.access(instruction, memory, kind, read))
        self.effects(instruction, accesses, read)

    def check_pending(self, read):
        """After a load of a pointer: its origin, now that its value is known."""
        if self.pending is None:
            return
        register, address = self.pending
        self.pending = None
        value = self.registers.get(register)
        if value is not None:
            loaded = read(register)
            value.origin = self.origin_of_slot(address, loaded)

    def access(self, instruction, memory, kind, read):
        registers = lambda name: read(name)
        address = memory.address(registers)
        size = memory.width or POINTER
        if instruction.is_string() and instruction.prefixes:
            size *= read("rcx")
        base = memory.base
        origin, via = None, None
        taint = set()
        if base in (x86.FRAME_BASE, x86.STACK):
            origin = ("address", (read(base) + memory.displacement) & (2 ** 64 - 1), 0)
        elif base == "rip":
            origin = ("address", memory.absolute, 0)
        elif base is not None:
            held = self.pointer_in(memory)
            origin, via = held.origin, held.via
            if held.frame is not None:
                frame, constant = held.frame
                origin = ("address", (read(frame) + constant + memory.displacement) &
                          (2 ** 64 - 1), 0)
            taint |= self.value(base).taint
        if memory.index:
            taint |= self.value(memory.index).taint
        self.count += 1
        event = {"event": "access", "number": self.count, "pc": instruction.address,
                 "address": address, "size": size, "kind": kind, "via": via, "origin": origin,
                 "taint": sorted(taint), "sources": None}
        if kind != "read":
            event["sources"] = self.stored_sources(instruction, self.count)
        self.events.append(event)
        return event

    def stored_sources(self, instruction, own):
        """What a store's value was made from: the accesses its source
        register's value came from (none for a constant), and for one that
        reads what it writes, as add [mem], 1 does, that access itself; or
        None where that is not known."""
        if instruction.mnemonic in x86.READ_WRITE:
            if len(instruction.operands) < 2:
                return [own]
            rest = self.source_taint(instruction.operands[1])
            return None if rest is None else sorted(set(rest) | {own})
        if len(instruction.operands) < 2:
            return None
        return self.source_taint(instruction.operands[1])

    def source_taint(self, source):
        """The accesses an operand's value was made from, [] for a constant,
        or None where that is not known."""
        if source in x86.FULL:
            held = self.registers.get(x86.FULL[source])
            return sorted(held.taint) if held is not None else None
        if source.startswith("xmm"):
            held = self.registers.get(source)
            return sorted(held.taint) if held is not None else None
        if source.startswith(("0x", "-0x")) or source.isdigit():
            return []
        return None

    def effects(self, instruction, accesses, read):
        """What the instruction does to the registers, the flags and the
        slots."""
        name = instruction.mnemonic
        loads = [event for event in accesses if event["kind"] != "write"]
        load_taint = frozenset(event["number"] for event in loads)
        for event in accesses:
            if event["kind"] != "read":
                self.store(instruction, event, read)
        # A conditional jump or move decides with a value; a set makes one,
        # which decides nothing until it is used.
        if name.startswith("cmov") or instruction.condition():
            self.decision(instruction, read)
        if name in ("cmp", "test") or name.startswith(("ucomis", "comis")):
            self.flags = frozenset(self.read_taint(instruction)) | load_taint
            return
        if instruction.is_call() or instruction.is_return() or instruction.is_jump():
            return
        if instruction.is_string():
            for register in ("rdi", "rsi", "rcx"):
                self.set(register, UNKNOWN)
            return
        if name in ("cdqe", "cltq"):
            self.set("rax", Value(taint=self.value("rax").taint))
            return
        if name in ("cdq", "cqo"):
            self.set("rdx", Value(taint=self.value("rax").taint))
            return
        if name in ("mul", "div", "idiv") or (name == "imul" and len(instruction.operands) == 1):
            taint = self.value("rax").taint | frozenset(self.read_taint(instruction)) | load_taint
            self.set("rax", Value(taint=taint))
            self.set("rdx", Value(taint=taint))
            self.flags = taint
            return
        if not instruction.operands:
            return
        first = instruction.operands[0]
        if first.startswith("xmm"):
            self.set_vector(instruction, first, loads, load_taint)
            return
        register, whole = instruction.register_written()
        if register is None:
            if name not in ("push", "pop") and accesses:
                self.flags = load_taint | frozenset(self.read_taint(instruction))
            return
        self.set(register, self.written(instruction, register, whole, loads, load_taint))
        if name not in ("mov", "lea", "movabs", "movzx", "movsx", "movsxd", "pop") and \
                not name.startswith(("cvt", "movq", "movd")):
            self.flags = self.value(register).taint

    def written(self, instruction, register, whole, loads, load_taint):
        """The Value a register holds once the instruction has written it."""
        name = instruction.mnemonic
        operands = instruction.operands
        source = operands[1] if len(operands) > 1 else None
        if name == "xor" and source == operands[0]:
            return Value()          # zero: a constant, known
        if not whole:
            # An 8- or 16-bit write leaves the rest as it was: no pointer now.
            return Value(taint=self.value(register).taint | load_taint |
                         frozenset(self.read_taint(instruction)))
        if name == "lea":
            memory = x86.parse_memory(source, instruction.next_address,
                                      instruction.comment_address)
            return self.address_value(memory)
        if name == "mov" and loads and x86.SIZES.get(operands[0]) == POINTER:
            load = loads[0]
            self.pending = (register, load["address"])
            return Value(origin=None, via=load["number"], taint=frozenset([load["number"]]))
        if name in ("mov", "movabs") and source in x86.FULL:
            held = self.value(x86.FULL[source])
            if x86.SIZES[operands[0]] == POINTER and x86.SIZES.get(source) == POINTER:
                return Value(held.origin, held.via, held.taint, frame=held.frame)
            return Value(taint=held.taint)
        if name in ("mov", "movabs") and not loads:
            return Value()          # a constant, known to be made of nothing
        if name == "movq" and source and source.startswith("xmm"):
            return Value(taint=self.value(source).taint)
        if name in ("add", "sub") and x86.SIZES.get(operands[0]) == POINTER:
            # Pointer arithmetic keeps the pointer's origin, whichever
            # operand held it.
            mine = self.value(register)
            other = self.value(x86.FULL[source]) if source in x86.FULL else UNKNOWN
            taint = mine.taint | other.taint | load_taint
            frame = self.frame_after(name, source, mine, other)
            if frame is not None:
                return Value(taint=taint, frame=frame)
            if mine.origin is None and other.origin is not None and name == "add":
                return Value(other.origin, other.via, taint)
            return Value(mine.origin, mine.via, taint)
        return Value(taint=self.value(register).taint | load_taint |
                     frozenset(self.read_taint(instruction))
                     if instruction.reads_destination() else
                     load_taint | frozenset(self.read_taint(instruction)))

    def frame_after(self, name, source, mine, other):
        """Where an index the frame's base is added to starts, once the
        add or sub has run: the base added to an index, a constant added or
        taken away after it, another index added; None for anything else."""
        plain = lambda value: value.origin is None and value.via is None and value.frame is None
        if name == "add" and x86.FULL.get(source) in (x86.FRAME_BASE, x86.STACK) and \
                x86.SIZES.get(source) == POINTER and plain(mine):
            return (x86.FULL[source], 0)
        if name == "add" and other.frame is not None and plain(mine):
            return other.frame
        if mine.frame is None:
            return None
        if source.lstrip("-").startswith("0x") or source.lstrip("-").isdigit():
            step = int(source, 0)
            return (mine.frame[0], mine.frame[1] + (step if name == "add" else -step))
        if name == "add" and source in x86.FULL and plain(other):
            return mine.frame
        return None

    def address_value(self, memory):
        """What lea makes of a memory operand: an address, its origin that of
        its base register, or the object at the frame's or the program's own
        address for rbp, rsp and rip."""
        if memory is None:
            return UNKNOWN
        taint = frozenset()
        if memory.index:
            taint |= self.value(memory.index).taint
        if memory.base in (x86.FRAME_BASE, x86.STACK):
            address = (self.read(memory.base) + memory.displacement) & (2 ** 64 - 1)
            return Value(self.origin("address", address), None, taint)
        if memory.base == "rip":
            return Value(self.origin("address", memory.absolute), None, taint)
        if memory.base is None:
            return Value(taint=taint)
        held = self.pointer_in(memory)
        frame = (held.frame[0], held.frame[1] + memory.displacement) if held.frame else None
        return Value(held.origin, held.via, self.value(memory.base).taint | taint, frame=frame)

    def pointer_in(self, memory):
        """The register of a memory operand whose value is the pointer: its
        base, or the index where only the index holds one, as g++ adds a
        pointer read into rax to an offset in rdx with [rdx+rax*1]."""
        held = self.value(memory.base)
        if held.origin is None and held.via is None and held.frame is None and memory.index and \
                memory.scale == 1:
            index = self.value(memory.index)
            if index.origin is not None or index.via is not None or index.frame is not None:
                return index
        return held

    def read_taint(self, instruction):
        """The accesses the values the instruction reads were made from: its
        registers', not the registers of the addresses it loads from."""
        taint = set()
        for register in instruction.registers_read(addresses=False):
            taint |= self.value(register).taint
        for position, operand in enumerate(instruction.operands):
            # An SSE register read: a source, or the first operand of a
            # comparison, as comiss xmm0, DWORD PTR [rbp-0x8] reads xmm0.
            if operand.startswith("xmm") and (position > 0 or instruction.reads_destination()):
                taint |= self.value(operand).taint
        return taint

    def set_vector(self, instruction, register, loads, load_taint):
        source = instruction.operands[1] if len(instruction.operands) > 1 else None
        if loads and len(loads) == 1 and instruction.mnemonic.startswith("mov"):
            load = loads[0]
            self.set(register, Value(taint=load_taint, copy=(load["address"], load["size"])))
        elif source is not None and source.startswith("xmm") and \
                instruction.mnemonic.startswith("mov"):
            held = self.value(source)
            self.set(register, Value(taint=held.taint, copy=held.copy))
        elif source is not None and source in x86.FULL:
            self.set(register, Value(taint=self.value(x86.FULL[source]).taint))
        else:
            self.set(register, Value(taint=self.value(register).taint | load_taint |
                                     frozenset(self.read_taint(instruction))))
        if instruction.mnemonic.startswith(("ucomis", "comis")):
            self.flags = self.value(register).taint | load_taint

    def store(self, instruction, event, read):
        """A write: the slots it covers are what it stored."""
        start, end = event["address"], event["address"] + event["size"]
        kept = {}
        for address in [address for address in self.slots
                        if start - POINTER < address < end]:
            kept[address] = self.slots.pop(address)
        operands = instruction.operands
        if instruction.is_string() and instruction.mnemonic.startswith("movs"):
            source = read("rsi")
            for address, slot in list(self.slots.items()):
                if source <= address < source + event["size"]:
                    self.slots[address - source + start] = slot
            return
        if len(operands) < 2:
            return
        source = operands[1]
        if instruction.mnemonic in ("add", "sub") and event["size"] == POINTER and \
                start in kept:
            # Arithmetic on a pointer in memory, p++ at -O0: the same
            # origin, at the address the sum makes.
            value, origin = kept[start]
            if source in x86.FULL:
                step = read(x86.FULL[source])
            elif source.lstrip("-").startswith("0x") or source.lstrip("-").isdigit():
                step = int(source, 0)
            else:
                return
            step = step if instruction.mnemonic == "add" else -step
            self.slots[start] = ((value + step) & (2 ** 64 - 1), origin)
            return
        if event["size"] == POINTER and source in x86.FULL and x86.SIZES[source] == POINTER:
            held = self.value(x86.FULL[source])
            self.slots[start] = (read(x86.FULL[source]), held.origin)
        elif event["size"] == POINTER and (source.startswith("0x") or source.isdigit()):
            self.slots[start] = (int(source, 0), None)
        elif source.startswith("xmm"):
            copy = self.value(source).copy
            if copy is not None:
                for address, slot in list(self.slots.items()):
                    if copy[0] <= address < copy[0] + copy[1]:
                        self.slots[address - copy[0] + start] = slot

    def decision(self, instruction, read):
        condition = instruction.condition()
        taken = x86.taken(condition, read("eflags")) if condition else None
        self.events.append({"event": "decision", "pc": instruction.address,
                            "mnemonic": instruction.mnemonic, "taken": taken,
                            "taint": sorted(self.flags)})

    # What the stepping saw besides the instructions.

    def returned_from_library(self, value, block=None):
        """After a call into code the trace does not follow: the registers it
        may have changed are unknown, and what it returned came from it."""
        for register in x86.CALL_CLOBBERED:
            self.set(register, UNKNOWN)
        for number in range(16):
            self.registers.pop("xmm%d" % number, None)
        self.flags = frozenset()
        if block is not None:
            self.set(x86.RETURNED, Value(("block", block, 0)))
        elif value:
            self.set(x86.RETURNED, Value(self.origin("returned", value)))

    def handing(self, function):
        """Before a call into code the trace does not follow: what the
        argument registers hold was made from these accesses, which the
        call may use as it likes."""
        taint = set()
        for register in x86.ARGUMENT_REGISTERS:
            taint |= self.value(register).taint
        if taint:
            self.events.append({"event": "passed", "function": function,
                                "taint": sorted(taint)})

    def note(self, event):
        """Something the run saw happen between two instructions: an
        allocation, a free, a call or a return."""
        self.events.append(event)
