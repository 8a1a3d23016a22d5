# SPDX-FileCopyrightText: 2026 The pointers authors
# SPDX-License-Identifier: CC0-1.0

"""lines.py, source.part_at and stops.part_starts: the line table's rows
with their columns, read from the .debug_line of real builds, and the parts
of the head of a loop told apart by them."""

import os
import unittest

from memview import lines, source, stops

PROGRAMS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "programs")

# The .debug_line sections of programs/one_line_loop.cpp and long_loop.cpp,
# built in that directory as memory.bats builds them: g++ 12 writes DWARF 5,
# clang++ 14 here DWARF 4.
DEBUG_LINE = {
    ("one_line_loop", "g++"): bytes.fromhex(
        "a0000000050008002a000000010101fb0e0d00010101010000000100000101011f0100000000"
        "02011f020f022300000000230000000005120009022911000000000000030901051f74052258"
        "050c30050883050c83050374052b000204032e0523000204039e050300020403660515000204"
        "014a050c67050374052b000204032e052800020403580503000204034a0515000204014a050e"
        "9105118205013d0202000101"),
    ("one_line_loop", "clang++"): bytes.fromhex(
        "90000000040029000000010101fb0e0d000101010100000001000001006f6e655f6c696e655f"
        "6c6f6f702e63707000000000000009023011000000000000030901051f0a74051d063c05143c"
        "0500063e05080ae5050c830515067405034a052c6605263c052374051b82050390050c065905"
        "150674050374052b6605284a052082050390050e0659050a06820503580206000101"),
    ("long_loop", "g++"): bytes.fromhex(
        "73000000050008002a000000010101fb0e0d00010101010000000100000101011f0100000000"
        "02011f020f0223000000002300000000050c00090229110000000000001805084b050c830503"
        "74050c000204032f05090002040358050300020403490515000204014a050e9305118205013d"
        "0202000101"),
    ("long_loop", "clang++"): bytes.fromhex(
        "65000000040025000000010101fb0e0d000101010100000001000001006c6f6e675f6c6f6f70"
        "2e637070000000000000090230110000000000001805080aad050c8305150674050374050c06"
        "670509064a0520068105030690050e065b050a06820503580202000101"),
}

# The rows of each build whose code is only a jump, from its disassembly:
# g++'s jmp to the test after a loop's start; clang++'s jge out of a loop
# and jmp back to its test.
ONLY_JUMPS = {("one_line_loop", "g++"): {0x114e, 0x1171},
              ("one_line_loop", "clang++"): {0x1162, 0x1183, 0x1196, 0x11b1},
              ("long_loop", "g++"): {0x113c}, ("long_loop", "clang++"): {0x1151, 0x116c}}
# Where gdb puts the program, which it runs with address randomisation off.
LOADED = 0x555555554000


def head(program, line):
    with open(os.path.join(PROGRAMS, program + ".cpp"), encoding="utf-8") as text:
        return text.read().split("\n")[line - 1]


def rows_of_line(program, compiler, line):
    return [(row.address, row.column, row.is_stmt)
            for sequence in lines.LineTable(DEBUG_LINE[program, compiler]).sequences
            for row in sequence if row.line == line and not row.end]


