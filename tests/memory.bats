#!/usr/bin/env bats
# SPDX-FileCopyrightText: 2026 The pointers authors
# SPDX-License-Identifier: CC0-1.0

# The pictures of main's memory in doc/memory/ and the script that draws
# them, doc/memory.py, run in gdb on debug builds of a copy of the checkout,
# one by g++, which drew the pictures, and one by clang++: each picture is
# what a run of main.cpp as it is shows at its stop, memcheck agrees with
# every local marked not set, and a build the script cannot read is refused
# in a line.

load test_helper

setup_file() {
  copy=$BATS_FILE_TMPDIR/pointers
  copy_checkout "$copy"
  # Valgrind 3.19, Debian 12's, cannot read the DWARF 5 that clang++ 14
  # writes by default; DWARF 4 describes the same frame.
  local compiler flags
  for compiler in g++ clang++; do
    flags=
    [[ $compiler == g++ ]] || flags=-gdwarf-4
    "${CMAKE_COMMAND:-cmake}" -S "$copy" -B "$copy/build-debug-$compiler" -DCMAKE_BUILD_TYPE=Debug \
      -DBUILD_TESTING=OFF -DCMAKE_CXX_COMPILER="$compiler" -DCMAKE_CXX_FLAGS="$flags" >/dev/null
    "${CMAKE_COMMAND:-cmake}" --build "$copy/build-debug-$compiler" >/dev/null
  done
}

setup() {
  command -v gdb >/dev/null || skip "gdb is not installed"
  copy=$BATS_FILE_TMPDIR/pointers
  pictures=$copy/doc/memory
}

# The README's edits to try that are about where a pointer points, whose
# pictures are in doc/memory/edits/: pointing ptr1 at another int, the null
# pointer, a pointer left dangling when its object's block ends, and one
# declared without a value. Memcheck is asked of each here; the README's
# test checks their pictures. Each is the lines of a diff, with \n between
# them.
edits=(
  '   int *ptr3 = &i; // a second pointer to the same int as ptr1\n+  int j = 20;\n+  ptr1 = &j;'
  '-  int *ptr1 = &i;\n+  int *ptr1 = nullptr;'
  '   int *ptr3 = &i; // a second pointer to the same int as ptr1\n+  {\n+    int j = 20;\n+    ptr1 = &j;\n+  }'
  '-  int *ptr1 = &i;\n+  int *ptr1;'
)

# Builds main.cpp with the edit in the file $1 applied (the lines of a diff,
# as tests/apply_edit.awk takes them) into the executable $2, unoptimised and
# with debugging information, with the compiler $3 or else the build's, and
# the options $4..., as doc/memory.py needs it.
build_edited_debug() {
  local dir
  dir=$(dirname "$2")
  mkdir -p "$dir"
  awk -f "$BATS_TEST_DIRNAME/apply_edit.awk" "$1" "$POINTERS_SOURCE_DIR/main.cpp" >"$dir/main.cpp" ||
    { echo "the edit does not fit main.cpp:"; cat "$1"; return 1; }
  "${3:-${POINTERS_CXX:-c++}}" -std=c++17 -O0 -g "${@:4}" -o "$2" "$dir/main.cpp" \
    "$POINTERS_SOURCE_DIR/close_stdout.cpp"
}

# Writes the edit $1, one of edits, into the file $2.
edit_of() {
  printf '%b\n' "$1" >"$2"
}

