#!/usr/bin/env bats
# SPDX-FileCopyrightText: 2026 The pointers authors
# SPDX-License-Identifier: CC0-1.0

# The debugger tour, doc/tour.gdb, run as the README shows it, on a build
# with debugging information: what gdb prints is the README's transcript.

load test_helper

setup() {
  if [[ ${POINTERS_BUILD_TYPE:-} != Debug ]]; then
    not_for_this_build "the tour needs a build with debugging information (-DCMAKE_BUILD_TYPE=Debug), not ${POINTERS_BUILD_TYPE:-an optimised one}"
  fi
  if [[ ${POINTERS_SANITIZE:-} == 1 ]]; then
    not_for_this_build "AddressSanitizer moves the locals into a frame of its own, where the debugging information does not follow them"
  fi
  command -v gdb >/dev/null || skip "gdb is not installed"
}

@test "shows ptr1 and ptr3 holding the address of i, and 42 written through ptr3 read through both, as the README does" {
  local shown=$BATS_TEST_TMPDIR/shown printed=$BATS_TEST_TMPDIR/printed
  readme_transcript 'gdb -q -batch -x doc/tour.gdb build-debug/pointers' >"$shown"
  (cd "$POINTERS_SOURCE_DIR" && run_transcript build-debug/pointers '"$POINTERS"' <"$shown") >"$printed"
  assert_transcript "$shown" "$printed"
}
