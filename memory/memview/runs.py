# SPDX-FileCopyrightText: 2026 The pointers authors
# SPDX-License-Identifier: CC0-1.0

"""One run of the program in an inferior of gdb's, and what it has in
memory at a stop, read as a snapshot: plain data for model.py.

A run is one of three kinds. The lead is the run the view shows: it is
stepped one instruction at a time and its accesses traced (stepping.py).
The copy runs beside it, at the same addresses, each local flipped, each
byte to its complement, where it first has a place, and each block new or
malloc returns as it is allocated; a byte the same in both at a stop was
written by the program. The memcheck run is the program under valgrind,
asked which bytes are defined. The copy and the memcheck run follow the
lead from stop to stop.

A snapshot holds every frame of a function of the program's own source,
innermost first, with its parameters and locals; the heap blocks the
program's code allocated, and those a library object of it owns; its
globals and static locals; the string literals its pointers reach; and for
the lead, what the step to it did (the trace)."""

import codecs
import os

import gdb

from . import Refused
from .heap import Heap
from .names import shown_path
from .objects import LARGEST_OBJECT, Reader, chunks_of, flipped, literal
from .program import DEBUG_BUILD, frame_key
from .trace import Tracer

LEAD, COPY, MEMCHECK = "lead", "copy", "memcheck"
# Of a deeper stack than these together, only the innermost INNER_FRAMES
# frames and the outermost OUTER_FRAMES are read, so that deep recursion
# costs what a shallow call does.
INNER_FRAMES = 4
OUTER_FRAMES = 1