@test "prints a table for each stop of main and draws its picture into memory/ beside the executable" {
  local status=0 printed
  printed=$(cd "$copy" && gdb -q -batch -x doc/memory.py build-debug-g++/pointers 2>&1) || status=$?
  local tables drawn committed
  tables=$(grep -Ec '^[0-9]+\. (before|after) line [0-9]+: ' <<<"$printed")
  drawn=$(find "$copy/build-debug-g++/memory" -name '*.svg' | wc -l)
  committed=$(find "$pictures" -maxdepth 1 -name '*.svg' | wc -l)
  if ((status != 0 || tables != committed || drawn != committed)) ||
    ! grep -Eq '^\* 0x[0-9a-f]+ +int i +4 +0a 00 00 00 +10$' <<<"$printed" ||
    [[ $(tail -n 1 <<<"$printed") != "$committed pictures, one per stop, in build-debug-g++/memory/" ]]; then
    printf 'status %s; %s tables, %s pictures drawn, %s committed:\n%s\n' \
      "$status" "$tables" "$drawn" "$committed" "$printed"
    return 1
  fi
}

@test "each picture is what the script draws from the record in it, and that record is the g++ debug build's at the picture's stop" {
  run_memory_script "$copy/build-debug-g++/pointers" compare="$pictures"
  ((status == 0)) || { printf '%s\n' "$output"; return 1; }
}

@test "clang++'s debug build stops at the same statements with the same values, in an order in memory of its own" {
  run_memory_script "$copy/build-debug-clang++/pointers" compare="$pictures"
  if ((status != 0)) || [[ $output != *"the order of the locals in memory and the unused bytes between them are not compared"* ]]; then
    printf '%s\n' "$output"
    return 1
  fi
}

@test "a picture changed by hand, or drawn from a record that is not the run's, fails the check" {
  # Each row: the picture, a sed script that changes it, and whether the
  # picture is then drawn again from its record, so that only the record
  # is wrong, or left as changed.
  local rows=(
    '02-after-line-19.svg|s/class="code value">10</class="code value">11</|as changed'
    '02-after-line-19.svg|s/"value": "10"/"value": "11"/|drawn again'
    '06-after-line-24.svg|0,/^    "id": "i"/s//    "id": "d"/|drawn again'
    '06-after-line-24.svg|0,/ marker-end="url(#head)"/s///|as changed'
    '01-before-line-19.svg|0,/class="mark">not set</s//class="mark">9.999</|as changed'
    '01-before-line-19.svg|0,/"state": "not set"/s//"state": "set"/; 0,/^   "type": "double"$/s//&,\n   "value": "9.999"/|drawn again'
  )
  local row picture change forged=$BATS_TEST_TMPDIR/forged
  for row in "${rows[@]}"; do
    IFS='|' read -r picture change how <<<"$row"
    rm -rf "$forged"
    cp -R "$pictures" "$forged"
    sed -i "$change" "$forged/$picture"
    if cmp -s "$pictures/$picture" "$forged/$picture"; then
      echo "the change $change left $picture as it was"
      return 1
    fi
    if [[ $how == "drawn again" ]]; then
      run_memory_script "$copy/build-debug-g++/pointers" redraw="$forged/$picture"
      ((status == 0)) || { printf '%s\n' "$output"; return 1; }
    fi
    run_memory_script "$copy/build-debug-g++/pointers" compare="$forged"
    if ((status != 1)) || [[ $output != *"$picture: "* ]]; then
      printf '%s, %s, passed the check:\n%s\n' "$picture changed by $change" "$how" "$output"
      return 1
    fi
  done
}

@test "main.cpp changed and not drawn again fails the check, which names the new stop" {
  printf '%s\n' '   int *ptr3 = &i; // a second pointer to the same int as ptr1' '+  *ptr3 = 42;' \
    >"$BATS_TEST_TMPDIR/edit"
  build_edited_debug "$BATS_TEST_TMPDIR/edit" "$BATS_TEST_TMPDIR/edited/pointers" g++
  run_memory_script "$BATS_TEST_TMPDIR/edited/pointers" compare="$pictures"
  if ((status != 1)) || [[ $output != *"has no picture of these stops of the run:"*"after line 25 (*ptr3 = 42;)"* ]]; then
    printf '%s\n' "$output"
    return 1
  fi
}

