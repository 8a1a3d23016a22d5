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

@test "exits 1 when neither standard output nor standard error can be written" {
  run_capturing '"$POINTERS" >&- 2>&-'
  ((status == 1)) || { show_run '"$POINTERS" >&- 2>&-'; return 1; }
}

@test "prints the normal output and exits 0 with standard error closed" {
  run_capturing '"$POINTERS" 2>&-'
  assert_normal_run '"$POINTERS" 2>&-'
}

@test "is ended by SIGPIPE when the reader of its pipe has gone" {
  # A pipe whose read end is closed before the program starts, with SIGPIPE
  # at its default whatever the caller ignores.
  status=0
  perl -e 'pipe(my $r, my $w) or die; close $r; open(STDOUT, ">&", $w) or die;
           $SIG{PIPE} = "DEFAULT"; exec @ARGV or die' "$POINTERS" 2>"$BATS_TEST_TMPDIR/stderr" || status=$?
  ((status == 128 + 13)) || { echo "status: $status"; cat "$BATS_TEST_TMPDIR/stderr"; return 1; }
}
