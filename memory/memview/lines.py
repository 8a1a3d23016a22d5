# SPDX-FileCopyrightText: 2026 The pointers authors
# SPDX-License-Identifier: CC0-1.0

"""The line table as the executable's debugging information holds it: every
row of the DWARF line programs in .debug_line, with its column and whether
it starts a statement. Pure Python.

gdb's own table has no columns, and keeps a row on the same line as the row
before it only while that line has had no discriminator, so g++'s rows for
the statement, the step and the test of a loop on one line are not in it.
The columns tell the parts of such a line apart: the start, the test, the
step and the statement of a loop each have code of their own, at the
columns of their text.

It reads a 64-bit little-endian ELF file, as x86-64 Linux has, and the line
programs of DWARF 2 to 5, in 32-bit or 64-bit DWARF, in a section
compressed with zlib or not."""

import struct
import zlib

SHF_COMPRESSED = 0x800
ELFCOMPRESS_ZLIB = 1


class Row:
    """A row of a line program: the address of its first instruction, its
    file (an index into its unit's file table), line and column, whether
    it starts a statement (is_stmt), and whether it ends its sequence."""

    __slots__ = ("address", "unit", "file", "line", "column", "is_stmt", "end")

    def __init__(self, address, unit, file, line, column, is_stmt, end):
        self.address, self.unit, self.file = address, unit, file
        self.line, self.column, self.is_stmt, self.end = line, column, is_stmt, end

    def __repr__(self):
        return "Row(0x%x, %d:%d:%d%s%s)" % (self.address, self.file, self.line, self.column,
                                            "" if self.is_stmt else " not stmt",
                                            " end" if self.end else "")


def sections(executable, wanted):
    """The contents of the sections named in wanted of an open ELF file,
    {name: contents}; none of a file that is no 64-bit little-endian ELF."""
    header = executable.read(64)
    if len(header) < 64 or header[:4] != b"\x7fELF" or header[4] != 2 or header[5] != 1:
        return {}
    shoff, = struct.unpack_from("<Q", header, 0x28)
    shentsize, shnum, shstrndx = struct.unpack_from("<HHH", header, 0x3a)
    executable.seek(shoff)
    table = executable.read(shentsize * shnum)
    headers = [struct.unpack_from("<IIQQQQ", table, index * shentsize)
               for index in range(shnum)]
    if not 0 < shstrndx < len(headers):
        return {}

    def contents(index):
        _, kind, flags, _, offset, size = headers[index]
        if kind == 8:                   # SHT_NOBITS: no contents in the file
            return b""
        executable.seek(offset)
        data = executable.read(size)
        if flags & SHF_COMPRESSED:
            compression, = struct.unpack_from("<I", data)
            data = zlib.decompress(data[24:]) if compression == ELFCOMPRESS_ZLIB else b""
        return data

    names = contents(shstrndx)
    found = {}
    for index, (name, *_) in enumerate(headers):
        title = names[name:names.index(b"\0", name)].decode("latin-1")
        if title in wanted:
            found[title] = contents(index)
    return found


def leb128(data, at, signed=False):
    """The LEB128 number in data at `at`, seven bits a byte, lowest first,
    and where the next begins."""
    value = shift = 0
    while True:
        byte = data[at]
        at += 1
        value |= (byte & 0x7f) << shift
        shift += 7
        if byte < 0x80:
            if signed and byte & 0x40:
                value -= 1 << shift
            return value, at


def uleb(data, at):
    return leb128(data, at)


def sleb(data, at):
    return leb128(data, at, signed=True)


def rows_of(debug_line):
    """Every row of every line program in the contents of .debug_line, in
    the order of the programs; each program's offset is its rows' unit."""
    rows = []
    at = 0
    while at + 4 <= len(debug_line):
        unit = at
        length, = struct.unpack_from("<I", debug_line, at)
        at += 4
        offset_size = 4
        if length == 0xffffffff:
            length, = struct.unpack_from("<Q", debug_line, at)
            at += 8
            offset_size = 8
        end = at + length
        version, = struct.unpack_from("<H", debug_line, at)
        at += 2
        if version >= 5:
            at += 2                     # address_size, segment_selector_size
        header_length = int.from_bytes(debug_line[at:at + offset_size], "little")
        at += offset_size
        program = at + header_length
        minimum_length = debug_line[at]
        at += 1
        if version >= 4:
            at += 1                     # maximum_operations_per_instruction
        default_is_stmt = bool(debug_line[at])
        line_base = struct.unpack_from("<b", debug_line, at + 1)[0]
        line_range = debug_line[at + 2]
        opcode_base = debug_line[at + 3]
        lengths = debug_line[at + 4:at + 4 + opcode_base - 1]
        if version < 2 or version > 5 or not line_range:
            at = end
            continue
        rows.extend(run_program(debug_line, program, end, unit, minimum_length,
                                default_is_stmt, line_base, line_range, opcode_base,
                                lengths))
        at = end
    return rows


