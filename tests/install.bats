#!/usr/bin/env bats
# SPDX-FileCopyrightText: 2026 The pointers authors
# SPDX-License-Identifier: CC0-1.0

# What the README's install command puts in place: the command, stripped,
# and its manual page where man finds it. CTest sets POINTERS_BINARY_DIR, the
# build directory, and CMAKE_COMMAND.

load test_helper

setup() {
  : "${POINTERS_BINARY_DIR:?set POINTERS_BINARY_DIR to the build directory to install from}"
  prefix=$BATS_TEST_TMPDIR/prefix
  "${CMAKE_COMMAND:-cmake}" --install "$POINTERS_BINARY_DIR" --strip --prefix "$prefix" >/dev/null
}

@test "installs the command, which prints 10, 9.999 and 10" {
  run_capturing '"$prefix/bin/pointers"'
  assert_normal_run '"$prefix/bin/pointers"'
}

@test "installs the manual page where man finds it for a command on PATH" {
  [[ -f $prefix/share/man/man1/pointers.1 ]] || { echo "no share/man/man1/pointers.1 under the prefix"; return 1; }
  command -v man >/dev/null || skip "man is not installed"
  local found
  found=$(env -u MANPATH PATH="$prefix/bin:$PATH" man -w pointers)
  [[ $found == "$prefix/share/man/man1/pointers.1" ]] || { echo "man found: $found"; return 1; }
}
