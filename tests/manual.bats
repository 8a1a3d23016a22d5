#!/usr/bin/env bats
# SPDX-FileCopyrightText: 2026 The pointers authors
# SPDX-License-Identifier: CC0-1.0

# The manual page the build writes says what the program does: the lines it
# prints and how many bytes they are, the statuses a shell reports for the
# signals it names, and its examples, each run as the page shows it.

load test_helper

setup() {
  page=$POINTERS_BINARY_DIR/pointers.1
  [[ -f $page ]] || { echo "the build wrote no manual page, pointers.1"; return 1; }
}

# The lines of the page's section $1 (NAME, EXAMPLES, ...) between each .EX
# and .EE, each block's lines followed by a line "--".
example_blocks() {
  awk -v section="$1" '
    /^\.SH / { inside = ($2 == section); next }
    inside && /^\.EX$/ { in_block = 1; next }
    inside && /^\.EE$/ { in_block = 0; print "--"; next }
    in_block { gsub(/\\-/, "-"); print }' "$page"
}

# The page as man shows it, as plain text on lines as long as its paragraphs.
rendered() {
  MANWIDTH=10000 MANPAGER=cat man -l "$page" 2>/dev/null | col -b
}

@test "shows the lines the program prints, and says how many bytes they are" {
  command -v man >/dev/null || skip "man is not installed"
  local shown count
  shown=$(example_blocks DESCRIPTION | sed '/^--$/q' | sed '$d')
  # shellcheck disable=SC2154 # set by test_helper
  [[ $shown$'\n' == "$expected_output" ]] || { printf 'the page shows:\n%s\n' "$shown"; return 1; }
  count=$(rendered | grep -o '[0-9]* in all' | cut -d ' ' -f 1)
  run_capturing '"$POINTERS"'
  # shellcheck disable=SC2154 # run_capturing sets out
  [[ -n $count && $count == "$(wc -c <"$out")" ]] ||
    { echo "the page says ${count:-no number of} bytes in all; the program wrote $(wc -c <"$out")"; return 1; }
}

@test "gives the status a shell reports for each signal it names, 128 plus the signal's number" {
  command -v man >/dev/null || skip "man is not installed"
  local pairs pair status name
  mapfile -t pairs < <(rendered | grep -o '[0-9][0-9]* for SIG[A-Z]*')
  ((${#pairs[@]})) || { echo "the page gives no status for a signal"; return 1; }
  for pair in "${pairs[@]}"; do
    status=${pair%% *} name=${pair##* }
    ((status == 128 + $(kill -l "${name#SIG}"))) ||
      { echo "the page says $pair; $name is signal $(kill -l "${name#SIG}")"; return 1; }
  done
}

@test "gives each example's output as the program prints it" {
  local shown=$BATS_TEST_TMPDIR/shown printed=$BATS_TEST_TMPDIR/printed examples=0
  : >"$shown"
  while IFS= read -r line; do
    if [[ $line != -- ]]; then
      printf '%s\n' "$line" >>"$shown"
      continue
    fi
    examples=$((examples + 1))
    run_transcript pointers '"$POINTERS"' <"$shown" >"$printed"
    assert_transcript "$shown" "$printed"
    : >"$shown"
  done < <(example_blocks EXAMPLES)
  ((examples > 0)) || { echo "the page has no example"; return 1; }
}
