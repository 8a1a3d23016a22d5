#!/usr/bin/env bats
# SPDX-FileCopyrightText: 2026 The pointers authors
# SPDX-License-Identifier: CC0-1.0

# The parts of the memory view that need no gdb, each module's own tests in
# memory/tests/, run under plain python3 as any Python runs them: what a
# record holds, what a pointer points at, the machine's instructions, the
# access trace, the rules a statement breaks, the statements and stops of
# the source, how each state looks and the settings, how a text of the run
# is written, the pictures, the table, the page, the comparison and
# memcheck's verdict, and the files a run writes.

load test_helper

setup() {
  command -v python3 >/dev/null || skip "python3 is not installed"
}

# Runs the unittest module memory/tests/$1.py.
unit_tests() {
  (cd "$POINTERS_SOURCE_DIR/memory" && python3 -B -m unittest "tests.$1" 2>&1)
}

@test "records: values and states, what a pointer points at, each object's life, and the stops of captured runs" {
  unit_tests test_model
}

@test "x86: the memory each instruction reads and writes, from gdb's Intel syntax, and its conditions" {
  unit_tests test_x86
}

@test "trace: each access a statement makes, the pointer it went through, its origin and its taint" {
  unit_tests test_trace
}

@test "accesses: what a statement read and wrote, through which pointer, and each rule it broke" {
  unit_tests test_accesses
}

@test "source and stops: statements over lines, the parts of a head, each stop's key and title" {
  unit_tests test_source
}

@test "looks and settings: how each state and mark looks, and each setting parsed or refused" {
  unit_tests test_tables
}

@test "text: every byte of a run written the same way, and safe, for the terminal, the pictures and the page" {
  unit_tests test_text
}

@test "pictures and tables: what each view and each table line shows of a record" {
  unit_tests test_drawing
}

@test "comparison: a run against its pictures, and memcheck's word on the marks and its verdict" {
  unit_tests test_compare
}

@test "page: the step-through page as its records and source make it" {
  unit_tests test_page
}

@test "files: only the view's own written, whole runs or none, one run at a time" {
  unit_tests test_files
}
