#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The pointers authors
# SPDX-License-Identifier: CC0-1.0

# Runs one .bats file for CTest and passes its report through.
#
#   tests/run_bats.bash BATS FILE
#
# A file in which every case skipped tested nothing, so it exits 77, the code
# CTest is told means skipped: its summary then lists the file as not run
# instead of counting it passed. A file in which only some cases skipped,
# those for another kind of build, passes as usual. Either way the cases that
# skipped are kept, with their reasons, in Testing/skipped/ in the build
# directory, POINTERS_BINARY_DIR, for tests/skipped.bash to show once all
# the tests have run, and the status it exits with in Testing/status/, so
# that CI can tell that each file ran and how it ended whatever ctest's own
# status.
#
# A file that refused to run, as tests/test_helper.bash's refuse_to_run
# makes it, said why in a line "Bail out! REASON": its report is that reason
# alone, as a comment, without bats' account of the setup that failed, which
# would only bury it. The runner's own lines are comments too, so that CTest,
# which reads each report itself (CMakeLists.txt), fails such a file by its
# status alone and shows nothing before the reason.
set -uo pipefail

status_dir=${POINTERS_BINARY_DIR:?}/Testing/status
skipped_dir=$POINTERS_BINARY_DIR/Testing/skipped
name=$(basename "$2" .bats)
mkdir -p "$status_dir" "$skipped_dir"

# Exits with the status $1, keeping it.
finish() {
  echo "$1" >"$status_dir/$name"
  exit "$1"
}

if ! command -v "$1" >/dev/null; then
  echo "# run_bats: bats is not installed, and every test needs it; on Debian and Ubuntu it is the package bats"
  finish 1
fi

# What bats writes to standard error goes into the report, in its place,
# not ahead of the plan.
report=$("$1" --tap "$2" 2>&1)
status=$?
refused=$(sed -n 's/^Bail out! //p' <<<"$report")
if [[ -n $refused ]]; then
  printf '# %s\n' "${refused%%$'\n'*}"
  finish 1
fi
printf '%s\n' "$report"

grep '^ok [0-9]* .* # skip' <<<"$report" >"$skipped_dir/$name"
((status == 0)) || finish "$status"

cases=$(sed -n 's/^1\.\.\([0-9]*\)$/\1/p' <<<"$report")
skipped=$(wc -l <"$skipped_dir/$name")
if ((cases > 0 && skipped == cases)); then
  finish 77
fi
finish 0
