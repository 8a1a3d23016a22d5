# SPDX-FileCopyrightText: 2026 The pointers authors
# SPDX-License-Identifier: CC0-1.0

"""What gdb sees of a run, read at each stop as plain data for model.py.

A run steps the program's own code from the start of main to its end: into
the program's own functions, over the library's. At each stop it reads a
snapshot: every frame of a function of the program's own source, innermost
first, with its parameters and locals; the heap blocks the program's own code
allocated with new, new[], malloc, calloc or realloc, and those a library
object of it owns; its globals and static locals; and the string literals
its pointers reach. Every object is read as its bytes and as its parts, the
leaves a learner names (i, a[1], pt.y), each with its offset, size, type and
value as gdb shows it.

Two runs go side by side, the second a copy of the first in which every
local is flipped, each byte to its complement, as its frame starts, and every
block new or malloc returns as it is allocated; model.py counts a byte that
comes out the same in both as set by the program. A third kind of run, under
valgrind's memcheck, asks memcheck which bytes are defined, to check that.

Only this module needs gdb. The snapshots it makes are dicts of strings,
numbers and lists, as model.py reads them."""

import glob
import os
import re
import shlex
import shutil
import signal
import struct
import sys
import tempfile
import threading
import time

import gdb

from . import Refused
from .model import code_line, digest, float_text, statement_at

USAGE = "gdb -q -batch -x memory/view.py build-debug/pointers"
DEBUG_BUILD = ("use the debug build: cmake -S . -B build-debug -DCMAKE_BUILD_TYPE=Debug && "
               "cmake --build build-debug, then " + USAGE)

# An array of more elements than this is shown by its first HEAD and last
# TAIL elements, with the gap between them said.
SHOWN_ELEMENTS = 12
HEAD = 8
TAIL = 2
# A library object's value shows at most this many of its elements.
LIBRARY_ELEMENTS = 8
# The most bytes of a string literal read.
LITERAL_BYTES = 64
# Objects larger than this are not read at all: their size is said.
LARGEST_OBJECT = 64 << 20

# Allocation functions, by their names at a call, and what each is called in
# a record. A call to one from the program's own code adds a block.
ALLOCATORS = {
    "malloc": "malloc", "calloc": "calloc", "realloc": "realloc",
    "aligned_alloc": "aligned_alloc",
    "_Znwm": "new", "_ZnwmRKSt9nothrow_t": "new", "_ZnwmSt11align_val_t": "new",
    "_ZnwmSt11align_val_tRKSt9nothrow_t": "new",
    "_Znam": "new[]", "_ZnamRKSt9nothrow_t": "new[]", "_ZnamSt11align_val_t": "new[]",
    "_ZnamSt11align_val_tRKSt9nothrow_t": "new[]",
    "operator new(unsigned long)": "new", "operator new[](unsigned long)": "new[]",
}
# Where the C++ library starts every catch block: a step that throws is
# stopped there, and goes on into the catch block of the program's.
CATCH = "__cxa_begin_catch"
# The function every block of the C library's heap ends in, delete's and
# realloc's as free's, whoever calls it.
FREE = "free"


def short_name(name):
    """A function's name without its parameters: add_one(int) -> add_one."""
    depth = 0
    for at, char in enumerate(name or ""):
        if char == "<":
            depth += 1
        elif char == ">":
            depth -= 1
        elif char == "(" and depth == 0 and not name[:at].endswith("operator"):
            return name[:at]
    return name or "?"


def compiler_of(producer):
    """The compiler named in a compilation unit's producer string."""
    producer = producer or ""
    match = re.search(r"clang version (\d[\w.]*)", producer)
    if match:
        return "clang++ " + match.group(1)
    match = re.match(r"GNU C\+\+\S* (\d[\w.]*)", producer)
    if match:
        return "g++ " + match.group(1)
    return producer.split(" -")[0] or "an unknown compiler"


def shown_path(path):
    """The path as short as it can be said from here."""
    relative = os.path.relpath(path)
    return path if relative.startswith("..") else relative


def hexes(data):
    return " ".join("%02x" % byte for byte in data)


COMPLEMENT = bytes(range(255, -1, -1))


def flipped(data):
    """Each byte's complement."""
    return bytes(data).translate(COMPLEMENT)


# The program, as its debugging information describes it.

class Variable:
    """A parameter, local or static local of a function."""

    def __init__(self, symbol, block):
        self.symbol = symbol
        self.block = block
        self.name = symbol.name
        self.line = symbol.line
        self.param = symbol.is_argument
        code = symbol.type.strip_typedefs().code
        self.reference = code in (gdb.TYPE_CODE_REF, gdb.TYPE_CODE_RVALUE_REF)
        self.static = symbol.addr_class == gdb.SYMBOL_LOC_STATIC


class Function:
    """One of the program's own functions: its blocks and variables, the
    lines whose code leaves it, and its calls to allocation functions."""

    def __init__(self, block, is_main):
        self.symbol = block.function
        self.name = short_name(self.symbol.name)
        self.start, self.end = block.start, block.end
        self.symtab = self.symbol.symtab
        self.file = self.symtab.fullname()
        self.is_main = is_main
        self.line_pcs = sorted((entry.pc, entry.line) for entry in self.symtab.linetable()
                               if self.start <= entry.pc < self.end and entry.line > 0)
        blocks = {key_of(block): block}
        for pc, _ in self.line_pcs:
            inner = gdb.block_for_pc(pc)
            while inner is not None and key_of(inner) not in blocks:
                blocks[key_of(inner)] = inner
                inner = inner.superblock
        self.blocks = {}
        self.variables = []
        for number, key in enumerate(sorted(blocks, key=lambda key: (key[0], -key[1]))):
            self.blocks[key] = "b%d" % number
            for symbol in blocks[key]:
                if symbol.is_variable or symbol.is_argument:
                    self.variables.append(Variable(symbol, self.blocks[key]))
        names = [variable.name for variable in self.variables if not variable.static]
        for variable in self.variables:
            unique = variable.static or names.count(variable.name) == 1
            variable.key = variable.name if unique else "%s@%d" % (variable.name, variable.line)

        architecture = gdb.selected_frame().architecture()
        self.instructions = architecture.disassemble(self.start, self.end - 1)
        self.leaving_lines = set()
        self.allocation_calls = []
        for at, instruction in enumerate(self.instructions):
            text = instruction["asm"]
            if text.startswith("ret"):
                self.leaving_lines.add(gdb.find_pc_line(instruction["addr"]).line)
            match = re.match(r"call\s+\S+\s+<([^>+@]+)(@plt)?>", text)
            if match and match.group(1) in ALLOCATORS and at + 1 < len(self.instructions):
                self.allocation_calls.append((instruction["addr"], self.instructions[at + 1]["addr"],
                                              ALLOCATORS[match.group(1)],
                                              gdb.find_pc_line(instruction["addr"]).line))
        self.teardowns = self.teardown_pcs() if is_main else set()
        # Where the code that leaves the function starts: the line-table entry
        # of its last ret. g++ puts other code on that line too, before the
        # body, for a variable-length array; a function that never returns
        # has none.
        rets = [instruction["addr"] for instruction in self.instructions
                if instruction["asm"].startswith("ret")]
        entries = [(pc, line) for pc, line in self.line_pcs if rets and pc <= rets[-1]]
        self.closing_pc, self.closing_line = entries[-1] if entries else (None, None)

    def teardown_pcs(self):
        """The first instruction of each epilogue: from there on the stack
        pointer moves back over the locals, so main's last stop is made there,
        with its locals still in the frame."""
        pcs = set()
        undoing = re.compile(r"(leave|pop|add\s+rsp,|lea\s+rsp,|mov\s+rsp,)")
        for at, instruction in enumerate(self.instructions):
            if not instruction["asm"].startswith("ret"):
                continue
            first = at
            while first > 0 and undoing.match(self.instructions[first - 1]["asm"]):
                first -= 1
            pcs.add(self.instructions[first]["addr"])
        return pcs

    def live_blocks(self, frame):
        live = []
        block = frame.block()
        while block is not None and not block.is_global and not block.is_static:
            if key_of(block) in self.blocks:
                live.append(self.blocks[key_of(block)])
            if block.function is not None:
                break
            block = block.superblock
        return live


