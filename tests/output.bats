#!/usr/bin/env bats
# SPDX-FileCopyrightText: 2026 The pointers authors
# SPDX-License-Identifier: CC0-1.0

# What the program prints when standard output can take it.

load test_helper

@test "prints 10, 9.999 and 10 and exits 0 whatever its arguments, input, environment, buffering or standard error" {
  local contexts=(
    '"$POINTERS"'
    '"$POINTERS" --help -v --version -- -'
    '"$POINTERS" "two words" "" " leading space" "*"'
    '"$POINTERS" <&-'
    '"$POINTERS" </dev/null'
    'env -i "$POINTERS"'
    '"$POINTERS" 2>&-'
    'stdbuf -oL "$POINTERS"'
    'stdbuf -o0 "$POINTERS"'
  )
  local context
  for context in "${contexts[@]}"; do
    run_capturing "$context"
    assert_normal_run "$context"
  done
}

@test "prints 10, 9.999 and 10 on a terminal and exits 0" {
  local contexts=(
    '"$ON_TERMINAL" "$POINTERS"'
    '"$ON_TERMINAL" stdbuf -o0 "$POINTERS"'
  )
  local context
  for context in "${contexts[@]}"; do
    run_capturing "$context"
    # shellcheck disable=SC2154 # set by test_helper
    assert_normal_run "$context" "$expected_on_terminal"
  done
}

@test "writes 9.999 with a point even under a locale whose decimal separator is a comma" {
  command -v localedef >/dev/null || skip "localedef is not installed"
  [[ -e /usr/share/i18n/locales/de_DE ]] || skip "the de_DE locale source is not installed (package locales)"
  local locales=$BATS_TEST_TMPDIR/locales
  mkdir "$locales"
  localedef -i de_DE -f UTF-8 "$locales/de_DE.UTF-8"
  local german=("LOCPATH=$locales" LC_ALL=de_DE.UTF-8 LANG=de_DE.UTF-8)

  # The locale is really in force: a program that honours it writes a comma.
  [[ $(env "${german[@]}" printf '%g' 9.999) == "9,999" ]]

  run_capturing 'env "${german[@]}" "$POINTERS"'
  assert_normal_run "under ${german[*]}"
}
