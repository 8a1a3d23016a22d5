# Shared by the .bats files. POINTERS is the executable under test, and
# POINTERS_STATIC and POINTERS_SANITIZE are 1 when it is the self-contained or
# the sanitizer build. CTest sets them; so can anyone running bats by hand.

: "${POINTERS:?set POINTERS to the pointers executable to test}"

# The whole of a successful run's standard output, byte for byte.
expected_output=$'10\n9.999\n10\n'

# Runs a shell command line, in which "$POINTERS" names the program, with its
# standard output and standard error caught in files. Redirections inside the
# command line take precedence over these. Sets status, out and err.
run_capturing() {
  out=$BATS_TEST_TMPDIR/stdout
  err=$BATS_TEST_TMPDIR/stderr
  status=0
  eval "$1" >"$out" 2>"$err" || status=$?
}

# Fails, showing what the program did, unless the last run_capturing of the
# command line $1 wrote exactly the expected bytes, nothing on standard error,
# and exited 0.
assert_normal_run() {
  printf %s "$expected_output" >"$BATS_TEST_TMPDIR/expected"
  if ((status != 0)) || ! cmp -s "$BATS_TEST_TMPDIR/expected" "$out" || [[ -s $err ]]; then
    show_run "$1"
    return 1
  fi
}

# Fails, showing what the program did, unless the last run_capturing of the
# command line $1 exited 1 with the one line "pointers: write error: $2" on
# standard error.
assert_write_error() {
  printf 'pointers: write error: %s\n' "$2" >"$BATS_TEST_TMPDIR/expected_stderr"
  if ((status != 1)) || ! cmp -s "$BATS_TEST_TMPDIR/expected_stderr" "$err"; then
    show_run "$1"
    return 1
  fi
}

# Prints what the last run_capturing of the command line $1 did.
show_run() {
  printf 'command: %s\nstatus: %s\nstdout bytes:\n' "$1" "$status"
  od -An -c "$out"
  printf 'stderr:\n'
  cat "$err"
}

# strace with its arguments, quietly. LeakSanitizer, in a sanitizer build,
# cannot run under ptrace, so it is turned off for the traced program.
traced() {
  ASAN_OPTIONS=detect_leaks=0 strace -qq "$@"
}
