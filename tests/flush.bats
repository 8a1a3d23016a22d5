#!/usr/bin/env bats
# SPDX-FileCopyrightText: 2026 The pointers authors
# SPDX-License-Identifier: CC0-1.0

# Each line reaches standard output as soon as it is written, not at exit.

load test_helper

# Fails unless the command line of each row $@, in which "${program[@]}" runs
# the program under strace, hands its standard output to the system in the
# writes the row gives after its "|", as strace shows their bytes, and the
# lines arrive whole on the pipe it writes to.
assert_writes() {
  local trace=$BATS_TEST_TMPDIR/trace piped=$BATS_TEST_TMPDIR/piped
  local program row context expected writes
  # shellcheck disable=SC2034 # run by the rows' command lines
  program=("${traced[@]}" -o "$trace" -e trace=write -- "$POINTERS")
  for row in "$@"; do
    context=${row%%|*} expected=${row#*|}
    eval "$context" | cat >"$piped"
    writes=$(sed -n 's/^write(1, \(".*"\), [0-9]*) *= [0-9]*$/\1/p' "$trace" | paste -sd ' ')
    if [[ $writes != "$expected" || $(tr -d '\r' <"$piped") != $'10\n9.999\n10' ]]; then
      printf 'command: %s\nexpected writes: %s\nwrites to standard output:\n' "$context" "$expected"
      grep '^write(1,' "$trace"
      printf 'on the pipe:\n'
      od -An -c "$piped"
      return 1
    fi
  done
}

@test "hands each line to a pipe or a terminal in a write of its own, in order" {
  assert_writes \
    '"${program[@]}"|"10\n" "9.999\n" "10\n"' \
    '"$on_terminal" "${program[@]}"|"10\n" "9.999\n" "10\n"'
}

@test "hands each line over as it is written when standard output is line-buffered or unbuffered" {
  needs_stdbuf
  # Unbuffered, each number and its newline are written one after the other.
  assert_writes \
    'stdbuf -oL "${program[@]}"|"10\n" "9.999\n" "10\n"' \
    'stdbuf -o0 "${program[@]}"|"10" "\n" "9.999" "\n" "10" "\n"'
}