def key_of(block):
    return (block.start, block.end)


class Program:
    """The executable under gdb, and its own source: the files in the
    directory of main's."""

    def __init__(self):
        self.executable = gdb.current_progspace().filename
        if not self.executable:
            raise Refused("no program to run: " + USAGE)
        main = gdb.lookup_global_symbol("main")
        if main is None or main.symtab is None:
            raise Refused("%s has no debugging information for main: %s"
                          % (shown_path(self.executable), DEBUG_BUILD))
        producer = main.symtab.producer or ""
        levels = re.findall(r"(?:^| )-O(\S*)", producer)
        if levels and levels[-1] not in ("0", ""):
            raise Refused("%s is optimised (-O%s): %s"
                          % (shown_path(self.executable), levels[-1], DEBUG_BUILD))
        self.compiler = compiler_of(producer)
        self.source = main.symtab.fullname()
        if not os.path.exists(self.source):
            raise Refused("the source of main, %s, is not there" % self.source)
        if os.path.getmtime(self.source) > os.path.getmtime(self.executable):
            raise Refused("%s has changed since %s was built: build it again"
                          % (os.path.basename(self.source), shown_path(self.executable)))
        self.source_dir = os.path.dirname(self.source)
        self.main = main
        self.functions = {}
        self.skipped = set()
        self.sections = []
        self.found_statics = None

    def own(self, symtab):
        return symtab is not None and symtab.fullname().startswith(self.source_dir + os.sep)

    def function(self, frame):
        """The Function of a frame of the program's own code, or None."""
        symbol = frame.function()
        if symbol is None or not self.own(symbol.symtab):
            return None
        block = gdb.block_for_pc(frame.pc())
        while block is not None and block.function is None:
            block = block.superblock
        if block is None:
            return None
        if block.start not in self.functions:
            self.functions[block.start] = Function(block, symbol.name == self.main.name)
        return self.functions[block.start]

    def statics(self):
        """The globals of the program's own source, and the static locals of
        its functions, found once from the blocks its lines are in: they last
        as long as the program, called or not. (function or None, symbol)
        each."""
        if self.found_statics is None:
            symtab = self.main.symtab
            found = []
            for block in (symtab.global_block(), symtab.static_block()):
                for symbol in block:
                    if symbol.is_variable and symbol.addr_class == gdb.SYMBOL_LOC_STATIC and \
                            self.own(symbol.symtab):
                        found.append((None, symbol))
            seen = set()
            for entry in symtab.linetable():
                block = gdb.block_for_pc(entry.pc)
                while block is not None and not block.is_global and not block.is_static:
                    if key_of(block) not in seen:
                        seen.add(key_of(block))
                        outer = block
                        while outer.function is None and outer.superblock is not None:
                            outer = outer.superblock
                        name = short_name(outer.function.name) if outer.function else "?"
                        for symbol in block:
                            if symbol.is_variable and symbol.addr_class == gdb.SYMBOL_LOC_STATIC:
                                found.append((name, symbol))
                    block = block.superblock
            self.found_statics = found
        return self.found_statics

    def read_sections(self):
        """Where the executable's sections are in the running program."""
        self.sections = []
        text = gdb.execute("info files", to_string=True)
        for start, end, name, rest in re.findall(
                r"\s(0x[0-9a-f]+) - (0x[0-9a-f]+) is (\S+)(.*)", text):
            if " in " not in rest:
                self.sections.append((int(start, 16), int(end, 16), name))

    def section_of(self, address):
        for start, end, name in self.sections:
            if start <= address < end:
                return name
        return None


# Reading objects: bytes and parts.

def is_library(kind):
    name = kind.name or kind.tag or ""
    return name.startswith(("std::", "__gnu_cxx::", "__cxxabiv1::"))


def char_text(value):
    code = value & 0xff
    escapes = {0: "\\0", 7: "\\a", 8: "\\b", 9: "\\t", 10: "\\n", 11: "\\v", 12: "\\f",
               13: "\\r", 39: "\\'", 92: "\\\\"}
    if code in escapes:
        return "'%s'" % escapes[code]
    if 32 <= code < 127:
        return "'%c'" % code
    return "'\\x%02x'" % code


