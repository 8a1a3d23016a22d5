#!/usr/bin/env bats
# SPDX-FileCopyrightText: 2026 The pointers authors
# SPDX-License-Identifier: CC0-1.0

# Build configurations that cannot work are refused when they are configured,
# not left to fail at link time or when the program runs, and a probe that
# failed checks again once its cause is gone. CTest sets POINTERS_SOURCE_DIR,
# CMAKE_COMMAND and CXX, the compiler of the build.

setup() {
  : "${POINTERS_SOURCE_DIR:?set POINTERS_SOURCE_DIR to the source directory of pointers}"
  log=$BATS_TEST_TMPDIR/log
}

# Configures in a build directory of the test's own with the arguments $@,
# catching what it prints in $log. Sets status.
configure() {
  status=0
  "${CMAKE_COMMAND:-cmake}" -S "$POINTERS_SOURCE_DIR" -B "$BATS_TEST_TMPDIR/build" "$@" \
    >"$log" 2>&1 || status=$?
}

# Fails, showing what configuring printed, unless it $1 ("failed" or
# "succeeded") and said $2, wherever CMake wraps its lines.
assert_configure() {
  local outcome=succeeded
  ((status == 0)) || outcome=failed
  if [[ $outcome != "$1" || $(tr -s ' \n' '  ' <"$log") != *"$2"* ]]; then
    echo "status: $status"
    cat "$log"
    return 1
  fi
}

# Sets compiler to a compiler that links nothing when it is given the
# argument held in the file $refused, as a compiler that lacks what the
# argument asks for, and otherwise is the compiler $1.
refusing_compiler() {
  refused=$BATS_TEST_TMPDIR/refused
  compiler=$BATS_TEST_TMPDIR/refusing-c++
  local real
  real=$(type -P "$1")
  printf '%s\n' '#!/usr/bin/env bash' \
    "refused=\$(cat $(printf %q "$refused") 2>/dev/null)" \
    'if [[ -n $refused && " $* " != *" -c "* ]]; then' \
    '  for argument; do [[ $argument != "$refused" ]] || exit 1; done' \
    'fi' \
    "exec $(printf %q "$real") \"\$@\"" >"$compiler"
  chmod +x "$compiler"
}

needs_libcxx() {
  command -v clang++ >/dev/null || skip "clang++ is not installed"
  echo 'int main() {}' | clang++ -stdlib=libc++ -x c++ -o /dev/null - 2>/dev/null ||
    skip "libc++ is not installed"
}

@test "refuses to configure the self-contained build with the sanitizers" {
  configure -DPOINTERS_STATIC=ON -DPOINTERS_SANITIZE=ON
  assert_configure failed 'POINTERS_STATIC cannot be combined with POINTERS_SANITIZE'
}

@test "refuses to configure a libc++ build that cannot use libc++, naming its packages" {
  command -v clang++ >/dev/null || skip "clang++ is not installed"
  # As where libc++'s packages are missing: -nostdinc++ hides its headers,
  # and the directory searched first for libraries holds a libc++ that asks
  # for a library there is none of, so that nothing links with it.
  local missing=$BATS_TEST_TMPDIR/missing
  mkdir "$missing"
  echo 'INPUT(-lc++-is-not-installed)' | tee "$missing/libc++.so" >"$missing/libc++.a"
  CXX=clang++ configure "-DCMAKE_CXX_FLAGS=-stdlib=libc++ -nostdinc++ -L$(printf %q "$missing")"
  assert_configure failed 'cannot build a program with it. On Debian and Ubuntu it comes with libc++-'
}

@test "checks libc++ again once it can be linked" {
  needs_libcxx
  refusing_compiler clang++
  echo -stdlib=libc++ >"$refused"
  CXX=$compiler configure -DCMAKE_CXX_FLAGS=-stdlib=libc++
  assert_configure failed 'cannot build a program with it'
  rm "$refused"
  configure
  assert_configure succeeded 'Performing Test POINTERS_LIBCXX_WORKS - Success'
}

@test "checks the self-contained build again once it can be linked" {
  refusing_compiler "${CXX:-c++}"
  echo -static-pie >"$refused"
  CXX=$compiler configure -DPOINTERS_STATIC=ON
  assert_configure failed 'cannot build a static position-independent executable (-static-pie) that runs here'
  rm "$refused"
  configure
  if ((status != 0)) && grep -q 'needs the static C library' "$log"; then
    skip "the static C library is not installed"
  fi
  assert_configure succeeded 'Performing Test POINTERS_STATIC_PIE_RUNS - Success'
}

@test "checks packed relative relocations again once they can be linked" {
  refusing_compiler "${CXX:-c++}"
  echo -Wl,-z,pack-relative-relocs >"$refused"
  CXX=$compiler configure -DPOINTERS_STATIC=ON
  if ((status != 0)) && grep -q 'needs the static C library' "$log"; then
    skip "the static C library is not installed"
  fi
  assert_configure succeeded 'packed relative relocations not used'
  rm "$refused"
  configure
  if grep -q 'packed relative relocations not used' "$log"; then
    # Kept from before, or not to be had here at all: a new build directory
    # tells which.
    rm -r "$BATS_TEST_TMPDIR/build"
    configure -DPOINTERS_STATIC=ON
    ! grep -q 'packed relative relocations not used' "$log" ||
      skip "the C library here does not apply packed relative relocations"
    echo "a new build directory uses packed relative relocations; the one that could not kept its answer"
    return 1
  fi
  assert_configure succeeded 'packed relative relocations used'
}