def run_program(data, at, end, unit, minimum_length, default_is_stmt, line_base, line_range,
                opcode_base, lengths):
    """The rows of one line program, run by DWARF's state machine."""
    rows = []

    def reset():
        return {"address": 0, "file": 1, "line": 1, "column": 0, "is_stmt": default_is_stmt}

    state = reset()

    def emit(ends=False):
        rows.append(Row(state["address"], unit, state["file"], state["line"], state["column"],
                        state["is_stmt"], ends))

    while at < end:
        opcode = data[at]
        at += 1
        if opcode >= opcode_base:
            adjusted = opcode - opcode_base
            state["address"] += (adjusted // line_range) * minimum_length
            state["line"] += line_base + adjusted % line_range
            emit()
        elif opcode == 0:
            size, at = uleb(data, at)
            following = at + size
            extended = data[at] if size else None
            if extended == 1:           # DW_LNE_end_sequence
                emit(ends=True)
                state = reset()
            elif extended == 2:         # DW_LNE_set_address
                state["address"] = int.from_bytes(data[at + 1:following], "little")
            at = following
        elif opcode == 1:               # DW_LNS_copy
            emit()
        elif opcode == 2:               # DW_LNS_advance_pc
            value, at = uleb(data, at)
            state["address"] += value * minimum_length
        elif opcode == 3:               # DW_LNS_advance_line
            value, at = sleb(data, at)
            state["line"] += value
        elif opcode == 4:               # DW_LNS_set_file
            state["file"], at = uleb(data, at)
        elif opcode == 5:               # DW_LNS_set_column
            state["column"], at = uleb(data, at)
        elif opcode == 6:               # DW_LNS_negate_stmt
            state["is_stmt"] = not state["is_stmt"]
        elif opcode == 8:               # DW_LNS_const_add_pc
            state["address"] += ((255 - opcode_base) // line_range) * minimum_length
        elif opcode == 9:               # DW_LNS_fixed_advance_pc
            state["address"] += struct.unpack_from("<H", data, at)[0]
            at += 2
        else:
            # DW_LNS_set_basic_block, prologue_end, epilogue_begin, set_isa,
            # and any the program's header says the length of.
            for _ in range(lengths[opcode - 1] if opcode - 1 < len(lengths) else 0):
                _, at = uleb(data, at)
    return rows


def read(path):
    """The line table of the executable at path; an empty one where it has
    none that can be read."""
    try:
        with open(path, "rb") as executable:
            return LineTable(sections(executable, (".debug_line",)).get(".debug_line", b""))
    except (OSError, IndexError, ValueError, struct.error, zlib.error):
        return LineTable(b"")


class LineTable:
    """The rows of the contents of a .debug_line section, in sequences:
    the rows of a run of code, each sequence's last row its end."""

    def __init__(self, debug_line):
        try:
            rows = rows_of(debug_line)
        except (IndexError, ValueError, struct.error):
            rows = []
        self.sequences = []
        sequence = []
        for row in rows:
            sequence.append(row)
            if row.end:
                self.sequences.append(sequence)
                sequence = []

    def function_rows(self, start, end, entries):
        """The rows of a function's code, from start to end where the
        program is loaded, with those addresses: the rows of the file of its
        first row, the function's own, the last of those at one address, in
        the order of their addresses. entries are gdb's rows of the
        function, (pc, line) each, which tell how far the code was moved
        from the executable's addresses: a function whose place no move
        fits has none."""
        if not entries:
            return []
        first_pc, first_line = entries[0]
        wanted = set(entries)
        for sequence in self.sequences:
            for candidate in sequence:
                if candidate.line != first_line or candidate.end:
                    continue
                offset = first_pc - candidate.address
                inside, pairs = {}, set()
                for row in sequence:
                    if not row.end and start <= row.address + offset < end:
                        inside[row.address + offset] = row
                        pairs.add((row.address + offset, row.line))
                if start not in inside or not wanted <= pairs:
                    continue
                file = inside[start].file
                return [Row(pc, row.unit, row.file, row.line, row.column, row.is_stmt, False)
                        for pc, row in sorted(inside.items()) if row.file == file]
        return []
