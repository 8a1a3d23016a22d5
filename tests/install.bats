#!/usr/bin/env bats
# SPDX-FileCopyrightText: 2026 The pointers authors
# SPDX-License-Identifier: CC0-1.0

# What the README's install command puts in place: the command, stripped,
# and its manual page, naming the project's version, where man finds it.

load test_helper

setup() {
  prefix=$BATS_TEST_TMPDIR/prefix
  "$CMAKE_COMMAND" --install "$POINTERS_BINARY_DIR" --strip --prefix "$prefix" >/dev/null
}

@test "installs the command, stripped, which prints 10, 9.999 and 10" {
  run_capturing '"$prefix/bin/pointers"'
  assert_normal_run '"$prefix/bin/pointers"'
  if readelf -S "$prefix/bin/pointers" | grep -q '\.symtab'; then
    echo "the installed command keeps its symbol table"
    return 1
  fi
}

@test "installs the manual page, naming the project's version, where man finds it for a command on PATH" {
  local page=$prefix/share/man/man1/pointers.1 version
  [[ -f $page ]] || { echo "no share/man/man1/pointers.1 under the prefix"; return 1; }
  version=$(sed -n 's/^project(pointers VERSION \([^ ]*\) .*/\1/p' "$POINTERS_SOURCE_DIR/CMakeLists.txt")
  grep -q "^\.TH POINTERS 1 .* \"pointers $version\"" "$page" ||
    { echo "the page does not name version ${version:-(none found)}:"; head -n 5 "$page"; return 1; }
  command -v man >/dev/null || skip "man is not installed"
  local found
  found=$(env -u MANPATH PATH="$prefix/bin:$PATH" man -w pointers)
  [[ $found == "$page" ]] || { echo "man found: $found"; return 1; }
}
