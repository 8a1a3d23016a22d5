#!/usr/bin/env bats
# SPDX-FileCopyrightText: 2026 The pointers authors
# SPDX-License-Identifier: CC0-1.0

# The debugger tour, doc/tour.gdb, run as the README shows it: on a build
# with debugging information it finds ptr1 and ptr3 holding the address of
# i, ptr2 that of d, and the program printing 42, 9.999 and 42 once 42 is
# written through ptr3. CTest sets POINTERS, POINTERS_SOURCE_DIR and
# POINTERS_BUILD_TYPE.

setup() {
  : "${POINTERS:?set POINTERS to the pointers executable to test}"
  : "${POINTERS_SOURCE_DIR:?set POINTERS_SOURCE_DIR to the source directory of pointers}"
  if [[ ${POINTERS_BUILD_TYPE:-} != Debug ]]; then
    skip "the tour needs a build with debugging information (-DCMAKE_BUILD_TYPE=Debug), not ${POINTERS_BUILD_TYPE:-an optimised one}"
  fi
  if [[ ${POINTERS_SANITIZE:-} == 1 ]]; then
    skip "AddressSanitizer moves the locals into a frame of its own, where the debugging information does not follow them"
  fi
  command -v gdb >/dev/null || skip "gdb is not installed"
}

@test "shows ptr1 and ptr3 holding the address of i, and 42 written through ptr3 read through both" {
  local transcript=$BATS_TEST_TMPDIR/transcript
  gdb -q -batch -x "$POINTERS_SOURCE_DIR/doc/tour.gdb" "$POINTERS" >"$transcript" 2>&1 </dev/null

  # Each command gdb ran, "+print ptr1", and what it printed, "$3 = (int *)
  # 0x7fffffffe534", as one line, with the addresses of i and d, which vary,
  # written as &i and &d; then the program's own lines and its exit, the
  # process number written as N.
  local address_of_i address_of_d
  address_of_i=$(sed -n '/^+print &i$/{n; s/^\$[0-9]* = (int \*) //p}' "$transcript")
  address_of_d=$(sed -n '/^+print &d$/{n; s/^\$[0-9]* = (double \*) //p}' "$transcript")
  local seen
  seen=$(sed -n -e '/^+continue$/,/^\[Inferior/{/^+continue$/d; p; d}' \
    -e '/^+print /{N; s/^+//; s/\n\$[0-9]* = / = /p}' "$transcript" |
    sed -e "s/ $address_of_i\$/ \&i/" -e "s/ $address_of_d\$/ \&d/" -e 's/(process [0-9]*)/(process N)/')

  local expected
  expected=$(cat <<'EOF'
print &i = (int *) &i
print &d = (double *) &d
print ptr1 = (int *) &i
print ptr2 = (double *) &d
print ptr3 = (int *) &i
print ptr1 == &i && ptr3 == &i = true
print ptr2 == &d = true
print *ptr1 = 10
print *ptr2 = 9.9990000000000006
print *ptr3 = 10
print sizeof(i) = 4
print sizeof(d) = 8
print sizeof(ptr1) = 8
print sizeof(ptr2) = 8
print i = 42
print *ptr1 = 42
42
9.999
42
[Inferior 1 (process N) exited normally]
EOF
  )

  if [[ -z $address_of_i || -z $address_of_d || $address_of_i == "$address_of_d" ||
        $seen != "$expected" ]]; then
    diff <(echo "$expected") <(echo "$seen") || true
    printf -- '--- the whole transcript:\n'
    cat "$transcript"
    return 1
  fi
}