class Run:
    """One inferior, stepped from the start of main to its end."""

    def __init__(self, session, number, kind):
        self.session = session
        self.program = session.program
        self.number = number
        self.kind = kind
        self.heap = Heap(self)
        self.tracer = Tracer() if kind == LEAD else None
        self.literals = {}
        self.frames_seen = set()
        self.flipped = set()
        self.breakpoints = []
        self.end = None
        self.written = 0
        self.decoder = codecs.getincrementaldecoder("utf-8")(errors="surrogateescape")
        self.output = None
        self.waiting_hint = False
        self.thread = None
        # What the step to this stop did beside memory: a function's
        # return and its value, an exception caught, signals handed on.
        self.returned = None
        self.threw = False
        self.signals = []

    @property
    def flips(self):
        return self.kind == COPY

    @property
    def reads_values(self):
        """Whether a library object's value is worth asking its printer for:
        the copy's values are the flipped bytes, which no record shows."""
        return self.kind != COPY

    def tracer_note(self, event):
        if self.tracer is not None:
            self.tracer.note(event)

    def origin_of(self, address, value):
        """What the trace knows of where the pointer at address, holding
        value, came from."""
        if self.tracer is None or not value:
            return None
        return self.tracer.origin_of_slot(address, value)

    def select(self):
        """Makes this run's inferior gdb's: through its thread, which is
        cheaper than gdb's own command for it."""
        if gdb.selected_inferior().num == self.number:
            return
        thread = self.thread
        if thread is None or not thread.is_valid():
            self.session.quietly("inferior %d" % self.number)
            threads = gdb.selected_inferior().threads()
            self.thread = threads[0] if threads else None
        else:
            thread.switch()

    def position(self):
        """Where the run is: the keys of its own frames, innermost first,
        and the pc."""
        self.select()
        keys = tuple(frame_key(frame) for frame, _ in self.program.own_frames())
        return keys, gdb.newest_frame().pc()

    def wrote(self):
        """What the program wrote to standard output since last asked."""
        if self.output is None or not os.path.exists(self.output):
            return ""
        with open(self.output, "rb") as output:
            output.seek(self.written)
            data = output.read()
        self.written += len(data)
        # A character split between two reads is kept whole.
        return self.decoder.decode(data)

    # Reading a stop.

    def snapshot(self):
        """What this run has in memory now, as model.py reads it."""
        self.select()
        reader = Reader(self.program, self)
        self.literals = {}
        frames = []
        statics = {}
        own = list(self.program.own_frames())
        for depth, (frame, function) in enumerate(own):
            if INNER_FRAMES <= depth < len(own) - OUTER_FRAMES:
                # A deep stack is read in part: the innermost frames and the
                # outermost; of those between, only which call each is.
                frames.append({"function": function.name, "key": frame_key(frame),
                               "left_out": True, "objects": [], "names": [], "live": [],
                               "line": frame.find_sal().line, "call_line": None,
                               "file": os.path.basename(function.file), "entry": None,
                               "blocks": [], "first": False, "at_end": False,
                               "pc": frame.pc()})
                continue
            frames.append(self.read_frame(reader, frame, function, statics))
        for function, symbol in self.program.statics():
            if function is None:
                key, extra = "static:" + symbol.name, {}
            else:
                key, extra = "static:%s:%s" % (function, symbol.name), {"function": function}
            if key not in statics:
                statics[key] = reader.object(symbol.value(), symbol.name, id=key,
                                             line=symbol.line, **extra)
        # An array with a gap is read again where a pointer holds the address
        # of an element left out, so that the element is shown.
        for frame in frames:
            frame["objects"] = [reader.again(item) for item in frame["objects"]]
        statics = {key: reader.again(item) for key, item in statics.items()}
        heap = self.read_heap(reader)
        literals = [literal(reader, address) for address in sorted(self.literals)]
        for item in [item for frame in frames for item in frame["objects"]] + \
                list(statics.values()) + heap:
            item.pop("value_of", None)
        newest = gdb.newest_frame()
        sal = newest.find_sal()
        snapshot = {"file": os.path.basename(sal.symtab.fullname()) if sal.symtab else "?",
                    "line": sal.line, "pc": newest.pc(),
                    "frames": frames, "heap": heap,
                    "statics": sorted(statics.values(), key=lambda item: item["id"]),
                    "literals": literals, "returned": self.returned, "threw": self.threw,
                    "signals": self.signals, "wrote": "", "trace": []}
        if self.tracer is not None:
            snapshot["trace"] = self.tracer.start_step()
        return snapshot

    def read_frame(self, reader, frame, function, statics):
        key = frame_key(frame)
        first = key not in self.frames_seen
        self.frames_seen.add(key)
        if first:
            self.heap.scan(function)
        call_line = None
        for older, _ in self.program.own_frames(frame.older()) if frame.older() else ():
            call_line = older.find_sal().line
            break
        objects = []
        names = []
        for variable in function.variables:
            if variable.static:
                continue            # among the statics, which last as long as the program
            described = {"name": variable.name, "key": variable.key,
                         "type": str(variable.symbol.type), "line": variable.line,
                         "block": variable.block, "param": variable.param}
            try:
                value = variable.symbol.value(frame)
            except gdb.error as error:
                objects.append(dict(described, unreadable=str(error)))
                continue
            if variable.reference:
                try:
                    refers = int(value.referenced_value().address)
                except (gdb.error, gdb.MemoryError, TypeError):
                    refers = None
                names.append(dict(described, refers=refers))
                continue
            if value.is_optimized_out or value.address is None:
                # In an unoptimised build, only a variable-length array before
                # its declaration has run: its size is not known yet. Any
                # other is a sign of an optimised build, which clang++ does not
                # say in its producer string.
                kind = variable.symbol.type.strip_typedefs()
                if not (kind.code == gdb.TYPE_CODE_ARRAY and kind.dynamic):
                    raise Refused("%s is optimised: %s is not kept in memory; %s"
                                  % (shown_path(self.program.executable), variable.name,
                                     DEBUG_BUILD))
                objects.append(dict(described, unreadable="it has no place in memory yet"))
                continue
            item = reader.object(value, variable.name, key=variable.key, line=variable.line,
                                 block=variable.block, param=variable.param)
            place = (key, variable.key, item.get("address"))
            if self.flips and not variable.param and "unreadable" not in item and \
                    place not in self.flipped:
                # Flipped where it first has a place: as the frame starts, or
                # for a variable-length array, once its declaration gave it one.
                self.flipped.add(place)
                data = reader.memory(item["address"], item["size"])
                gdb.selected_inferior().write_memory(item["address"], flipped(data))
                item = reader.object(value, variable.name, key=variable.key, line=variable.line,
                                     block=variable.block, param=variable.param)
            objects.append(item)
        sal = frame.find_sal()
        # The part of a head the frame is at; for a caller's frame, the part
        # its call is in, which runs on once the call returns.
        facts = None
        part = frame.pc() if frame.level() == 0 else function.part_of(frame.pc() - 1)
        if function.is_head_part(part):
            facts = function.entry_facts(part)
        return {"function": function.name, "key": key, "file": os.path.basename(function.file),
                "entry": facts,
                "line": sal.line, "pc": frame.pc(), "call_line": call_line,
                "live": function.live_blocks(frame), "first": first,
                "blocks": sorted(function.blocks.values()), "objects": objects, "names": names,
                "at_end": frame.pc() in function.teardowns or
                (sal.line == function.closing_line and
                 self.session.source.code(function.file, function.closing_line) == "}")}

    def read_heap(self, reader):
        """The program's blocks, and those its library objects own, read as
        the type pointers to them, or their owners, say they hold. A block
        freed at an earlier stop that no pointer's address lies in any more
        is forgotten: model.py draws a freed block only while a pointer that
        was made from it is left."""
        heap = []
        owned_addresses = set(reader.owned)
        # The live blocks first, and of those the untyped last, once the
        # pointers in the typed ones have said what they may hold, as in a
        # linked list.
        typed = lambda block: block.address in reader.pointees or block.address in reader.owned
        for block in sorted((block for block in self.heap.blocks.values()
                             if block.freed is None),
                            key=lambda block: (not typed(block), block.number)):
            owned = reader.owned.pop(block.address, None)
            if owned is not None:
                owned_addresses.add(block.address)
            heap.append(self.heap_item(reader, block, owned))
        # Then the freed ones, once the pointers of the frames, the globals
        # and the live blocks are all known, as a node's pointer to the next,
        # freed, node: what a freed block's own bytes hold is the allocator's,
        # and keeps no other block.
        held = set(reader.wanted) | owned_addresses | set(reader.owned)
        for block in sorted((block for block in self.heap.blocks.values()
                             if block.freed is not None), key=lambda block: block.number):
            if block.reported and not any(block.address <= address <= block.address + block.size
                                          for address in held):
                del self.heap.blocks[block.number]
                continue
            heap.append(self.heap_item(reader, block, None))
        heap.sort(key=lambda item: (item["address"], item["id"]))
        for address, owned in sorted(reader.owned.items()):
            item = {"id": owned["id"], "address": address, "size": owned["size"], "how": "owned",
                    "line": None, "function": None, "freed": None, "freed_now": False,
                    "owner": owned["owner"]}
            heap.append(self.read_block(reader, item, (owned["element"], owned["count"])))
        return heap

    def heap_item(self, reader, block, owned):
        """One of the program's blocks, read as its owner or the pointers to
        it say it holds, or as last read."""
        if owned is not None:
            block.element = (owned["element"], owned["count"])
        elif block.address in reader.pointees:
            kind = reader.pointees[block.address]
            step = kind.strip_typedefs().sizeof
            if step and block.size % step == 0:
                block.element = (kind, block.size // step)
        item = {"id": "heap:%d" % block.number, "address": block.address,
                "size": block.size, "how": "owned" if owned else block.how,
                "line": block.line, "function": block.function, "freed": block.freed,
                "freed_now": block.freed is not None and not block.reported,
                "owner": owned["owner"] if owned else None}
        block.reported = block.freed is not None
        return self.read_block(reader, item, block.element)

    def read_block(self, reader, item, element):
        if element is None or item["size"] > LARGEST_OBJECT:
            try:
                data = reader.memory(item["address"], item["size"])
            except gdb.MemoryError:
                item["unreadable"] = "its memory cannot be read"
                return item
            item.update(type="%d bytes" % item["size"], parts=[], chunks=chunks_of([], data))
            return item
        kind, count = element
        step = kind.strip_typedefs().sizeof
        count = max(1, min(count, item["size"] // step if step else 1))
        whole = kind.array(count - 1) if count > 1 else kind
        value = gdb.Value(item["address"]).cast(whole.pointer()).dereference()
        read = reader.object(value, "")
        if "unreadable" in read:
            item["unreadable"] = read["unreadable"]
            return item
        item.update(type=str(whole), parts=read["parts"], chunks=read["chunks"])
        if count * step < item["size"]:
            # Room the block has beyond its elements: capacity not in use.
            item["parts"].append({"path": "[%d..]" % count, "offset": count * step,
                                  "size": item["size"] - count * step, "type": str(kind),
                                  "kind": "spare"})
            data = reader.memory(item["address"], item["size"])
            item["chunks"] = chunks_of(item["parts"], data)
        return item
