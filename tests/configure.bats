#!/usr/bin/env bats
# Build configurations that cannot work are refused when they are configured,
# not left to fail at link time or when the program runs. CTest sets
# POINTERS_SOURCE_DIR, CMAKE_COMMAND and CXX, the compiler of the build.

@test "refuses to configure the self-contained build with the sanitizers" {
  status=0
  "${CMAKE_COMMAND:-cmake}" -S "$POINTERS_SOURCE_DIR" -B "$BATS_TEST_TMPDIR/build" \
    -DPOINTERS_STATIC=ON -DPOINTERS_SANITIZE=ON >"$BATS_TEST_TMPDIR/log" 2>&1 || status=$?
  if ((status == 0)) || ! grep -q 'POINTERS_STATIC cannot be combined with POINTERS_SANITIZE' "$BATS_TEST_TMPDIR/log"; then
    echo "status: $status"
    cat "$BATS_TEST_TMPDIR/log"
    return 1
  fi
}
