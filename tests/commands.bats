#!/usr/bin/env bats
# SPDX-FileCopyrightText: 2026 The pointers authors
# SPDX-License-Identifier: CC0-1.0

# The commands HACKING.md shows, and those the README names in its text, run
# as written: each command block of HACKING.md, in a copy of the checkout;
# each manual page command; and each setting a command gives the memory view
# is one it reads. HACKING.md's command for a named build is CI's own
# for each preset, so CI runs it.

load test_helper

# The command blocks of the file $1, one to a file $BATS_TEST_TMPDIR/block.N,
# but the first of the section "## Builds", which CI runs. Prints how many.
command_blocks() {
  awk -v out="$BATS_TEST_TMPDIR/block" '
    /^## / { section = $0; first = 1 }
    /^```sh$/ { in_block = 1; skipped = (section == "## Builds" && first); first = 0; if (!skipped) n++; next }
    in_block && /^```$/ { in_block = 0; next }
    in_block && !skipped { print > (out "." n) }
    END { print n + 0 }' "$1"
}

@test "runs each command block of HACKING.md in a copy of the checkout, the suite's commands listing what they would run" {
  local copy=$BATS_TEST_TMPDIR/copy count block
  copy_checkout "$copy"
  # bats puts its own libexec directory first on the PATH of the tests it
  # runs, and its bats there is not the command.
  local path=${PATH//"$BATS_LIBEXEC:"/}
  # The blocks take a build in build, as the README's test command makes it.
  PATH=$path "$CMAKE_COMMAND" -S "$copy" -B "$copy/build" >"$BATS_TEST_TMPDIR/log" 2>&1 &&
    "$CMAKE_COMMAND" --build "$copy/build" >>"$BATS_TEST_TMPDIR/log" 2>&1 ||
    { cat "$BATS_TEST_TMPDIR/log"; return 1; }
  # Stand-ins for the commands that would run the whole suite: bats counts
  # the cases of the files it is given, and ctest runs only the test of the
  # executable, failing if there is none.
  local stand_ins=$BATS_TEST_TMPDIR/bin real_bats real_ctest
  mkdir "$stand_ins"
  real_bats=$(PATH=$path type -P bats)
  real_ctest=${CMAKE_COMMAND%/*}/ctest
  printf '#!/bin/sh\nexec %q --count "$@"\n' "$real_bats" >"$stand_ins/bats"
  printf '#!/bin/sh\nexec %q "$@" -R "^binary$" --no-tests=error\n' "$real_ctest" >"$stand_ins/ctest"
  chmod +x "$stand_ins"/*
  count=$(command_blocks "$POINTERS_SOURCE_DIR/HACKING.md")
  ((count > 0)) || { echo "HACKING.md has no command block but the named build's"; return 1; }
  for ((block = 1; block <= count; block++)); do
    if grep -q '\bgdb\b' "$BATS_TEST_TMPDIR/block.$block" && ! command -v gdb >/dev/null; then
      skip "gdb is not installed, which a command block of HACKING.md runs"
    fi
    # Each line is a command, a line ending in && or | going on to the next;
    # a comment after a command is HACKING.md's own.
    # They run as from a shell of their own, without this run's settings.
    local commands=$BATS_TEST_TMPDIR/block.$block
    if ! (cd "$copy" && unset "${!BATS_@}" POINTERS_BINARY_DIR POINTERS_SOURCE_ONLY &&
      PATH=$stand_ins:${CMAKE_COMMAND%/*}:$path bash -e <"$commands") >"$BATS_TEST_TMPDIR/log" 2>&1; then
      printf 'the command block failed:\n%s\nit printed:\n' "$(cat "$BATS_TEST_TMPDIR/block.$block")"
      tail -n 20 "$BATS_TEST_TMPDIR/log"
      return 1
    fi
  done
}

@test "the manual page commands of the README and HACKING.md show the manual page the build writes" {
  command -v man >/dev/null || skip "man is not installed"
  local top=$BATS_TEST_TMPDIR/top commands=() command page
  mkdir "$top"
  ln -s "$(cd "$POINTERS_BINARY_DIR" && pwd)" "$top/build"
  mapfile -t commands < <(grep -ho '`man -l [^`]*`' "$README" "$POINTERS_SOURCE_DIR/HACKING.md" | tr -d '`' | sort -u)
  ((${#commands[@]})) || { echo "the README and HACKING.md give no man -l command"; return 1; }
  for command in "${commands[@]}"; do
    page=$(cd "$top" && MANPAGER=cat MANWIDTH=80 eval "$command" 2>&1) || { printf '%s:\n%s\n' "$command" "$page"; return 1; }
    [[ $page == *"POINTERS(1)"* ]] || { printf '%s shows another page:\n%s\n' "$command" "$page"; return 1; }
  done
}

@test "every setting the README and HACKING.md give the memory view is one it reads" {
  local reader=$POINTERS_SOURCE_DIR/memory/memview/main.py read_names given name failed=0
  # It reads each setting through setting("name") or positive("name", ...).
  read_names=$(grep -Eo '(setting|positive)\("[a-z_]*"' "$reader" | sed -E 's/.*\("(.*)"/\1/' | sort -u)
  [[ -n $read_names ]] || { echo "the memory view reads no setting through setting(): this test must learn how it reads them"; return 1; }
  mapfile -t given < <(grep -ho 'set \$[A-Za-z_][A-Za-z0-9_]*' "$README" "$POINTERS_SOURCE_DIR/HACKING.md" |
    sed 's/^set \$//' | sort -u)
  for name in "${given[@]}"; do
    grep -qx "$name" <<<"$read_names" || { echo "\$$name is given, and the memory view reads no such setting"; failed=1; }
  done
  return "$failed"
}
