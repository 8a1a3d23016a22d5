#!/usr/bin/env bash
# Start-up cost of pointers beside what else could print the same three lines.
# Run from the repository root: bench/startup.sh
#
# Rows: the project's build; the same main.cpp built the way a tutorial would
# (g++ -O2, C++ library shared); coreutils printf; and the floor, a C program
# making the same three write(2) calls. Columns: instructions executed by the
# whole process, loader included (callgrind counts repeat exactly for the same
# binary and environment, unlike wall times), that count over the floor's,
# median peak resident memory of five runs, and the size of the executable.
#
# Every program runs in this script's own environment. The loader scans it at
# start-up, a cost the same in every row, so a larger environment narrows the
# ratios and an empty one widens them; and printf loads the locale LANG names.
#
# A benchmark, not a test: it asserts no figure. It fails only if a program
# cannot be built or run, or prints other bytes than the three lines.
set -euo pipefail

expected=$'10\n9.999\n10\n'
runs=5

[[ -x build/pointers ]] || { cmake -S . -B build && cmake --build build; } >&2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

g++ -O2 -o "$work/tutorial" main.cpp
cat >"$work/floor.c" <<'C'
#include <unistd.h>

int main(void) {
  write(1, "10\n", 3);
  write(1, "9.999\n", 6);
  write(1, "10\n", 3);
  return 0;
}
C
gcc -O2 -o "$work/floor" "$work/floor.c"

names=(pointers "g++ -O2 main.cpp" "coreutils printf" "floor: three write(2) calls in C")
floor_row=3

# Sets command to the command line of row $1.
command_of_row() {
  case $1 in
  0) command=(build/pointers) ;;
  1) command=("$work/tutorial") ;;
  2) command=("$(type -P printf)" '10\n9.999\n10\n') ;;
  3) command=("$work/floor") ;;
  esac
}

instructions() {
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
    sed -n 's/^==[0-9]*== Collected : \([0-9]*\)$/\1/p'
}

peak_kib() {
  local run
  for ((run = 0; run < runs; run++)); do
    /usr/bin/time -f %M -o "$work/rss" "$@" >/dev/null
    cat "$work/rss"
  done | sort -n | sed -n "$((runs / 2 + 1))p"
}

# 1234567 -> 1,234,567
grouped() { sed ':a; s/\([0-9]\)\([0-9]\{3\}\)\($\|,\)/\1,\2\3/; ta' <<<"$1"; }

counts=() peaks=() sizes=()
for row in "${!names[@]}"; do
  command_of_row "$row"
  if [[ $("${command[@]}"; printf x) != "${expected}x" ]]; then
    echo "startup.sh: ${names[row]} did not print the three lines" >&2
    exit 1
  fi
  counts[row]=$(instructions "${command[@]}")
  if [[ -z ${counts[row]} ]]; then
    echo "startup.sh: callgrind could not count ${names[row]}" >&2
    exit 1
  fi
  peaks[row]=$(peak_kib "${command[@]}")
  sizes[row]=$(stat -c %s "${command[0]}")
done

printf 'Compiler: %s; C library: %s; environment: %d variables, LANG=%s.\n\n' \
  "$(g++ --version | head -n 1)" "$(getconf GNU_LIBC_VERSION)" "$(compgen -e | wc -l)" "${LANG-}"
printf '| program | instructions | vs floor | peak RSS (KiB) | executable (bytes) |\n'
printf '|---|--:|--:|--:|--:|\n'
for row in "${!names[@]}"; do
  printf '| %s | %s | %sx | %s | %s |\n' "${names[row]}" "$(grouped "${counts[row]}")" \
    "$(awk -v n="${counts[row]}" -v f="${counts[floor_row]}" 'BEGIN { printf "%.2f", n / f }')" \
    "${peaks[row]}" "$(grouped "${sizes[row]}")"
done
