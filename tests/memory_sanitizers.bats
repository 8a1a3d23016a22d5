#!/usr/bin/env bats
# SPDX-FileCopyrightText: 2026 The pointers authors
# SPDX-License-Identifier: CC0-1.0

# The memory view's verdicts held to AddressSanitizer's and memcheck's, stop
# by stop: each program of the table below, from memory/tests/programs/,
# built by g++ and by clang++, runs under the view, under the view with
# $memcheck, built with AddressSanitizer, and under memcheck, and
# tests/memory_sanitizers.py reads each tool's reports and the view's table
# and pictures. At each stop where either tool reports an error in its
# statement the view marks a rule broken, of the kind the tool reports, and
# it marks one nowhere else, but where neither tool can see the rule (a row
# then names the stop "alone"); every tool the view says would report a
# rule did, and each tool that reported an error at a stop is one the view
# says would report a rule there; and the blocks the view marks leaked at
# the end are those memcheck finds lost at the exit.

load test_helper

programs=$POINTERS_SOURCE_DIR/memory/tests/programs
checker=$BATS_TEST_DIRNAME/memory_sanitizers.py

# The programs: the name; the stops at which it breaks a rule, each a line
# and which time that line's stop came ("10 #4"; the first time is the line
# alone), followed by "alone" where neither tool can see the rule there;
# and the lines whose blocks are lost at the exit. The second read of
# block_variable goes through a pointer to a v whose block ended, at the
# address of the v declared since: the sanitizer sees a live variable
# there. In shared_place, g++ gives a later block's array the place of an
# earlier one's, and the sanitizer, which gives each its own, still sees the
# read through a pointer into the first.
rows=(
  'use_after_delete | 9 |'
  'address_reused | 12 |'
  'new_after_delete | 13 | 11'
  'unique_ptr_reset | 12 |'
  'block_ended | 12 |'
  'returned_frame | 14 |'
  'one_past_end | 9, 11 |'
  'subscripts | 33, 34, 35, 36, 37, 38, 39, 40 |'
  'wider_read | 10 |'
  'pointer_to_pointer | 14 |'
  'pointer_array | 15 |'
  'rows | 11 |'
  'linked_list | 16 |'
  'loop_write | 10 #4 |'
  'padding | |'
  'string_buffer | |'
  'one_line_function | 7 #2 |'
  'three_passes | 13 #2 |'
  'block_variable | 14, 17 alone |'
  'shared_place | 16 |'
  'pointer_past | 10 alone, 11 alone |'
  'caught | |'
  'branch | 12 |'
  'print_not_set | 10 |'
  'heap | | 11'
  'leak | | 7'
)

# What the runs need, or why they cannot run: the reason is kept for setup
# to skip with.
missing_for_runs() {
  command -v gdb >/dev/null || { echo "gdb is not installed (Debian's package gdb)"; return; }
  command -v valgrind >/dev/null || { echo "valgrind is not installed (Debian's package valgrind)"; return; }
  command -v python3 >/dev/null || { echo "python3 is not installed (Debian's package python3)"; return; }
  command -v clang++ >/dev/null || { echo "clang++ is not installed (Debian's package clang)"; return; }
  # addr2line, which g++ brings, names the lines of clang++'s reports where
  # LLVM's own symbolizer is not installed.
  command -v addr2line >/dev/null || { echo "addr2line is not installed (Debian's package binutils)"; return; }
  local probe=$BATS_FILE_TMPDIR/probe
  printf 'int main() { return 0; }\n' >"$probe.cpp"
  clang++ -fsanitize=address -o "$probe" "$probe.cpp" 2>/dev/null ||
    echo "clang++ cannot link AddressSanitizer's runtime (Debian's package libclang-rt-dev)"
}

# Runs "$@" in the background once fewer than one job a processor are
# running.
start() {
  while (($(jobs -rp | wc -l) >= $(nproc))); do
    wait -n
  done
  "$@" &
}

