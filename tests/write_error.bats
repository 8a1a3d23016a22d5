#!/usr/bin/env bats
# SPDX-FileCopyrightText: 2026 The pointers authors
# SPDX-License-Identifier: CC0-1.0

# What the program does when standard output, standard error or both cannot be
# written.

load test_helper

# Fails unless each of the ways below that standard output can fail is
# reported. In each command line $buffering, unset or a stdbuf command, sets
# how standard output is buffered.
assert_failed_writes_reported() {
  local cases=(
    '$buffering "$POINTERS" >&-|Bad file descriptor'
    '$buffering "$POINTERS" >/dev/full|No space left on device'
    '"$on_terminal" --hung-up $buffering "$POINTERS"|Input/output error'
  )
  local case context reason
  for case in "${cases[@]}"; do
    context=${case%|*} reason=${case##*|}
    run_capturing "$context"
    assert_write_error "$context, buffering=${buffering-}" "$reason"
  done
}

# Fails unless the program reports a failed write whichever one of its writes
# to standard output fails, on a pipe and on a terminal, with $buffering as
# above.
assert_each_write_can_fail() {
  local trace=$BATS_TEST_TMPDIR/writes program context calls call
  for context in '$buffering "${program[@]}"' '"$on_terminal" $buffering "${program[@]}"'; do
    program=("${traced[@]}" -o "$trace" -e trace=write -- "$POINTERS")
    eval "$context" >/dev/null
    # Each write's position among all the program's write calls: a sanitizer
    # runtime makes writes of its own.
    calls=$(awk '/^write\(/ { call++ } /^write\(1,/ { print call }' "$trace")
    [[ -n $calls ]] || { echo "no write to standard output: $context"; return 1; }
    for call in $calls; do
      # shellcheck disable=SC2034 # run by the command line $context
      program=("${traced[@]}" -o /dev/null -e "inject=write:error=EIO:when=$call" -- "$POINTERS")
      run_capturing "$context"
      assert_write_error "$context, buffering=${buffering-}, write call $call failing" "Input/output error"
    done
  done
}

@test "reports a failed write on standard error and exits 1" {
  assert_failed_writes_reported
}

@test "reports a write that fails on any one of the three lines, on a pipe or a terminal" {
  assert_each_write_can_fail
}

@test "reports a failed write when standard output is line-buffered or unbuffered" {
  needs_stdbuf
  local buffering
  for buffering in "stdbuf -oL" "stdbuf -o0"; do
    assert_failed_writes_reported
    assert_each_write_can_fail
  done
}

@test "reports an error the file system gives only when standard output is closed" {
  # The failure is injected into the close of the output file alone; every
  # write reaches it.
  local file
  file=$(realpath "$BATS_TEST_TMPDIR")/output
  local context='"${traced[@]}" -o /dev/null -P "$file" -e trace=close -e inject=close:error=EIO -- "$POINTERS" >"$file"'
  run_capturing "$context"
  assert_write_error "$context" "Input/output error"
  # shellcheck disable=SC2154 # set by test_helper
  cmp <(printf %s "$expected_output") "$file"
}

@test "exits 1 when neither standard output nor standard error can be written" {
  local context
  for context in '"$POINTERS" >&- 2>&-' '"$on_terminal" --hung-up --stderr "$POINTERS"'; do
    run_capturing "$context"
    ((status == 1)) || { show_run "$context"; return 1; }
  done
}

# Runs the command $2... with SIGPIPE set to $1, DEFAULT or IGNORE, whatever
# the caller had, and its standard output on a pipe whose read end was closed
# before it started. The block form of exec runs the command as the words it
# is given; given one word, the plain form would split it at its spaces.
with_reader_gone() {
  perl -e 'pipe(my $r, my $w) or die; close $r; open(STDOUT, ">&", $w) or die;
           $SIG{PIPE} = shift; exec { $ARGV[0] } @ARGV or die' "$@"
}

@test "is ended by SIGPIPE when the reader of its pipe has gone" {
  run_capturing 'with_reader_gone DEFAULT "$POINTERS"'
  ((status == 128 + 13)) || { show_run 'with_reader_gone DEFAULT "$POINTERS"'; return 1; }
}

@test "reports a broken pipe when the reader has gone and SIGPIPE is ignored" {
  # As it is for a child of a runtime or shell that ignores SIGPIPE: the
  # write then fails with EPIPE instead of ending the program.
  run_capturing 'with_reader_gone IGNORE "$POINTERS"'
  assert_write_error 'with_reader_gone IGNORE "$POINTERS"' "Broken pipe"
}
