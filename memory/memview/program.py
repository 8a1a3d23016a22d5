# SPDX-FileCopyrightText: 2026 The pointers authors
# SPDX-License-Identifier: CC0-1.0

"""The program under gdb, as its debugging information describes it: its own
source (the files in the directory of main's), its functions with their
blocks, variables, lines and instructions, its globals and static locals,
and the frames of its own functions on the stack."""

import os
import re

import gdb

from . import Refused, lines, x86
from .names import compiler_of, short_name, shown_path
from .source import is_control, part_at
from .stops import part_starts

USAGE = "gdb -q -batch -x memory/view.py build-debug/pointers"
DEBUG_BUILD = ("use the debug build: cmake -S . -B build-debug -DCMAKE_BUILD_TYPE=Debug && "
               "cmake --build build-debug, then " + USAGE)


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
        self.pointer = code == gdb.TYPE_CODE_PTR
        self.static = symbol.addr_class == gdb.SYMBOL_LOC_STATIC


class Function:
    """One of the program's own functions: its blocks and variables, its
    line-table entries and instructions, where its body starts and where its
    frame is undone, and its calls to allocation functions."""

    def __init__(self, program, block, is_main):
        self.symbol = block.function
        self.name = short_name(self.symbol.name)
        self.start, self.end = block.start, block.end
        self.symtab = self.symbol.symtab
        self.file = self.symtab.fullname()
        self.is_main = is_main
        self.line_pcs = program.statements(self.symtab, self.start, self.end)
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
        self.instructions = [x86.Instruction(item["addr"], item["length"], item["asm"])
                             for item in architecture.disassemble(self.start, self.end - 1)]
        self.at = {instruction.address: instruction for instruction in self.instructions}
        self.entry_starts = set(pc for pc, _ in self.line_pcs)
        self.head_lines = set(line for _, line in self.line_pcs
                              if program.is_head(self.file, line))
        # Where each part of the head of a loop or an if starts: the line's
        # entries, and the places in its code that a jump goes to, such as
        # the test g++ puts after the step, which its line-table entry does
        # not begin.
        self.part_starts = set(pc for pc, line in self.line_pcs if line in self.head_lines)
        for instruction in self.instructions:
            target, _ = instruction.direct_target()
            if instruction.is_jump() and target is not None and self.start <= target < self.end:
                entry = self.entry_of(target)
                if entry is not None and entry[1] in self.head_lines:
                    self.part_starts.add(target)
        # And where the code of such a line goes on to another part's, told
        # by the columns of the line table's rows: on a line that holds a
        # whole loop, its statement too, clang++ marks only the first row as
        # the start of a statement, and gdb's table keeps none of g++'s rows
        # after one with a discriminator.
        rows = program.line_rows(self.start, self.end, self.line_pcs)
        head_rows = {}
        for at, row in enumerate(rows):
            if row.line in self.head_lines:
                following = rows[at + 1].address if at + 1 < len(rows) else self.end
                head_rows.setdefault(row.line, []).append(
                    (row.address, row.column, self.only_jumps_between(row.address, following)))
        for line, found in head_rows.items():
            text = program.texts.lines(self.file)[line - 1]
            self.part_starts.update(part_starts(found, lambda column: part_at(text, column)))
        self.stop_points = self.entry_starts | self.part_starts
        self.boundaries = sorted(self.stop_points)
        self.teardowns = self.teardown_pcs()
        # Where the body starts: past the code that sets up its frame, at
        # the function's second line-table entry, as gdb's breakpoint on a
        # function is; for a function whose body shares the line of its
        # braces, that entry is on the same line.
        later = [pc for pc, _ in self.line_pcs if pc > self.start]
        self.body_pc = later[0] if later else self.start
        # Where the code that leaves the function starts: the line-table
        # entry of its last ret. g++ puts other code on that line too, before
        # the body, for a variable-length array; a function that never
        # returns has none.
        rets = [instruction.address for instruction in self.instructions
                if instruction.is_return()]
        entries = [(pc, line) for pc, line in self.line_pcs if rets and pc <= rets[-1]]
        self.closing_pc, self.closing_line = entries[-1] if entries else (None, None)

    def teardown_pcs(self):
        """The first instruction of each epilogue: from there on the stack
        pointer moves back over the locals, so the function's last stop is
        made there, with its locals still in the frame."""
        pcs = set()
        for at, instruction in enumerate(self.instructions):
            if not instruction.is_return():
                continue
            first = at
            while first > 0 and x86.EPILOGUE.match(self.instructions[first - 1].text):
                first -= 1
            pcs.add(self.instructions[first].address)
        return pcs

    def entry_of(self, pc):
        """The line-table entry a pc is in: (its first pc, its line)."""
        found = None
        for start, line in self.line_pcs:
            if start > pc:
                break
            found = (start, line)
        return found

    def part_of(self, pc):
        """The start of the entry, or the part of a head, that pc is in."""
        found = None
        for start in self.boundaries:
            if start > pc:
                break
            found = start
        return found

    def part_instructions(self, start):
        """The instructions from start to the next entry or part."""
        later = [pc for pc in self.boundaries if pc > start]
        end = later[0] if later else self.end
        return [instruction for instruction in self.instructions
                if start <= instruction.address < end]

    def only_jumps(self, start):
        """Whether the part that starts at start holds only jumps, as the
        one a while loop starts with, which goes to its test: no stop is
        made there."""
        later = [pc for pc in self.boundaries if pc > start]
        return self.only_jumps_between(start, later[0] if later else self.end)

    def only_jumps_between(self, start, end):
        """Whether the code from start to end holds only jumps."""
        return all(instruction.is_jump() or instruction.mnemonic.startswith("nop")
                   for instruction in self.instructions if start <= instruction.address < end)

    def is_head_part(self, start):
        """Whether a part starts at start, one of two or more of a line that
        is the head of a loop or an if."""
        if start not in self.part_starts:
            return False
        line = self.entry_of(start)[1]
        return sum(1 for pc in self.part_starts if self.entry_of(pc)[1] == line) > 1

    def entry_facts(self, start):
        """What the part of a head that starts at start is, for its name:
        whether it holds the test (a conditional jump), whether it comes
        first on its line, and whether it goes on to the test, as a for
        loop's step does."""
        line = self.entry_of(start)[1]
        same = sorted(pc for pc in self.part_starts if self.entry_of(pc)[1] == line)
        tests = set(pc for pc in same if any(instruction.condition() for instruction in
                                             self.part_instructions(pc)))
        instructions = self.part_instructions(start)
        follows = None
        if instructions:
            last = instructions[-1]
            target, _ = last.direct_target()
            if last.mnemonic == "jmp" and target is not None:
                follows = self.part_of(target)
            elif not last.is_jump() or last.condition():
                later = [pc for pc in self.boundaries if pc > start]
                follows = later[0] if later else None
        return {"test": start in tests, "first": bool(same) and start == same[0],
                "to_test": follows in tests}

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

    def __init__(self, texts, moment=False):
        self.texts = texts        # the source files, as read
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
        if re.search(r"(?:^| )-fsanitize=", producer):
            raise Refused("%s is built with a sanitizer, which moves the program's objects to "
                          "memory of its own: %s" % (shown_path(self.executable), DEBUG_BUILD))
        self.compiler = compiler_of(producer)
        self.source = main.symtab.fullname()
        if not os.path.exists(self.source):
            raise Refused("the source of main, %s, is not there" % self.source)
        if not moment and os.path.getmtime(self.source) > os.path.getmtime(self.executable):
            raise Refused("%s has changed since %s was built: build it again"
                          % (os.path.basename(self.source), shown_path(self.executable)))
        self.source_dir = os.path.dirname(self.source)
        self.main = main
        self.functions = {}
        self.skipped = set()
        self.sections = []
        self.found_statics = None
        self.stmt_tables = {}
        self.line_table = None

    def is_head(self, path, line):
        """Whether a line of the program's source is the head of a loop or
        an if."""
        return is_control(self.texts.code(path, line))

    def own(self, symtab):
        return symtab is not None and symtab.fullname().startswith(self.source_dir + os.sep)

    def statements(self, symtab, start, end):
        """The line-table entries of a function that start a statement, (pc,
        line) in the order of their pcs: gdb's own table, less the entries
        it marks as not a statement's start. gdb's command prints the table
        as the executable has it, before the program is loaded at its
        address; Python gives it where the program is."""
        path = symtab.fullname()
        if path not in self.stmt_tables:
            table = list(symtab.linetable())
            not_stmt = set()
            try:
                text = gdb.execute("maint info line-table %s$"
                                   % re.escape(os.path.basename(path)), to_string=True)
                # The table of this file, of those whose names end the same.
                sections = re.split(r"^symtab: ", text, flags=re.M)
                text = next((section for section in sections
                             if section.split(" (")[0].strip() == path), "")
                rows = re.findall(r"^\d+\s+(\d+|END)\s+(0x[0-9a-f]+)\s+([YN])?", text, re.M)
                rows = [(int(pc, 16), flag) for line, pc, flag in rows if line != "END"]
                if rows and table:
                    offset = table[0].pc - rows[0][0]
                    not_stmt = set(pc + offset for pc, flag in rows if flag != "Y")
            except gdb.error:
                pass
            self.stmt_tables[path] = (table, not_stmt)
        table, not_stmt = self.stmt_tables[path]
        entries = {}
        for entry in table:
            if start <= entry.pc < end and entry.line > 0 and entry.pc not in not_stmt:
                entries[entry.pc] = entry.line
        return sorted(entries.items())

    def line_rows(self, start, end, entries):
        """The line table's rows of the code from start to end, with their
        columns, read from the executable once (lines.read); entries
        are gdb's, (pc, line) each."""
        if self.line_table is None:
            self.line_table = lines.read(self.executable)
        return self.line_table.function_rows(start, end, entries)

    def function(self, frame):
        """The Function of a frame of the program's own code, or None."""
        symbol = frame.function()
        if symbol is None or not self.own(symbol.symtab):
            return None
        return self.function_at(frame.pc(), symbol)

    def function_at(self, pc, symbol=None):
        """The Function whose code holds pc, if it is the program's own."""
        block = gdb.block_for_pc(pc)
        while block is not None and block.function is None:
            block = block.superblock
        if block is None or not self.own(block.function.symtab):
            return None
        if block.start not in self.functions:
            self.functions[block.start] = Function(self, block,
                                                   block.function.name == self.main.name)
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

    def own_frames(self, frame=None):
        """The frames of the program's own functions, innermost first, up to
        main's: (gdb.Frame, Function) each."""
        frame = frame or gdb.newest_frame()
        while frame is not None:
            function = self.function(frame)
            if function is not None:
                yield frame, function
                if function.is_main:
                    return
            frame = frame.older()


def frame_key(frame):
    """A frame's name and base, which stays the same while it runs: an
    unoptimised build keeps the base in rbp."""
    return "%s@0x%x" % (short_name(frame.name()), int(frame.read_register(x86.FRAME_BASE)))