class Reading(unittest.TestCase):
    def test_each_compilers_rows_are_read_with_their_columns_and_is_stmt(self):
        # As llvm-dwarfdump --debug-line prints them. g++ marks every row as
        # a statement's start, clang++ only the first of the line.
        self.assertEqual(rows_of_line("one_line_loop", "g++", 15),
                         [(0x116a, 12, True), (0x1171, 3, True), (0x1173, 43, True),
                          (0x1178, 40, True), (0x117c, 3, True), (0x1180, 21, True)])
        self.assertEqual(rows_of_line("one_line_loop", "clang++", 15),
                         [(0x1188, 12, True), (0x118f, 21, False), (0x1196, 3, False),
                          (0x119c, 43, False), (0x11a0, 40, False), (0x11a8, 32, False),
                          (0x11b1, 3, False)])
        table = lines.LineTable(DEBUG_LINE["one_line_loop", "g++"])
        self.assertEqual([len(sequence) for sequence in table.sequences], [21])
        self.assertEqual([(row.address, row.end) for row in table.sequences[0][-2:]],
                         [(0x1194, False), (0x1196, True)])
        for broken in (b"", b"\x05\x00", DEBUG_LINE["one_line_loop", "g++"][:80]):
            self.assertEqual(lines.LineTable(broken).sequences, [], broken)

    def test_a_functions_rows_are_found_where_gdb_has_it_with_those_gdb_left_out(self):
        # gdb's rows of main in the g++ build, where it ran the program: of
        # each loop's line it keeps none after the first with a
        # discriminator.
        entries = [(LOADED + pc, line) for pc, line in
                   ((0x1137, 12), (0x113f, 13), (0x1147, 14), (0x114e, 14), (0x116a, 15),
                    (0x1171, 15), (0x1189, 16), (0x1191, 16), (0x1194, 17))]
        start, end = LOADED + 0x1137, LOADED + 0x1196
        table = lines.LineTable(DEBUG_LINE["one_line_loop", "g++"])
        found = table.function_rows(start, end, entries)
        self.assertEqual([(row.address - LOADED, row.line, row.column) for row in found
                          if row.line == 15],
                         [(0x116a, 15, 12), (0x1171, 15, 3), (0x1173, 15, 43),
                          (0x1178, 15, 40), (0x117c, 15, 3), (0x1180, 15, 21)])
        self.assertEqual([row.address - LOADED for row in found][:3], [0x1137, 0x113f, 0x1147])
        self.assertEqual(len(found), 17)
        # Rows that are not this code's fit nowhere, and give none.
        self.assertEqual(table.function_rows(start, end, [(pc, line + 1) for pc, line in entries]),
                         [])
        self.assertEqual(table.function_rows(start + 2, end, entries), [])
        self.assertEqual(table.function_rows(start, end, []), [])


    def test_a_leb128_number_signed_or_not_as_dwarf_writes_it(self):
        # The examples of the DWARF standard, with the byte after each.
        unsigned = [(b"\x02", 2), (b"\x7f", 127), (b"\x80\x01", 128), (b"\x81\x01", 129),
                    (b"\x82\x01", 130), (b"\xb9\x64", 12857)]
        signed = [(b"\x02", 2), (b"\x7e", -2), (b"\xff\x00", 127), (b"\x81\x7f", -127),
                  (b"\x80\x01", 128), (b"\x80\x7f", -128)]
        for data, value in unsigned:
            self.assertEqual(lines.uleb(data + b"\x05", 0), (value, len(data)), data)
        for data, value in signed:
            self.assertEqual(lines.sleb(data + b"\x05", 0), (value, len(data)), data)


class Parts(unittest.TestCase):
    def test_a_column_is_in_the_part_of_the_head_written_there(self):
        loop = head("one_line_loop", 15)
        self.assertEqual(loop, "  for (int k = 0; k < 100000; k++) sum += k;")
        cases = [
            (loop, [(3, None), (7, None), (8, "start"), (12, "start"), (17, None),
                    (19, "test"), (21, "test"), (28, "test"), (29, None), (31, "step"),
                    (32, "step"), (34, None), (37, "body"), (40, "body"), (43, "body"),
                    (0, None)]),
            ("\twhile (x < 3) x++;", [(2, None), (9, "test"), (14, None), (16, "body")]),
            ("  if (x == 0) y = 1; // one", [(7, "test"), (15, "body")]),
            # The variable of a range-based for is given each element as a
            # pass starts, with the statement; the range at the start.
            ("  for (int v : a) s += v;", [(12, "body"), (14, "start"), (16, "start"),
                                          (21, "body")]),
            ("  for (auto v : std::vector<int>{1}) s += v;", [(13, "body"), (17, "start"),
                                                             (20, "start")]),
            # Columns count bytes: "é" is two.
            ('  for (const char *p = "é"; *p; p++) n++;', [(28, None), (30, "test"),
                                                          (32, None), (35, "step")]),
            ("  x = 1;", [(3, None), (7, None)]),
        ]
        for text, columns in cases:
            for column, part in columns:
                self.assertEqual(source.part_at(text, column), part, (text, column))

    def test_the_parts_of_a_loops_head_start_where_its_rows_go_on_to_another_parts_code(self):
        # The start, the test, the statement and the step of a loop on one
        # line, the statement's call among them; over several lines, the
        # parts that the rows gdb marks as statements' starts and the jumps
        # into the line give already.
        cases = [
            ("one_line_loop", "g++", 14, [0x1147, 0x1150, 0x1160, 0x1164]),
            ("one_line_loop", "g++", 15, [0x116a, 0x1173, 0x117c, 0x1180]),
            ("one_line_loop", "clang++", 14, [0x1157, 0x115e, 0x1168, 0x117a]),
            ("one_line_loop", "clang++", 15, [0x1188, 0x118f, 0x119c, 0x11a8]),
            ("long_loop", "g++", 9, [0x1135, 0x1147, 0x114b]),
            ("long_loop", "clang++", 9, [0x1143, 0x114a, 0x1163]),
        ]
        for program, compiler, line, starts in cases:
            text = head(program, line)
            rows = [(pc, column, pc in ONLY_JUMPS[program, compiler])
                    for pc, column, _ in rows_of_line(program, compiler, line)]
            self.assertEqual(stops.part_starts(rows, lambda column: source.part_at(text, column)),
                             starts, (program, compiler, line))


if __name__ == "__main__":
    unittest.main()