@test "memcheck has undefined the bytes of each local marked not set, and defined those of each marked set, at every stop" {
  command -v valgrind >/dev/null || skip "valgrind is not installed"
  local executables=("$copy/build-debug-g++/pointers" "$copy/build-debug-clang++/pointers") row k=0
  for row in "${edits[@]}"; do
    k=$((k + 1))
    edit_of "$row" "$BATS_TEST_TMPDIR/edit-$k"
    build_edited_debug "$BATS_TEST_TMPDIR/edit-$k" "$BATS_TEST_TMPDIR/edit-$k.d/pointers" g++
    executables+=("$BATS_TEST_TMPDIR/edit-$k.d/pointers")
  done
  # Each under valgrind at once: each takes a second or two, mostly waiting.
  for k in "${!executables[@]}"; do
    (
      run_memory_script "${executables[k]}" memcheck=1 memory_dir="$BATS_TEST_TMPDIR/pictures-$k"
      printf 'status %s\n%s\n' "$status" "$output" >"$BATS_TEST_TMPDIR/memcheck-$k"
    ) &
  done
  wait
  local failed=0
  for k in "${!executables[@]}"; do
    if ! grep -q '^memcheck agrees with the mark of every local at all ' "$BATS_TEST_TMPDIR/memcheck-$k"; then
      printf 'on %s:\n' "${executables[k]}"
      cat "$BATS_TEST_TMPDIR/memcheck-$k"
      failed=1
    fi
  done
  ((failed == 0))
}

@test "a read through the null pointer ends the stops at the SIGSEGV, and the stops before it are drawn" {
  edit_of "${edits[1]}" "$BATS_TEST_TMPDIR/edit"
  build_edited_debug "$BATS_TEST_TMPDIR/edit" "$BATS_TEST_TMPDIR/edited/pointers" g++
  run_memory_script "$BATS_TEST_TMPDIR/edited/pointers" memory_dir="$BATS_TEST_TMPDIR/pictures"
  local drawn
  drawn=$(find "$BATS_TEST_TMPDIR/pictures" -name '*.svg' | wc -l)
  if ((status != 0 || drawn != 6)) || [[ $output == *Traceback* ]] ||
    [[ $output != *"the program received SIGSEGV during line 26 (cout << *ptr1 << endl;), which ends it; the stops end before that line"* ]]; then
    printf 'status %s, %s pictures:\n%s\n' "$status" "$drawn" "$output"
    return 1
  fi
}

@test "a build without debugging information, or an optimised one, is refused in one line that says to use the debug build" {
  local builds=('g++ -O0' 'g++ -O2' 'g++ -O2 -g' 'g++ -O1 -g' 'g++ -Og -g' 'clang++ -O2 -g' 'clang++ -O1 -g')
  local k
  for k in "${!builds[@]}"; do
    # shellcheck disable=SC2086 # the compiler and its options
    ${builds[k]} -std=c++17 -o "$BATS_TEST_TMPDIR/pointers-$k" "$copy/main.cpp" "$copy/close_stdout.cpp" &
  done
  wait
  for k in "${!builds[@]}"; do
    local build=${builds[k]}
    run_memory_script "$BATS_TEST_TMPDIR/pointers-$k"
    if ((status != 1)) || [[ $(wc -l <<<"$output") != 1 || $output != "memory.py: "*"use the debug build: "* ]]; then
      printf 'built with %s: status %s:\n%s\n' "$build" "$status" "$output"
      return 1
    fi
  done
}

@test "a main.cpp changed since the build is refused until it is built again" {
  local executable=$copy/build-debug-g++/pointers
  touch -d '+1 minute' "$copy/main.cpp"
  run_memory_script "$executable"
  touch -r "$executable" "$copy/main.cpp"
  if ((status != 1)) || [[ $output != "memory.py: main.cpp has changed since "*" was built: build it again" ]]; then
    printf 'status %s:\n%s\n' "$status" "$output"
    return 1
  fi
}
