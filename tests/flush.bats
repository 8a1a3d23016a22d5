#!/usr/bin/env bats
# Each line reaches standard output as soon as it is written, not at exit.

load test_helper

@test "hands each line to a pipe in a write of its own, in order" {
  local trace=$BATS_TEST_TMPDIR/trace
  traced -o "$trace" -e trace=write -- "$POINTERS" | cat >"$BATS_TEST_TMPDIR/piped"

  local writes
  writes=$(sed -n 's/^write(1, \(".*"\), [0-9]*) *= [0-9]*$/\1/p' "$trace")
  if [[ $writes != $'"10\\n"\n"9.999\\n"\n"10\\n"' ]]; then
    printf 'writes to standard output:\n'
    grep '^write(1,' "$trace"
    return 1
  fi
  [[ $(<"$BATS_TEST_TMPDIR/piped") == $'10\n9.999\n10' ]]
}
