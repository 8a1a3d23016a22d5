#!/usr/bin/env bats
# SPDX-FileCopyrightText: 2026 The pointers authors
# SPDX-License-Identifier: CC0-1.0

# The suite's own instruments for the README: tests/transcript.awk, which
# tells whether a run printed what a transcript shows, and
# tests/apply_edit.awk, which applies an edit shown as a diff.

load test_helper

# Fails unless transcript.awk exits $1, 0 for a match and 1 for none, on each
# of the pairs $2..., "SHOWN|PRINTED" with \n between lines.
assert_compared() {
  local pair shown=$BATS_TEST_TMPDIR/shown printed=$BATS_TEST_TMPDIR/printed status
  for pair in "${@:2}"; do
    printf '%b\n' "${pair%%|*}" >"$shown"
    printf '%b\n' "${pair#*|}" >"$printed"
    status=0
    awk -f "$BATS_TEST_DIRNAME/transcript.awk" "$shown" "$printed" || status=$?
    if ((status != $1)); then
      printf 'shown:\n%s\nprinted:\n%s\n' "$(cat "$shown")" "$(cat "$printed")"
      echo "transcript.awk exited $status, not $1"
      return 1
    fi
  done
}

@test "a transcript matches a run that differs only in process numbers and in which addresses and offsets from symbols it got" {
  local pairs=(
    '$ ./build/pointers\n10\n9.999\n10|$ ./build/pointers\n10\n9.999\n10'
    '==28138==ERROR: AddressSanitizer|==4==ERROR: AddressSanitizer'
    '[Inferior 1 (process 4810) exited normally]|[Inferior 1 (process 77) exited normally]'
    '$1 = (int *) 0x7fffffffe534\n$2 = (int *) 0x7fffffffe534|$1 = (int *) 0x7ffd2c4a0f1c\n$2 = (int *) 0x7ffd2c4a0f1c'
    '0x7ffca4d7f794 0x7ffca4d7f794 0x7ffca4d7f798|0x7fff00001000 0x7fff00001000 0x7fff00001004'
    '	lea    rbx,[rip+0x79e98]        # <std::cout>|	lea    rbx,[rip+0x7a018]        # <std::cout>'
    '==10522==    at 0x1172E9: main (main.cpp:26)|==7==    at 0x10A1B0: main (main.cpp:26)'
    '	movsd  xmm0,QWORD PTR [rip+0x5d15b]        # <_fini+0x70>|	movsd  xmm0,QWORD PTR [rip+0x5e14b]        # <_fini+0xf70>'
  )
  assert_compared 0 "${pairs[@]}"
}

@test "a transcript does not match a run that differs in a number that is not an address" {
  local pairs=(
    '	mov    esi,0xa|	mov    esi,0xb'
    '	mov    DWORD PTR [rbp-0x1c],0xa|	mov    DWORD PTR [rbp-0x14],0xa'
    '	sub    rsp,0x30|	sub    rsp,0x40'
    '$13 = 8|$13 = 4'
    '10\n9.999\n10|10\n9.99\n10'
  )
  assert_compared 1 "${pairs[@]}"
}

@test "a transcript does not match a run where one address stands for two, or two for one" {
  local pairs=(
    '$1 = (int *) 0x7fffffffe534\n$2 = (int *) 0x7fffffffe534|$1 = (int *) 0x7fffffffe534\n$2 = (int *) 0x7fffffffe528'
    '$1 = (int *) 0x7fffffffe534\n$2 = (double *) 0x7fffffffe528|$1 = (int *) 0x7fffffffe534\n$2 = (double *) 0x7fffffffe534'
    '0x7ffca4d7f794 0x7ffca4d7f794 0x7ffca4d7f798|0x7ffca4d7f794 0x7ffca4d7f798 0x7ffca4d7f798'
  )
  assert_compared 1 "${pairs[@]}"
}

@test "a line … stands for any number of lines, none included, and nowhere else may lines be missing or added" {
  local matching=(
    'a\n…\nd|a\nb\nc\nd'
    'a\n…\nd|a\nd'
    'a\n…|a\nb\nc'
    '…\nc|a\nb\nc'
  )
  local differing=(
    'a\nb\nc|a\nb'
    'a\nb|a\nb\nc'
    'a\nc|a\nb\nc'
    'a\n…\nd|a\nb\nc'
    '…\nx|y'
  )
  assert_compared 0 "${matching[@]}"
  assert_compared 1 "${differing[@]}"
}

@test "an edit is made where its kept and removed lines stand together, and one that fits nowhere is refused" {
  local file=$BATS_TEST_TMPDIR/file edit=$BATS_TEST_TMPDIR/edit
  printf '%s\n' 'int main() {' '  int i = 10;' '' '  return 0;' '}' >"$file"

  # Each row: the edit, with \n between lines, and the file it makes, or
  # nothing if it fits nowhere.
  local rows=(
    '   int i = 10;\n+  int j = 20;|int main() {\n  int i = 10;\n  int j = 20;\n\n  return 0;\n}'
    '-  int i = 10;\n+  int i = 11;|int main() {\n  int i = 11;\n\n  return 0;\n}'
    '   int i = 10;\n\n-  return 0;\n+  return 1;|int main() {\n  int i = 10;\n\n  return 1;\n}'
    '   int i = 11;\n+  int j = 20;|'
    '   return 0;\n   int i = 10;\n+  int j = 20;|'
  )
  local row made status
  for row in "${rows[@]}"; do
    printf '%b\n' "${row%%|*}" >"$edit"
    status=0
    made=$(awk -f "$BATS_TEST_DIRNAME/apply_edit.awk" "$edit" "$file") || status=$?
    if [[ -z ${row#*|} ]]; then
      [[ $status == 1 && -z $made ]] || { printf 'the edit\n%s\nshould fit nowhere, and made:\n%s\n' "$(cat "$edit")" "$made"; return 1; }
    elif [[ $status != 0 || $made != "$(printf '%b' "${row#*|}")" ]]; then
      printf 'the edit\n%s\nmade:\n%s\n' "$(cat "$edit")" "$made"
      return 1
    fi
  done
}