# Runs the view on the program $1 into the directory $2, with the settings
# $3..., keeping its status and what it printed in $2.txt.
view() {
  local status=0
  run_memory_script "$1" memory_dir="$2" step_seconds=60 "${@:3}" </dev/null
  printf '%s\n' "$output" >"$2.txt"
  echo "$status" >"$2.status"
}

# Runs the tool $1 on the program $2, built from $3, into the report $4,
# keeping its status and what it printed beside.
tool() {
  local status=0
  python3 "$checker" "$@" >"$4.txt" 2>&1 || status=$?
  echo "$status" >"$4.status"
}

# Each program built by each compiler, unoptimised with debugging
# information, and with AddressSanitizer; then every run of every build,
# side by side. Valgrind 3.19, Debian 12's, cannot read all of the DWARF 5
# that clang++ 14 writes; DWARF 4 describes the same frames. The programs
# are bound at start-up (-z now), so that stepping over a call into a
# shared library is one step.
setup_file() {
  missing=$(missing_for_runs)
  printf '%s' "$missing" >"$BATS_FILE_TMPDIR/missing"
  [[ -z $missing ]] || return 0
  local row name compiler flags out
  for row in "${rows[@]}"; do
    name=${row%% *}
    for compiler in g++ clang++; do
      flags=()
      [[ $compiler == g++ ]] || flags=(-gdwarf-4)
      out=$BATS_FILE_TMPDIR/$name.$compiler
      mkdir -p "$out"
      start "$compiler" -std=c++17 -O0 -g "${flags[@]}" -w -Wl,-z,now -o "$out/program" "$programs/$name.cpp"
      start "$compiler" -std=c++17 -fsanitize=address -fsanitize-recover=address -O0 -g -w \
        -o "$out/asan" "$programs/$name.cpp"
    done
  done
  wait
  for row in "${rows[@]}"; do
    name=${row%% *}
    for compiler in g++ clang++; do
      out=$BATS_FILE_TMPDIR/$name.$compiler
      start view "$out/program" "$out/view"
      start view "$out/program" "$out/memcheck-view" memcheck=1
      start tool asan "$out/asan" "$programs/$name.cpp" "$out/asan.json"
      start tool memcheck "$out/program" "$programs/$name.cpp" "$out/memcheck.json"
    done
  done
  wait
}

setup() {
  missing=$(cat "$BATS_FILE_TMPDIR/missing")
  [[ -z $missing ]] || skip "$missing"
}

# Checks each program's runs with the check $1 of tests/memory_sanitizers.py,
# printing each fault under the program and the compiler.
check_runs() {
  local row name compiler out failed=0 run
  for row in "${rows[@]}"; do
    name=${row%% *}
    for compiler in g++ clang++; do
      out=$BATS_FILE_TMPDIR/$name.$compiler
      # A run of the view with $memcheck that memcheck disagrees with ends
      # 1, with the table and the pictures drawn: the check reads them.
      for run in view memcheck-view asan.json memcheck.json; do
        if [[ $(cat "$out/$run.status") != 0 && ($run != memcheck-view ||
          ! -s $out/$run/index.html) ]] || grep -q '^Traceback\|^memory view: ' "$out/$run.txt"; then
          printf -- '--- %s, %s: %s failed:\n' "$name" "$compiler" "$run"
          tail -n 20 "$out/$run.txt"
          failed=1
          continue 2
        fi
      done
      if ! python3 "$checker" "$1" "$row" "$out/asan.json" "$out/memcheck.json" "$out/view.txt" \
        "$out/view" "$out/memcheck-view.txt" "$out/memcheck-view" >"$out/$1.check" 2>&1; then
        printf -- '--- %s, %s:\n' "$name" "$compiler"
        head -n 30 "$out/$1.check"
        failed=1
      fi
    done
  done
  ((failed == 0))
}

@test "the view marks a rule broken at each stop where AddressSanitizer or memcheck reports an error, of its kind, and nowhere else, on g++ and clang++" {
  check_runs stops
}

@test "the blocks the view marks leaked at the end are those memcheck finds lost at the exit, on g++ and clang++" {
  check_runs leaks
}
