#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The pointers authors
# SPDX-License-Identifier: CC0-1.0

# Prints each case that skipped in the last run of the tests in the build
# directory BUILD, one line each: the file, the case and why it skipped.
# CTest runs it once the tests have run, since its own summary names only the
# files whose every case skipped, and never why.
#
#   tests/skipped.bash BUILD
set -euo pipefail

shopt -s nullglob
files=("$1"/Testing/skipped/*)
lines=$(for file in "${files[@]}"; do
  sed -E "s/^ok [0-9]+ (.*) # skip ?(.*)$/  ${file##*/}: \\1: \\2/" "$file"
done)
if [[ -n $lines ]]; then
  printf '\nCases skipped, and why:\n%s\n' "$lines"
fi