class Reader:
    """Reads objects of one stop of one run: their parts, and the heap
    blocks and string literals they lead to."""

    def __init__(self, program, run):
        self.program = program
        self.run = run
        self.inferior = gdb.selected_inferior()
        self.owned = {}           # address -> a block a library object owns
        self.pointees = {}        # address -> the gdb.Type a pointer to it points at

    def memory(self, address, size):
        return bytes(self.inferior.read_memory(address, size))

    def object(self, value, name, **extra):
        """An object: its bytes, as chunks of the parts shown, and its
        parts. Returns a dict with the fields model.py reads."""
        kind = value.type
        item = {"name": name, "type": str(kind)}
        item.update(extra)
        try:
            address = int(value.address)
            size = kind.sizeof
        except (gdb.error, TypeError, ValueError) as error:
            item["unreadable"] = "gdb cannot place it in memory (%s)" % error
            return item
        if not address:
            item["unreadable"] = "it has no place in memory yet"
            return item
        item["address"] = address
        item["size"] = size
        if size <= 0 or size > LARGEST_OBJECT:
            item["unreadable"] = "its size, %d bytes, is more than the view reads" % size
            return item
        try:
            data = self.memory(address, size)
        except gdb.MemoryError:
            item["unreadable"] = "its memory cannot be read"
            return item
        parts = []
        self.layout(value, kind, name, 0, parts, data)
        item["parts"] = parts
        item["chunks"] = chunks_of(parts, data)
        return item

    def layout(self, value, kind, path, offset, parts, data):
        kind_ = kind.strip_typedefs()
        code = kind_.code
        size = kind_.sizeof
        part = {"path": path, "offset": offset, "size": size, "type": str(kind)}
        if code == gdb.TYPE_CODE_ARRAY:
            element = kind_.target()
            low, high = kind_.range()
            count = high - low + 1
            step = element.strip_typedefs().sizeof
            if count <= 0 or step <= 0:
                part.update(kind="scalar", value="{}")
                parts.append(part)
                return
            shown = range(count) if count <= SHOWN_ELEMENTS else \
                list(range(HEAD)) + [None] + list(range(count - TAIL, count))
            for index in shown:
                if index is None:
                    start, end = HEAD * step, (count - TAIL) * step
                    parts.append({"path": "%s[%d..%d]" % (path, HEAD, count - TAIL - 1),
                                  "offset": offset + start, "size": end - start,
                                  "type": str(element), "kind": "gap", "count": count - HEAD - TAIL,
                                  "digest": digest(data[offset + start:offset + end]),
                                  # What the other run's digest is where
                                  # none of these bytes is set yet.
                                  "flipped_digest": digest(flipped(data[offset + start:offset + end]))})
                    continue
                self.layout(value[low + index], element, "%s[%d]" % (path, index),
                            offset + index * step, parts, data)
            return
        if code in (gdb.TYPE_CODE_STRUCT, gdb.TYPE_CODE_UNION) and is_library(kind_):
            self.library(value, kind_, part)
            parts.append(part)
            return
        if code == gdb.TYPE_CODE_STRUCT and not any(field.bitsize for field in kind_.fields()):
            for field in kind_.fields():
                if not hasattr(field, "bitpos"):
                    continue        # a static member
                if field.artificial:
                    parts.append({"path": "%s.%s" % (path, field.name), "offset":
                                  offset + field.bitpos // 8, "size": field.type.sizeof,
                                  "type": str(field.type), "kind": "internal",
                                  "value": "the class's own pointer to its virtual functions"})
                    continue
                name = field.name if not field.is_base_class else "(%s)" % field.type
                self.layout(value[field], field.type, "%s.%s" % (path, name),
                            offset + field.bitpos // 8, parts, data)
            return
        if code == gdb.TYPE_CODE_PTR:
            self.pointer(value, kind_, part)
        elif code in (gdb.TYPE_CODE_REF, gdb.TYPE_CODE_RVALUE_REF):
            part.update(kind="reference", value="0x%x" % int.from_bytes(
                data[offset:offset + size], "little"))
        elif code == gdb.TYPE_CODE_FLT:
            part.update(kind="float")
        elif code == gdb.TYPE_CODE_BOOL:
            part.update(kind="bool", value="true" if data[offset] else "false")
        elif code in (gdb.TYPE_CODE_INT, gdb.TYPE_CODE_CHAR) and size == 1 and \
                kind_.name in ("char", "signed char", "unsigned char", "char8_t"):
            part.update(kind="char", value=char_text(data[offset]))
        elif code in (gdb.TYPE_CODE_INT, gdb.TYPE_CODE_CHAR):
            signed = not kind_.is_scalar or not (kind_.name or "").startswith("unsigned")
            part.update(kind="int", value=str(int.from_bytes(data[offset:offset + size],
                                                            "little", signed=signed)))
        else:
            try:
                text = value.format_string(styling=False, max_elements=LIBRARY_ELEMENTS)
            except gdb.error as error:
                text = "<%s>" % error
            part.update(kind="other", value=re.sub(r"\s+", " ", text))
        parts.append(part)

    def pointer(self, value, kind, part):
        address = int(value)
        part.update(kind="pointer", value="0x%x" % address)
        target = kind.target()
        target_code = target.strip_typedefs().code
        if target_code == gdb.TYPE_CODE_FUNC:
            part["pointee"] = str(target)
            part["pointee_size"] = 0
        elif target_code == gdb.TYPE_CODE_VOID:
            part["pointee"] = "void"
            part["pointee_size"] = 0
        else:
            part["pointee"] = str(target)
            try:
                part["pointee_size"] = target.strip_typedefs().sizeof
            except gdb.error:
                part["pointee_size"] = 0
            if address and part["pointee_size"]:
                self.pointees.setdefault(address, target)
        if address and self.program.section_of(address) == ".text":
            part["code"] = self.code_name(address)
        if address and target.strip_typedefs().sizeof == 1 and \
                self.program.section_of(address) == ".rodata":
            self.run.literals.setdefault(address, None)

    def code_name(self, address):
        block = gdb.block_for_pc(address)
        while block is not None and block.function is None:
            block = block.superblock
        if block is not None:
            return short_name(block.function.name)
        text = gdb.execute("info symbol 0x%x" % address, to_string=True)
        return text.split(" in section")[0].strip() if " in section" in text else "0x%x" % address

    def library(self, value, kind, part):
        """A library object: its value as the library's pretty-printer has
        it, and the block it owns, for the types a learner meets first."""
        part["kind"] = "library"
        part["value"] = library_text(value) if not self.run.flip else ""
        name = kind.name or ""
        try:
            if name.startswith("std::vector<"):
                impl = value["_M_impl"]
                start, finish, end = (impl[field] for field in
                                      ("_M_start", "_M_finish", "_M_end_of_storage"))
                element = start.type.strip_typedefs().target()
                step = element.strip_typedefs().sizeof
                if int(start) and step and int(start) <= int(finish) <= int(end):
                    part["owns"] = self.owned_block(
                        int(start), int(end) - int(start), element,
                        (int(finish) - int(start)) // step, part["path"])
            elif name.startswith("std::__cxx11::basic_string<char,") and kind.sizeof == 32:
                self.string(value, part)
            elif name.startswith("std::unique_ptr<") and kind.sizeof == 8:
                # With the default deleter, which takes no room, the object
                # is the pointer it owns.
                address = int.from_bytes(self.memory(int(value.address), 8), "little")
                element = kind.template_argument(0)
                if address:
                    part["owns"] = self.owned_block(address, element.strip_typedefs().sizeof,
                                                    element, 1, part["path"])
        except (gdb.error, KeyError, RuntimeError, TypeError, ValueError):
            pass


    def string(self, value, part):
        """A std::string of libstdc++, read from its bytes as the library
        lays it out: the address of its characters, their count, then either
        the characters themselves, a short string's, or the capacity of the
        block that holds them. clang++'s debugging information leaves the
        members out, where the library builds the type itself."""
        start = int(value.address)
        data = self.memory(start, 32)
        pointer, length = (int.from_bytes(data[at:at + 8], "little") for at in (0, 8))
        inside = pointer == start + 16
        capacity = 15 if inside else int.from_bytes(data[16:24], "little")
        if not 0 <= length <= capacity or length > LARGEST_OBJECT:
            return
        try:
            text = self.memory(pointer, min(length, 200)) if length else b""
        except gdb.MemoryError:
            return
        if not self.run.flip:
            part["value"] = json_quote(text.decode("utf-8", errors="backslashreplace")) + \
                ("…" if length > 200 else "")
        if not inside:
            part["owns"] = self.owned_block(pointer, capacity + 1, gdb.lookup_type("char"),
                                            length + 1, part["path"])

    def owned_block(self, address, size, element, count, owner):
        """A block a library object owns, found from the object: the id the
        record gives it. The block must lie in memory that can be read, and
        be no larger than the view reads; a pointer in an object whose
        constructor has not run yet is whatever the bytes make."""
        if size <= 0 or size > LARGEST_OBJECT:
            return None
        try:
            self.memory(address, size)
        except gdb.MemoryError:
            return None
        block = self.run.blocks.get(address)
        number = block.number if block is not None and block.freed is None else None
        key = "heap:%d" % number if number is not None else "heap:%s" % owner
        self.owned[address] = {"id": key, "address": address, "size": size, "element": element,
                               "count": count, "owner": owner, "block": block}
        return key


def library_text(value):
    """A library object as its pretty-printer shows it, on one line."""
    printer = gdb.default_visualizer(value)
    if printer is None:
        return "(%s bytes of %s)" % (value.type.sizeof, value.type)
    try:
        text = printer.to_string() if hasattr(printer, "to_string") else None
        if type(text).__name__ == "LazyString":
            text = text.value()
        if isinstance(text, gdb.Value):
            text = text.format_string(styling=False)
        text = "" if text is None else str(text)
        if hasattr(printer, "children"):
            hint = printer.display_hint() if hasattr(printer, "display_hint") else None
            items = []
            for count, (label, child) in enumerate(printer.children()):
                if count == LIBRARY_ELEMENTS:
                    items.append("…")
                    break
                shown = child.format_string(styling=False) if isinstance(child, gdb.Value) \
                    else str(child)
                items.append(shown if hint == "array" or label.startswith("[") else
                             "%s = %s" % (label, shown))
            if items:
                text += " {%s}" % ", ".join(items)
        if hint_is_string(printer):
            text = text.strip()
        return re.sub(r"\s+", " ", text).strip()
    except Exception as error:  # the printer is the library's code, not ours
        return "<%s>" % error


def hint_is_string(printer):
    return hasattr(printer, "display_hint") and printer.display_hint() == "string"


def chunks_of(parts, data):
    """The bytes of an object a record keeps: all of them for a small one;
    for a larger one, those of its parts but the gaps."""
    if len(data) <= 256 or not any(part["kind"] == "gap" for part in parts):
        return [[0, hexes(data)]]
    chunks = []
    at = 0
    for part in sorted(parts, key=lambda part: part["offset"]):
        if part["kind"] == "gap":
            if part["offset"] > at:
                chunks.append([at, hexes(data[at:part["offset"]])])
            at = part["offset"] + part["size"]
    if at < len(data):
        chunks.append([at, hexes(data[at:])])
    return chunks


# The heap, as the program's own code allocates it.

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


class AllocationCall(gdb.Breakpoint):
    """A call from the program's own code to an allocation function: keeps
    its arguments until the call returns."""

    def __init__(self, run, pc, how):
        super().__init__("*0x%x" % pc, internal=True)
        self.run = run
        self.how = how

    def stop(self):
        if gdb.selected_inferior().num == self.run.number:
            frame = gdb.selected_frame()
            self.run.pending.append((int(frame.read_register("rdi")),
                                     int(frame.read_register("rsi"))))
        return False


class AllocationReturn(gdb.Breakpoint):
    """The instruction after such a call: the block it returned."""

    def __init__(self, run, pc, how, line, function):
        super().__init__("*0x%x" % pc, internal=True)
        self.run = run
        self.how = how
        self.line = line
        self.function = function

    def stop(self):
        if gdb.selected_inferior().num == self.run.number and self.run.pending:
            first, second = self.run.pending.pop()
            address = int(gdb.selected_frame().read_register("rax")) & (2 ** 64 - 1)
            self.run.allocated(self.how, address, first, second, self.line, self.function)
        return False


class FreeCall(gdb.Breakpoint):
    """free, which new's blocks reach through delete too: a block of the
    program's is freed, whoever frees it."""

    def __init__(self, run):
        super().__init__(FREE, internal=True)
        self.run = run

    def stop(self):
        if gdb.selected_inferior().num == self.run.number:
            address = int(gdb.selected_frame().read_register("rdi"))
            self.run.freeing(address)
        return False


class Watch(gdb.Breakpoint):
    """An access watchpoint on what a statement reaches through a pointer."""

    def __init__(self, address, size):
        super().__init__("*(char (*)[%d]) 0x%x" % (size, address), gdb.BP_WATCHPOINT,
                         gdb.WP_ACCESS, internal=True)
        self.hit = False

    def stop(self):
        self.hit = True
        return False


# Dereferences in a statement, as the source writes them: *p, p->m, p[k],
# *(p + k). Each is followed at run time only if the access watchpoint on
# its address fires while the statement runs.
KEYWORDS = {"return", "throw", "case", "co_return", "co_yield", "delete", "sizeof", "else", "do"}


def dereferences(statement, pointers):
    """(expression for its address, text, whether it is written) for each
    dereference of one of the named pointers in the statement."""
    found = []
    for name in pointers:
        for match in re.finditer(r"\*\s*\(\s*(%s)\s*([-+])\s*(\w+)\s*\)|\*\s*(%s)\b(?!\s*[(\[.]|\s*->)"
                                 % (re.escape(name), re.escape(name)), statement):
            before = statement[:match.start()].rstrip()
            word = re.search(r"(\w+)$", before)
            if before and (before[-1] in ")]" or (word and word.group(1) not in KEYWORDS)):
                continue          # a multiplication or a declarator
            if match.group(1):
                address = "(%s) %s %s" % (name, match.group(2), match.group(3))
            else:
                address = name
            found.append((address, match.group(0), written(statement, match.end())))
        for match in re.finditer(r"\b(%s)\s*->\s*(\w+)" % re.escape(name), statement):
            found.append(("&(%s)->%s" % (name, match.group(2)), match.group(0),
                          written(statement, match.end())))
        for match in re.finditer(r"\b(%s)\s*\[\s*(\w+)\s*\]" % re.escape(name), statement):
            found.append(("&(%s)[%s]" % (name, match.group(2)), match.group(0),
                          written(statement, match.end())))
    return found


def written(statement, end):
    after = statement[end:].lstrip()
    return bool(re.match(r"(=(?!=)|[-+*/%&|^]=|<<=|>>=|\+\+|--)", after))


# One run.

class Events:
    """gdb's stop and exit events, kept for the run that had them."""

    def __init__(self):
        self.stops = {}
        self.exits = {}
        gdb.events.stop.connect(self.on_stop)
        gdb.events.exited.connect(self.on_exit)

    def on_stop(self, event):
        self.stops[gdb.selected_inferior().num] = event

    def on_exit(self, event):
        inferior = getattr(event, "inferior", None)
        number = inferior.num if inferior is not None else gdb.selected_inferior().num
        self.exits[number] = getattr(event, "exit_code", None)


class Run:
    """One inferior, stepped from the start of main to its end."""

    def __init__(self, session, number, flip=False, memcheck=False):
        self.session = session
        self.program = session.program
        self.number = number
        self.flip = flip
        self.memcheck = memcheck
        self.blocks = {}          # address -> Block
        self.next_block = 1
        self.pending = []
        self.literals = {}
        self.frames_seen = set()
        self.flipped = set()
        self.returned = None
        self.threw = False
        self.followed = []
        self.end = None
        self.breakpoints = []
        self.scanned = set()
        self.written = 0
        self.output = None
        self.waiting_hint = False
        self.thread = None

    # The heap.

    def allocated(self, how, address, first, second, line, function):
        if not address:
            return
        size = {"calloc": first * second, "realloc": second,
                "aligned_alloc": second}.get(how, first)
        if how == "realloc" and first:
            old = self.blocks.get(first)
            if old is not None and first != address:
                old.freed = line
        block = Block(self.next_block, address, size, how, line, function)
        self.next_block += 1
        self.blocks[address] = block
        if self.flip and how not in ("calloc",):
            start = address
            if how == "realloc" and first in self.blocks:
                start = address + min(size, self.blocks[first].size if first != address else size)
            inferior = gdb.selected_inferior()
            if address + size > start:
                data = bytes(inferior.read_memory(start, address + size - start))
                inferior.write_memory(start, flipped(data))

    def freeing(self, address):
        block = self.blocks.get(address)
        if block is not None and block.freed is None:
            frame = gdb.newest_frame()
            line = None
            while frame is not None:
                if self.program.function(frame) is not None:
                    line = frame.find_sal().line
                    break
                frame = frame.older()
            block.freed = line or 0

    def scan(self, function):
        """Breakpoints on the allocation calls of a function, once."""
        if function.start in self.scanned:
            return
        self.scanned.add(function.start)
        for call_pc, return_pc, how, line in function.allocation_calls:
            self.breakpoints.append(AllocationCall(self, call_pc, how))
            self.breakpoints.append(AllocationReturn(self, return_pc, how, line, function.name))

    # Stepping.

    def position(self):
        """Where the run is: its own frames' functions, innermost first, and
        the line."""
        self.select()
        names = []
        frame = gdb.newest_frame()
        line = frame.find_sal().line
        while frame is not None:
            function = self.program.function(frame)
            if function is not None:
                names.append(function.name)
                if function.is_main:
                    break
            frame = frame.older()
        return tuple(names), line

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

    def wrote(self):
        if self.output is None or not os.path.exists(self.output):
            return ""
        with open(self.output, "rb") as output:
            output.seek(self.written)
            data = output.read()
        self.written += len(data)
        return data.decode("utf-8", errors="backslashreplace")

    def bounded(self, command):
        """Runs a stepping command, cut after the session's step time unless
        the program is waiting for standard input. Returns "cut" if it was
        cut, "ended" if the program ended, else None."""
        session = self.session
        pid = gdb.selected_inferior().pid
        cut = session.watchdog.arm(pid, self.number == 1 and not self.waiting_hint, self)
        session.events.stops.pop(self.number, None)
        try:
            session.quietly(command)
        except gdb.error as error:
            if self.number not in session.events.exits:
                session.watchdog.disarm()
                raise Refused("gdb could not %s: %s" % (command, error))
        finally:
            session.watchdog.disarm()
        if self.number in session.events.exits:
            self.end = {"kind": "exited", "status": session.events.exits[self.number]}
            return "ended"
        event = session.events.stops.get(self.number)
        if isinstance(event, gdb.SignalEvent):
            if cut.is_set() and event.stop_signal == "SIGINT":
                return "cut"
            self.end = {"kind": "signal", "signal": event.stop_signal}
            return "ended"
        return None

    def step(self):
        """From this stop to the next of the program's own code: past the
        end of the line, where a compiler starts a line anew within it, as
        clang++ does after a call. Returns None, or "cut" or "ended"."""
        self.select()
        self.returned = None
        self.threw = False
        self.followed = []
        here = self.position()
        started = time.time()
        outcome = self.step_once()
        while outcome is None and self.position() == here and not self.returned and \
                not self.at_teardown():
            if time.time() - started > self.session.step_seconds:
                return "cut"
            outcome = self.step_once()
        return outcome

    def at_teardown(self):
        """Whether the program is at main's epilogue, its last stop."""
        frame = gdb.newest_frame()
        function = self.program.function(frame)
        return function is not None and frame.pc() in function.teardowns

    def step_once(self):
        frame = gdb.newest_frame()
        function = self.program.function(frame)
        if function is not None and not function.is_main and \
                frame.find_sal().line in function.leaving_lines:
            outcome = self.finish(function)
            if outcome:
                return outcome
            if self.caught():
                return self.out_of_library()
            return self.step_on()
        watches = []
        if function is not None and not self.flip and not self.memcheck:
            watches = self.watch(frame, function)
        try:
            outcome = self.bounded("step")
        finally:
            for watch, followed in watches:
                if watch.is_valid():
                    if watch.hit:
                        self.followed.append(followed)
                    watch.delete()
        if outcome:
            return outcome
        self.caught()
        return self.out_of_library()

    def caught(self):
        """Whether an exception is being caught: the program is in the C++
        library's start of a catch block, which the session stops at."""
        frame = gdb.newest_frame()
        if frame.name() == CATCH:
            self.threw = True
            self.returned = None
            return True
        return False

    def finish(self, function):
        """Leaves a function of the program's own, keeping what it
        returned."""
        returns = function.symbol.type.target().strip_typedefs().code != gdb.TYPE_CODE_VOID
        outcome = self.bounded("finish")
        if outcome:
            return outcome
        if gdb.newest_frame().name() == CATCH:
            return None
        value = None
        if returns:
            try:
                value = value_text(gdb.history(0))
            except gdb.error:
                value = None
        self.returned = {"function": function.name, "value": value}
        return None

    def step_on(self):
        """After a function returned: on to the next stop, unless it returned
        to the start of a line, which is one."""
        if at_line_start():
            return None
        outcome = self.bounded("step")
        if outcome:
            return outcome
        self.caught()
        return self.out_of_library()

    def out_of_library(self):
        """Steps out of a library function that step went into, and never
        into its file again."""
        for _ in range(100):
            frame = gdb.newest_frame()
            if self.program.function(frame) is not None:
                return None
            symtab = frame.find_sal().symtab
            if symtab is not None and symtab.filename not in self.program.skipped:
                self.program.skipped.add(symtab.filename)
                self.session.quietly("skip -fi %s" % symtab.filename)
            outcome = self.bounded("finish")
            if outcome:
                return outcome
            if self.program.function(gdb.newest_frame()) is not None:
                outcome = self.step_on()
                if outcome:
                    return outcome
        raise Refused("stepping never came back to the program's own code")

    def watch(self, frame, function):
        """Access watchpoints on what the statement about to run reaches
        through a pointer, at most two: the processor has four."""
        line = frame.find_sal().line
        statement = self.session.source.statement(function.file, line)
        pointers = []
        for variable in function.variables:
            kind = variable.symbol.type.strip_typedefs()
            if kind.code == gdb.TYPE_CODE_PTR:
                pointers.append(variable.name)
        watches = []
        seen = set()
        for expression, text, write in dereferences(statement, sorted(set(pointers))):
            if len(watches) == 2:
                break
            try:
                value = gdb.parse_and_eval(expression)
                address = int(value)
                size = value.type.strip_typedefs().target().sizeof
            except (gdb.error, RuntimeError):
                continue
            if not address or address in seen or size <= 0:
                continue
            seen.add(address)
            name = re.search(r"\w+", text[1:] if text.startswith("*") else text).group(0)
            try:
                watch = Watch(address, min(size, 8))
            except (gdb.error, RuntimeError):
                continue
            watches.append((watch, {"pointer": name, "frame": frame_key(frame),
                                    "expression": text.strip(), "address": address,
                                    "size": size, "access": "write" if write else "read"}))
        return watches

    # Reading a stop.

    def snapshot(self):
        """What this run has in memory now, as model.py reads it."""
        self.select()
        reader = Reader(self.program, self)
        self.literals = {}
        frames = []
        statics = {}
        frame = gdb.newest_frame()
        while frame is not None:
            function = self.program.function(frame)
            if function is not None:
                frames.append(self.read_frame(reader, frame, function, statics))
                if function.is_main:
                    break
            frame = frame.older()
        for function, symbol in self.program_globals():
            if function is None:
                key, extra = "static:" + symbol.name, {}
            else:
                key, extra = "static:%s:%s" % (function, symbol.name), {"function": function}
            if key not in statics:
                statics[key] = reader.object(symbol.value(), symbol.name, id=key,
                                             line=symbol.line, **extra)
        heap = self.read_heap(reader)
        literals = []
        for address in sorted(self.literals):
            data = reader.memory(address, LITERAL_BYTES)
            end = data.find(b"\0")
            data = data[:end + 1] if end >= 0 else data
            parts = [{"path": "[%d]" % k, "offset": k, "size": 1, "type": "const char",
                      "kind": "char", "value": char_text(byte)} for k, byte in enumerate(data)]
            literals.append({"id": "literal:0x%x" % address, "name": literal_text(data),
                             "type": "const char[%d]" % len(data), "address": address,
                             "size": len(data), "parts": parts, "chunks": [[0, hexes(data)]]})
        newest = gdb.newest_frame()
        return {"file": os.path.basename(newest.find_sal().symtab.fullname()),
                "line": newest.find_sal().line, "pc": newest.pc(),
                "frames": frames, "heap": heap, "statics": sorted(statics.values(),
                                                                  key=lambda item: item["id"]),
                "literals": literals, "returned": self.returned, "followed": self.followed,
                "threw": self.threw, "wrote": ""}

    def read_frame(self, reader, frame, function, statics):
        key = frame_key(frame)
        first = key not in self.frames_seen
        self.frames_seen.add(key)
        if first:
            self.scan(function)
        older = frame.older()
        call_line = None
        while older is not None and call_line is None:
            if self.program.function(older) is not None:
                call_line = older.find_sal().line
            older = older.older()
        objects = []
        names = []
        for variable in function.variables:
            if variable.static:
                continue            # among the statics, which last as long as the program
            try:
                value = variable.symbol.value(frame)
            except gdb.error as error:
                objects.append({"name": variable.name, "key": variable.key,
                                "type": str(variable.symbol.type), "line": variable.line,
                                "block": variable.block, "param": variable.param,
                                "unreadable": str(error)})
                continue
            if variable.reference:
                try:
                    refers = int(value.referenced_value().address)
                except (gdb.error, gdb.MemoryError, TypeError):
                    refers = None
                names.append({"name": variable.name, "key": variable.key,
                              "type": str(variable.symbol.type), "line": variable.line,
                              "block": variable.block, "param": variable.param,
                              "refers": refers})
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
                objects.append({"name": variable.name, "key": variable.key,
                                "type": str(variable.symbol.type), "line": variable.line,
                                "block": variable.block, "param": variable.param,
                                "unreadable": "it has no place in memory yet"})
                continue
            item = reader.object(value, variable.name, key=variable.key, line=variable.line,
                                 block=variable.block, param=variable.param)
            place = (key, variable.key, item.get("address"))
            if self.flip and not variable.param and "unreadable" not in item and \
                    place not in self.flipped:
                # Flipped where it first has a place: as the frame starts, or
                # for a variable-length array, once its declaration gave it one.
                self.flipped.add(place)
                data = reader.memory(item["address"], item["size"])
                gdb.selected_inferior().write_memory(item["address"], flipped(data))
                item = reader.object(value, variable.name, key=variable.key, line=variable.line,
                                     block=variable.block, param=variable.param)
            objects.append(item)
        return {"function": function.name, "key": key, "file": os.path.basename(function.file),
                "line": frame.find_sal().line, "call_line": call_line,
                "live": function.live_blocks(frame), "first": first,
                "blocks": sorted(function.blocks.values()), "objects": objects, "names": names,
                "at_end": frame.pc() in function.teardowns or
                (frame.find_sal().line == function.closing_line and
                 self.session.source.code(function.file, function.closing_line) == "}")}

    def program_globals(self):
        return self.program.statics()

    def read_heap(self, reader):
        """The program's blocks, and those its library objects own, read as
        the type pointers to them, or their owners, say they hold. A block
        freed at an earlier stop that no pointer reaches any more is
        forgotten."""
        heap = []
        pointed = set(reader.pointees) | set(reader.owned)
        # Untyped blocks are read last, once the pointers in the typed ones
        # have said what they may hold, as in a linked list.
        typed = lambda item: item[0] in reader.pointees or item[0] in reader.owned
        for address, block in sorted(self.blocks.items(), key=lambda item: not typed(item)):
            if block.freed is not None and block.reported and \
                    not any(address <= other < address + block.size for other in pointed):
                del self.blocks[address]
                continue
            owned = reader.owned.pop(address, None)
            if owned is not None:
                block.element = (owned["element"], owned["count"])
            elif address in reader.pointees:
                kind = reader.pointees[address]
                step = kind.strip_typedefs().sizeof
                if step and block.size % step == 0:
                    block.element = (kind, block.size // step)
            item = {"id": "heap:%d" % block.number, "address": address, "size": block.size,
                    "how": block.how, "line": block.line, "function": block.function,
                    "freed": block.freed, "freed_now": block.freed is not None and
                    not block.reported, "owner": owned["owner"] if owned else None}
            block.reported = block.freed is not None
            heap.append(self.read_block(reader, item, block.element))
        heap.sort(key=lambda item: item["address"])
        for address, owned in sorted(reader.owned.items()):
            item = {"id": owned["id"], "address": address, "size": owned["size"], "how": "owned",
                    "line": None, "function": None, "freed": None, "freed_now": False,
                    "owner": owned["owner"]}
            heap.append(self.read_block(reader, item, (owned["element"], owned["count"])))
        return heap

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


def literal_text(data):
    text = data.rstrip(b"\0").decode("utf-8", errors="backslashreplace")
    return json_quote(text)


def json_quote(text):
    out = '"'
    for char in text:
        if char in '"\\':
            out += "\\" + char
        elif char == "\n":
            out += "\\n"
        elif char == "\t":
            out += "\\t"
        elif ord(char) < 32:
            out += "\\x%02x" % ord(char)
        else:
            out += char
    return out + '"'


def frame_key(frame):
    """A frame's name and base, which stays the same while it runs: an
    unoptimised build keeps the base in rbp."""
    return "%s@0x%x" % (short_name(frame.name()), int(frame.read_register("rbp")))


def value_text(value):
    """A value, as the record shows a leaf of its type."""
    kind = value.type.strip_typedefs()
    if kind.code == gdb.TYPE_CODE_PTR:
        return "0x%x" % int(value)
    if kind.code == gdb.TYPE_CODE_FLT and kind.sizeof in (4, 8):
        return float_text(struct.pack("<f" if kind.sizeof == 4 else "<d", float(value)),
                          kind.sizeof)
    if kind.code == gdb.TYPE_CODE_BOOL:
        return "true" if int(value) else "false"
    text = value.format_string(styling=False, max_elements=LIBRARY_ELEMENTS)
    return re.sub(r"\s+", " ", text)


def environment(shown):
    """NAME -> VALUE from what show environment prints."""
    found = {}
    for line in (shown or "").split("\n"):
        if "=" in line:
            name, value = line.split("=", 1)
            found[name] = value
    return found


class Watchdog:
    """Cuts a step of the source that runs longer than the session's step
    time, by interrupting the program, unless it is waiting for standard
    input: one thread for the whole session, armed for each step."""

    def __init__(self, session):
        self.session = session
        self.ready = threading.Condition()
        self.armed = None          # (pid, the run to tell of waiting for input)
        self.serial = 0
        self.cut = threading.Event()
        start_thread(self.watch)

    def arm(self, pid, hint, run):
        with self.ready:
            self.cut = threading.Event()
            self.armed = (pid, run if hint else None)
            self.serial += 1
            self.ready.notify()
            return self.cut

    def disarm(self):
        with self.ready:
            self.armed = None
            self.serial += 1
            self.ready.notify()

    def watch(self):
        with self.ready:
            while True:
                while self.armed is None:
                    self.ready.wait()
                serial = self.serial
                if self.ready.wait_for(lambda: self.serial != serial,
                                       self.session.step_seconds):
                    continue
                pid, run = self.armed
                if waits_for_input(pid):
                    if run is not None and not run.waiting_hint:
                        run.waiting_hint = True
                        self.session.hint("the program waits for standard input: type it, "
                                          "or end it with Ctrl-D")
                    continue
                if pid > 0:
                    self.cut.set()
                    try:
                        os.kill(pid, signal.SIGINT)
                    except OSError:
                        pass
                self.armed = None


# Every signal, as a set of numbers: signal.valid_signals() makes each an
# enum member, which takes longer than a step.
ALL_SIGNALS = set(int(number) for number in signal.valid_signals())


def start_thread(target):
    """Starts a thread with every signal blocked in it, as gdb's own are:
    a SIGCHLD delivered to it instead of to gdb would leave gdb waiting for
    it for ever. A thread takes the signal mask of the one that starts it."""
    old = signal.pthread_sigmask(signal.SIG_BLOCK, ALL_SIGNALS)
    try:
        threading.Thread(target=target, daemon=True).start()
    finally:
        signal.pthread_sigmask(signal.SIG_SETMASK, old)


def at_line_start():
    """Whether the program is stopped at the first instruction of a line,
    where a step of the source would stop."""
    pc = gdb.newest_frame().pc()
    return gdb.find_pc_line(pc).pc == pc


def waits_for_input(pid):
    """Whether the process is blocked reading its standard input."""
    try:
        with open("/proc/%d/syscall" % pid) as syscall:
            fields = syscall.read().split()
    except OSError:
        return False
    return len(fields) > 1 and fields[0] == "0" and int(fields[1], 16) == 0


# The session: both runs, side by side.

class Source:
    """The program's source files, as read."""

    def __init__(self):
        self.files = {}

    def lines(self, path):
        if path not in self.files:
            try:
                with open(path, encoding="utf-8", errors="replace") as source:
                    self.files[path] = source.read().split("\n")
            except OSError:
                self.files[path] = []
        return self.files[path]

    def code(self, path, line):
        return code_line(self.lines(path), line)

    def statement(self, path, line):
        return statement_at(lambda number: self.code(path, number), line)


class StandardInput:
    """The session's standard input, handed to each run through a FIFO of
    its own: both read the same bytes, whether they come from a terminal or a
    redirect."""

    def __init__(self, work, count):
        self.paths = []
        self.queues = []
        for number in range(count):
            path = os.path.join(work, "stdin-%d" % number)
            os.mkfifo(path)
            self.paths.append(path)
            self.queues.append(QueueWriter(path))
        start_thread(self.read)

    def read(self):
        while True:
            try:
                data = os.read(0, 65536)
            except OSError:
                data = b""
            for queue in self.queues:
                queue.put(data)
            if not data:
                return


class QueueWriter:
    def __init__(self, path):
        self.path = path
        self.items = []
        self.ready = threading.Condition()
        start_thread(self.write)

    def put(self, data):
        with self.ready:
            self.items.append(data)
            self.ready.notify()

    def write(self):
        try:
            descriptor = os.open(self.path, os.O_WRONLY)
        except OSError:
            return
        while True:
            with self.ready:
                while not self.items:
                    self.ready.wait()
                data = self.items.pop(0)
            if not data:
                os.close(descriptor)
                return
            try:
                os.write(descriptor, data)
            except OSError:
                return


class Session:
    """gdb set up for the view, and the runs it steps."""

    def __init__(self, step_seconds):
        self.step_seconds = step_seconds
        for command in ("set suppress-cli-notifications on", "set pagination off",
                        "set print inferior-events off", "set confirm off",
                        "set disassembly-flavor intel", "set inferior-tty /dev/null",
                        "set width 0", "set print thread-events off",
                        # Each step resumes both inferiors' breakpoints;
                        # kept inserted, they are not taken out and put back
                        # at every stop, which halves the time of a step.
                        "set breakpoint always-inserted on"):
            gdb.execute(command)
        try:
            gdb.execute("set debuginfod enabled off", to_string=True)
        except gdb.error:
            pass
        # The program is started by a shell, which sends its output to a file:
        # a POSIX one, whatever the reader's login shell. The program's own
        # environment keeps the reader's: gdb took it when it started.
        os.environ["SHELL"] = "/bin/sh"
        self.program = Program()
        self.source = Source()
        self.events = Events()
        self.watchdog = Watchdog(self)
        self.printers()

    def printers(self):
        """The libstdc++ pretty-printers, which gdb loads only beside the
        shared library: the debug build links it statically."""
        for directory in sorted(glob.glob("/usr/share/gcc*/python")):
            if os.path.isdir(os.path.join(directory, "libstdcxx")):
                if directory not in sys.path:
                    sys.path.insert(0, directory)
                try:
                    from libstdcxx.v6.printers import register_libstdcxx_printers
                    register_libstdcxx_printers(None)
                except Exception:  # a library's printers are its own affair
                    pass
                return

    def quietly(self, command):
        """Runs a gdb command with whatever gdb says about it sent nowhere:
        some of it goes straight to gdb's standard output, past to_string."""
        gdb.flush()
        sys.stdout.flush()
        saved = os.dup(1)
        nowhere = os.open(os.devnull, os.O_WRONLY)
        os.dup2(nowhere, 1)
        try:
            return gdb.execute(command, to_string=True)
        finally:
            gdb.flush()
            os.dup2(saved, 1)
            os.close(saved)
            os.close(nowhere)

    def hint(self, text):
        os.write(1, ("(%s)\n" % text).encode())

    def start(self, run, output, stdin):
        """Runs the program to main in the run's inferior."""
        run.output = output
        run.select()
        run.breakpoints.append(gdb.Breakpoint("main", internal=True))
        self.events.stops.pop(run.number, None)
        self.quietly("run > %s 2> %s < %s" % (shlex.quote(output), shlex.quote(output + ".stderr"),
                                             shlex.quote(stdin)))
        if run.number in self.events.exits:
            raise Refused("the program ended before main")
        frame = gdb.newest_frame()
        if self.program.function(frame) is None or not self.program.function(frame).is_main:
            raise Refused("the program did not stop in main")
        architecture = frame.architecture().name()
        if architecture != "i386:x86-64":
            raise Refused("the memory view reads x86-64 programs only, and %s is %s"
                          % (shown_path(self.program.executable), architecture))
        self.program.read_sections()
        run.breakpoints.append(FreeCall(run))
        try:
            gdb.parse_and_eval("&%s" % CATCH)
            run.breakpoints.append(gdb.Breakpoint(CATCH, internal=True))
        except (gdb.error, RuntimeError):
            pass            # a program with no exceptions
        self.past_closing_code()
        main = self.program.function(gdb.newest_frame())
        for pc in main.teardowns:
            run.breakpoints.append(gdb.Breakpoint("*0x%x" % pc, internal=True))

    def past_closing_code(self):
        """At main's breakpoint, on past code of its closing brace that runs
        first, as g++ puts some for a variable-length array, to the first
        statement."""
        frame = gdb.newest_frame()
        main = self.program.function(frame)
        if frame.find_sal().line == main.closing_line and frame.pc() != main.closing_pc:
            self.quietly("step")

    def add_inferior(self):
        """A second inferior of the same program, with the same environment
        as the first, so that both have the same addresses."""
        text = self.quietly("add-inferior -exec %s" % shlex.quote(self.program.executable))
        match = re.search(r"inferior (\d+)", text or "")
        number = int(match.group(1)) if match else max(i.num for i in gdb.inferiors())
        first = environment(self.quietly("show environment"))
        self.quietly("inferior %d" % number)
        second = environment(self.quietly("show environment"))
        # gdb takes each inferior's environment from its own as it is then,
        # and since the first was made, the view has set SHELL and gdb's
        # Python LC_CTYPE where the reader had none.
        for name in sorted(set(second) - set(first)):
            self.quietly("unset environment %s" % name)
        for name, value in sorted(first.items()):
            if second.get(name) != value:
                self.quietly("set environment %s %s" % (name, value))
        self.quietly("inferior 1")
        return number

    def kill(self, run):
        try:
            run.select()
            self.quietly("kill")
        except gdb.error:
            pass


def main_line_at_end(snapshot):
    """Whether a stop is main's last: at its epilogue, or at its closing
    brace."""
    frames = snapshot["frames"]
    return len(frames) == 1 and frames[0]["at_end"]


def run_side_by_side(session, on_stop, stop_limit):
    """Steps the program and its flipped copy together, calling on_stop with
    each stop's two snapshots, the second None once the copy has left the
    program's path, and returns how the run ended, what the program wrote
    after the last stop and what it wrote on standard error."""
    work = tempfile.mkdtemp(prefix="memory-view-")
    first = Run(session, 1)
    second = Run(session, session.add_inferior(), flip=True)
    stdin = StandardInput(work, 2)
    copy = second
    end_snapshot = None
    returned = False
    try:
        session.start(first, os.path.join(work, "first"), stdin.paths[0])
        session.start(second, os.path.join(work, "second"), stdin.paths[1])
        count = 0
        while True:
            a = first.snapshot()
            a["wrote"] = first.wrote()
            b = copy.snapshot() if copy is not None else None
            if count == 0 and b is not None and \
                    [frame["key"] for frame in a["frames"]] != [frame["key"] for frame in b["frames"]]:
                raise Refused("the flipped copy of the run is at other addresses than the run, "
                              "so the two cannot be compared")
            count += 1
            on_stop(a, b)
            if main_line_at_end(a):
                returned = True
                break
            if count >= stop_limit:
                first.end = {"kind": "limit", "stops": stop_limit}
                break
            outcome = first.step()
            if outcome == "cut":
                first.end = {"kind": "cut", "seconds": session.step_seconds, "line": a["line"]}
                break
            if outcome == "ended":
                first.end["line"] = a["line"]
                if first.end["kind"] == "signal":
                    # Stopped where the signal came: its memory can still be read.
                    end_snapshot = first.snapshot()
                    first.end["line"] = end_snapshot["frames"][0]["line"]
                break
            if copy is not None:
                here = first.position()
                if copy.step() is not None or copy.position() != here:
                    session.kill(copy)
                    copy = None
        if first.end is None:
            # The rest of the run, with nothing more to read of it: main's
            # return, what runs at exit, and the exit.
            first.select()
            for breakpoint in first.breakpoints:
                if breakpoint.is_valid():
                    breakpoint.enabled = False
            outcome = first.bounded("continue")
            if outcome is None:
                first.end = {"kind": "stopped"}
            first.end = first.end or {"kind": "stopped"}
            if returned and first.end.get("kind") == "exited":
                first.end["after_main"] = True
        rest = first.wrote()
        with open(first.output + ".stderr", "rb") as error:
            errors = error.read().decode("utf-8", errors="backslashreplace")
        return first.end, rest, errors, end_snapshot
    finally:
        for run in (first, second):
            session.kill(run)
        shutil.rmtree(work, ignore_errors=True)
