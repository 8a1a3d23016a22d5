#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The pointers authors
# SPDX-License-Identifier: CC0-1.0

# What the memory view costs on recursion that never ends, each frame with
# 256 bytes of its own, until the stack overflows: the time of its run, gdb's
# peak memory, the stops it drew and the bytes of the pictures and page it
# wrote.
#
#   bench/deep.sh [REVISION]...
#
# It measures the view of each git REVISION of this checkout given, and of
# the files as they are in the checkout when none is. It needs gdb, g++, GNU
# time (/usr/bin/time) and git for a revision, and prints a Markdown table
# for bench/README.md. It is a benchmark, not a test: it asserts no figure.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
revisions=("$@")
((${#revisions[@]})) || revisions=(checkout)
for tool in gdb g++ /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "deep.sh: $tool is not installed" >&2; exit 1; }
done
# shellcheck source=bench/views.bash
. "$top/bench/views.bash"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

printf '%s\n' 'int down(int n) {' '  char pad[256];' '  pad[0] = (char)n;' \
  '  return down(n + 1) + pad[0];' '}' '' 'int main() { return down(0); }' >"$work/deep.cpp"
g++ -std=c++17 -O0 -g -o "$work/deep" "$work/deep.cpp"


echo "| revision | time (s) | gdb's peak memory (MB) | stops drawn | written (MB) |"
echo "|---|--:|--:|--:|--:|"
for revision in "${revisions[@]}"; do
  view=$(view_of "$top" "$revision" "$work")
  pictures=$work/pictures
  rm -rf "$pictures"
  # The program ends by a signal, and the view says so with status 0.
  /usr/bin/time -f '%e %M' -o "$work/time" \
    gdb -q -batch -ex "set \$memory_dir = \"$pictures\"" -x "$view" "$work/deep" \
    >"$work/log" 2>&1 </dev/null || { tail -n 5 "$work/log" >&2; exit 1; }
  read -r seconds kilobytes <"$work/time"
  stops=$(grep -Ec '^[0-9]+\. ' "$work/log")
  written=$(du -sb "$pictures" | awk '{ print $1 }')
  printf '| %s | %s | %s | %s | %s |\n' "$revision" "$seconds" "$(grouped $((kilobytes / 1000)))" \
    "$(grouped "$stops")" "$(grouped $((written / 1000000)))"
done
