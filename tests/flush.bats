#!/usr/bin/env bats
# SPDX-FileCopyrightText: 2026 The pointers authors
# SPDX-License-Identifier: CC0-1.0

# Each line reaches standard output as soon as it is written, not at exit.
# Where the C library would hold the lines back, on a pipe or in a file, the
# program hands each one over before it goes on to the next: a write to
# standard output ends at the end of every line. However the library splits
# a line into writes is its own affair. On a terminal, or line-buffered or
# unbuffered by stdbuf, the C library hands each line over whatever the
# program does, so there is nothing of the program's to see.

load test_helper

@test "hands each line to a pipe or a file in a write that ends with it" {
  local trace=$BATS_TEST_TMPDIR/trace written=$BATS_TEST_TMPDIR/written
  # shellcheck disable=SC2034 # run by the command lines below
  local program=("${traced[@]}" -o "$trace" -e trace=write -- "$POINTERS")
  # Where each line ends, counted in bytes from the start of the output.
  local line_ends=() line offset=0
  # shellcheck disable=SC2154 # set by test_helper
  while IFS= read -r line; do
    offset=$((offset + ${#line} + 1))
    line_ends+=("$offset")
  done <<<"${expected_output%$'\n'}"

  local context ends end held_back
  for context in '"${program[@]}" | cat >"$written"' '"${program[@]}" >"$written"'; do
    eval "$context"
    # Where each write to standard output ended, counted the same way.
    ends=$(awk -F ' = ' '/^write\(1,/ { offset += $NF; print offset }' "$trace" | xargs)
    held_back=0
    for end in "${line_ends[@]}"; do
      [[ " $ends " == *" $end "* ]] || held_back=1
    done
    if ((held_back)) || ! cmp -s <(printf %s "$expected_output") "$written"; then
      printf 'command: %s\nlines end at: %s\nwrites end at: %s\nwrites to standard output:\n' \
        "$context" "${line_ends[*]}" "$ends"
      grep '^write(1,' "$trace"
      od -An -c "$written"
      return 1
    fi
  done
}
