# SPDX-FileCopyrightText: 2026 The pointers authors
# SPDX-License-Identifier: CC0-1.0

# Shared by the .bats files. POINTERS is the executable under test, and
# POINTERS_STATIC and POINTERS_SANITIZE are 1 when it is the self-contained or
# the sanitizer build. ON_TERMINAL is the build's tests/on_terminal.cpp, which
# runs a program with its standard output on a terminal; it is looked for
# beside POINTERS when not set. CTest sets them all; so can anyone running
# bats by hand.
# shellcheck disable=SC2034 # the variables set here are read by the .bats files

: "${POINTERS:?set POINTERS to the pointers executable to test}"
on_terminal=${ON_TERMINAL:-$(dirname "$POINTERS")/on_terminal}

# stdbuf sets how standard output is buffered through a library it has the
# loader preload. A sanitizer runtime refuses to start when a library is
# loaded before it, unless told not to check; nothing else changes.
export ASAN_OPTIONS=verify_asan_link_order=0

# The whole of a successful run's standard output, byte for byte, and the
# same as a terminal shows it, each newline turned into a carriage return and
# a line feed.
expected_output=$'10\n9.999\n10\n'
expected_on_terminal=$'10\r\n9.999\r\n10\r\n'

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
# command line $1 wrote exactly the bytes $2 (by default the expected output),
# nothing on standard error, and exited 0.
assert_normal_run() {
  printf %s "${2-$expected_output}" >"$BATS_TEST_TMPDIR/expected"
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

# strace, quietly, as a command to put before its own arguments.
# LeakSanitizer, in a sanitizer build, cannot run under ptrace, so it is
# turned off for the traced program.
traced=(env "ASAN_OPTIONS=$ASAN_OPTIONS:detect_leaks=0" strace -qq)

# Skips the test where stdbuf cannot change how standard output is buffered.
needs_stdbuf() {
  if [[ ${POINTERS_STATIC:-} == 1 ]]; then
    skip "a self-contained build loads no shared library, so it ignores the one stdbuf preloads"
  fi
}
