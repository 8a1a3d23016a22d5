#!/usr/bin/env bats
# What the program does when standard output, standard error or both cannot be
# written.

load test_helper

@test "reports a failed write on standard error and exits 1" {
  local cases=(
    '"$POINTERS" >&-|Bad file descriptor'
    '"$POINTERS" >/dev/full|No space left on device'
  )
  local case context reason
  for case in "${cases[@]}"; do
    context=${case%|*} reason=${case##*|}
    run_capturing "$context"
    assert_write_error "$context" "$reason"
  done
}

# The position, among all the program's write calls, of the one that writes
# line $1 to standard output: a sanitizer runtime makes writes of its own.
write_call_of_line() {
  traced -o "$BATS_TEST_TMPDIR/writes" -e trace=write -- "$POINTERS" >/dev/null
  awk -v line="$1" '/^write\(/ { call++ } /^write\(1,/ && ++lines == line { print call }' \
    "$BATS_TEST_TMPDIR/writes"
}

@test "reports a write that fails on any one of the three lines, the last included" {
  local line call context
  for line in 1 2 3; do
    call=$(write_call_of_line "$line")
    context="traced -o /dev/null -e inject=write:error=EIO:when=$call -- \"\$POINTERS\""
    run_capturing "$context"
    assert_write_error "$context" "Input/output error"
  done
}

@test "reports an error the file system gives only when standard output is closed" {
  # The failure is injected into the close of the output file alone; every
  # write reaches it.
  local file
  file=$(realpath "$BATS_TEST_TMPDIR")/output
  local context='traced -o /dev/null -P "$file" -e trace=close -e inject=close:error=EIO -- "$POINTERS" >"$file"'
  run_capturing "$context"
  assert_write_error "$context" "Input/output error"
  cmp <(printf %s "$expected_output") "$file"
}

@test "exits 1 when neither standard output nor standard error can be written" {
  run_capturing '"$POINTERS" >&- 2>&-'
  ((status == 1)) || { show_run '"$POINTERS" >&- 2>&-'; return 1; }
}

@test "prints the normal output and exits 0 with standard error closed" {
  run_capturing '"$POINTERS" 2>&-'
  assert_normal_run '"$POINTERS" 2>&-'
}

# Runs the command $2... with SIGPIPE set to $1, DEFAULT or IGNORE, whatever
# the caller had, and its standard output on a pipe whose read end was closed
# before it started.
with_reader_gone() {
  perl -e 'pipe(my $r, my $w) or die; close $r; open(STDOUT, ">&", $w) or die;
           $SIG{PIPE} = shift; exec @ARGV or die' "$@"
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
