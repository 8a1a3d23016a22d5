#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The pointers authors
# SPDX-License-Identifier: CC0-1.0

# How the memory view's page grows with what the program writes: a program
# of 68 stops that writes 1 MiB by its third, and the page, the largest
# picture and all the pictures of its run, beside the same program writing
# nothing.
#
#   bench/page_size.sh [REVISION]...
#
# It measures the view of each git REVISION of this checkout given, and of
# the files as they are in the checkout when none is. It needs gdb, g++ and
# git for a revision, and prints a Markdown table for bench/README.md. It is
# a benchmark, not a test: it asserts no figure.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
revisions=("$@")
((${#revisions[@]})) || revisions=(checkout)
for tool in gdb g++; do
  command -v "$tool" >/dev/null || { echo "page_size.sh: $tool is not installed" >&2; exit 1; }
done
# shellcheck source=bench/views.bash
. "$top/bench/views.bash"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The program: $1 bytes written by its second statement, 68 stops in all.
program() {
  printf '%s\n' '#include <cstdio>' '#include <string>' '' 'int main() {' \
    "  std::string out($1, 'x');" '  std::fwrite(out.data(), 1, out.size(), stdout);' \
    '  std::fflush(stdout);' '  int n = 0;'
  local k
  for ((k = 0; k < 62; k++)); do echo '  n += 1;'; done
  printf '%s\n' '  return n;' '}'
}


sizes=($((1 << 20)) 0)
for size in "${sizes[@]}"; do
  program "$size" >"$work/writes-$size.cpp"
  g++ -std=c++17 -O0 -g -o "$work/writes-$size" "$work/writes-$size.cpp"
done

echo "| revision | output (bytes) | stops | page (bytes) | largest picture (bytes) | all the pictures (bytes) |"
echo "|---|--:|--:|--:|--:|--:|"
for revision in "${revisions[@]}"; do
  view=$(view_of "$top" "$revision" "$work")
  for size in "${sizes[@]}"; do
    pictures=$work/pictures
    rm -rf "$pictures"
    gdb -q -batch -ex "set \$memory_dir = \"$pictures\"" -x "$view" "$work/writes-$size" \
      >"$work/log" 2>&1 </dev/null || { cat "$work/log" >&2; exit 1; }
    stops=$(grep -Ec '^[0-9]+\. ' "$work/log")
    page=$(stat -c %s "$pictures/index.html")
    largest=$(find "$pictures" -name '*.svg' -printf '%s\n' | sort -n | tail -n 1)
    all=$(find "$pictures" -name '*.svg' -printf '%s\n' | awk '{ sum += $1 } END { print sum }')
    printf '| %s | %s | %s | %s | %s | %s |\n' "$revision" "$(grouped "$size")" "$stops" \
      "$(grouped "$page")" "$(grouped "$largest")" "$(grouped "$all")"
  done
done
