#!/usr/bin/env bats
# Build configurations that cannot work are refused when they are configured,
# not left to fail at link time or when the program runs. CTest sets
# POINTERS_SOURCE_DIR, CMAKE_COMMAND and CXX, the compiler of the build.

# Fails, showing what configuring printed, unless configuring with the
# arguments $2... fails and says $1, wherever CMake wraps its lines.
refused_with() {
  local log=$BATS_TEST_TMPDIR/log
  status=0
  "${CMAKE_COMMAND:-cmake}" -S "$POINTERS_SOURCE_DIR" -B "$BATS_TEST_TMPDIR/build" "${@:2}" >"$log" 2>&1 ||
    status=$?
  if ((status == 0)) || [[ $(tr -s ' \n' '  ' <"$log") != *"$1"* ]]; then
    echo "status: $status"
    cat "$log"
    return 1
  fi
}

@test "refuses to configure the self-contained build with the sanitizers" {
  refused_with 'POINTERS_STATIC cannot be combined with POINTERS_SANITIZE' \
    -DPOINTERS_STATIC=ON -DPOINTERS_SANITIZE=ON
}

@test "refuses to configure a libc++ build that cannot use libc++, naming its packages" {
  command -v clang++ >/dev/null || skip "clang++ is not installed"
  # As where libc++'s packages are missing: -nostdinc++ hides its headers,
  # and the directory searched first for libraries holds a libc++ that asks
  # for a library there is none of, so that nothing links with it.
  local missing=$BATS_TEST_TMPDIR/missing
  mkdir "$missing"
  echo 'INPUT(-lc++-is-not-installed)' | tee "$missing/libc++.so" >"$missing/libc++.a"
  CXX=clang++ refused_with 'cannot build a program with it. On Debian and Ubuntu it comes with libc++-' \
    "-DCMAKE_CXX_FLAGS=-stdlib=libc++ -nostdinc++ -L$(printf %q "$missing")"
}
