#!/usr/bin/env bats
# SPDX-FileCopyrightText: 2026 The pointers authors
# SPDX-License-Identifier: CC0-1.0

# The README's install command, run as written on the build under test: it
# puts the command, stripped, and its manual page, naming the project's
# version, where the README says and where man finds it.

load test_helper

setup() {
  # The command runs from a directory in which build is the build under
  # test, with a home of the test's own for its ~.
  home=$BATS_TEST_TMPDIR/home
  mkdir -p "$home" "$BATS_TEST_TMPDIR/top"
  ln -s "$POINTERS_BINARY_DIR" "$BATS_TEST_TMPDIR/top/build"
  local command
  command=$(sed -n '/^## Install$/,/^## /p' "$README" |
    awk '/^```sh$/ { in_block = 1; next } in_block && /^```$/ { exit } in_block')
  [[ $command == "cmake --install build "* ]] || { echo "the README's Install section has no cmake --install build command"; return 1; }
  (cd "$BATS_TEST_TMPDIR/top" && HOME=$home PATH=${CMAKE_COMMAND%/*}:$PATH eval "$command") >/dev/null
  # The files the README says it installs, each written `~/...`.
  mapfile -t installed < <(sed -n '/^## Install$/,/^## /p' "$README" | grep -o '`~/[^`]*`' | tr -d '`' |
    sed "s|^~|$home|" | sort -u)
  command_file='' page=''
  local file
  for file in "${installed[@]}"; do
    case $file in
      */bin/pointers) command_file=$file ;;
      */man1/pointers.1) page=$file ;;
    esac
  done
  [[ -n $command_file && -n $page ]] || { echo "the README names no installed command and page: ${installed[*]}"; return 1; }
}

@test "installs the command where the README says, stripped, and it prints 10, 9.999 and 10" {
  [[ -x $command_file ]] || { echo "no $command_file"; return 1; }
  run_capturing '"$command_file"'
  assert_normal_run '"$command_file"'
  if readelf -S "$command_file" | grep -q '\.symtab'; then
    echo "the installed command keeps its symbol table"
    return 1
  fi
}

@test "installs the manual page where the README says, naming the project's version, where man finds it for the command on PATH" {
  [[ -f $page ]] || { echo "no $page"; return 1; }
  local version
  version=$(sed -n 's/^project(pointers VERSION \([^ ]*\) .*/\1/p' "$POINTERS_SOURCE_DIR/CMakeLists.txt")
  grep -q "^\.TH POINTERS 1 .* \"pointers $version\"" "$page" ||
    { echo "the page does not name version ${version:-(none found)}:"; head -n 5 "$page"; return 1; }
  command -v man >/dev/null || skip "man is not installed"
  local found
  found=$(env -u MANPATH PATH="${command_file%/*}:$PATH" man -w pointers)
  [[ $found == "$page" ]] || { echo "man found: $found"; return 1; }
}
