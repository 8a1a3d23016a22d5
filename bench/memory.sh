#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The pointers authors
# SPDX-License-Identifier: CC0-1.0

# The cost of the memory view, against gdb alone: on main.cpp's debug
# build, the README's command beside gdb running the program and gdb
# stepping the same lines with next; then, on a loop of many stops, how its
# time grows with the stops, beside gdb stepping as many.
#
#   bench/memory.sh [DEBUG-BUILD-DIRECTORY]
#
# It makes the debug build with its CMake preset unless given one, and
# prints a Markdown table for bench/README.md. It needs gdb, g++ and
# hyperfine. It is a benchmark, not a test: it asserts no figure.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$top/build-debug}
if [[ ! -x $build/pointers ]]; then
  cmake --preset debug -S "$top" >/dev/null
  cmake --build --preset debug >/dev/null
  build=$top/build-debug
fi
for tool in gdb g++ hyperfine; do
  command -v "$tool" >/dev/null || { echo "memory.sh: $tool is not installed" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# As a reader runs it: Python may keep the view's compiled modules.
unset PYTHONDONTWRITEBYTECODE

# gdb alone: running the program, and stepping each of its lines with next.
stops=$(gdb -q -batch -ex "set \$memory_dir = \"$work/pictures\"" -x "$top/memory/view.py" \
  "$build/pointers" </dev/null | grep -Ec '^[0-9]+\. ')
{
  echo 'break main'
  echo 'run > /dev/null'
  for ((k = 1; k < stops; k++)); do echo next; done
  echo continue
} >"$work/steps.gdb"

rounds=20
hyperfine --style none -N -w 3 -r "$rounds" --export-json "$work/main.json" \
  -n view "gdb -q -batch -ex 'set \$memory_dir = \"$work/pictures\"' -x $top/memory/view.py $build/pointers" \
  -n steps "gdb -q -batch -x $work/steps.gdb $build/pointers" \
  -n run "gdb -q -batch -ex run $build/pointers" >/dev/null

# A loop of 100,000 iterations over several lines, cut at a number of stops.
g++ -std=c++17 -O0 -g -Wl,-z,now -o "$work/loop" "$top/memory/tests/programs/long_loop.cpp"
limits=(50 100 200 400)
commands=()
for limit in "${limits[@]}"; do
  {
    echo 'break main'
    echo 'run > /dev/null'
    for ((k = 1; k < limit; k++)); do echo next; done
    echo kill
  } >"$work/steps-$limit.gdb"
  commands+=(-n "view-$limit" "gdb -q -batch -ex 'set \$stop_limit = $limit' -ex 'set \$memory_dir = \"$work/loop-pictures\"' -x $top/memory/view.py $work/loop")
  commands+=(-n "steps-$limit" "gdb -q -batch -x $work/steps-$limit.gdb $work/loop")
done
hyperfine --style none -N -w 1 -r 5 --export-json "$work/loop.json" "${commands[@]}" >/dev/null

# The trace's cost for each instruction a statement runs: a loop of 100
# passes whose body is one statement of TERMS additions, each a few
# instructions, with the instructions of its line counted from the
# disassembly.
terms=(1 16 64 256)
commands=()
: >"$work/instructions"
for count in "${terms[@]}"; do
  {
    echo 'int main() {'
    echo '  long sum = 0;'
    echo '  for (int k = 0; k < 100; k++) {'
    printf '    sum = sum'
    for ((t = 1; t <= count; t++)); do printf ' + k * %d' "$t"; done
    echo ';'
    echo '  }'
    echo '  return sum == 0;'
    echo '}'
  } >"$work/terms-$count.cpp"
  g++ -std=c++17 -O0 -g -o "$work/terms-$count" "$work/terms-$count.cpp"
  range=$(gdb -q -batch -ex 'info line 4' "$work/terms-$count" |
    sed -n 's/.*starts at address \(0x[0-9a-f]*\).*ends at \(0x[0-9a-f]*\).*/\1,\2/p')
  echo "$count $(gdb -q -batch -ex "disassemble $range" "$work/terms-$count" | grep -c '^ ')" \
    >>"$work/instructions"
  commands+=(-n "terms-$count" "gdb -q -batch -ex 'set \$stop_limit = 200' -ex 'set \$memory_dir = \"$work/terms-pictures\"' -x $top/memory/view.py $work/terms-$count")
done
hyperfine --style none -N -w 1 -r 5 --export-json "$work/terms.json" "${commands[@]}" >/dev/null

/usr/bin/env python3 - "$work/main.json" "$work/loop.json" "$work/terms.json" "$work/instructions" \
  "$stops" "$rounds" "${limits[@]}" <<'EOF'
import json
import sys

main, loop, terms = (json.load(open(path))["results"] for path in sys.argv[1:4])
instructions = dict(tuple(int(word) for word in line.split()) for line in open(sys.argv[4]))
stops, rounds = int(sys.argv[5]), int(sys.argv[6])
limits = [int(limit) for limit in sys.argv[7:]]
times = {result["command"]: result for result in main + loop + terms}


def median(name):
    return times[name]["median"] * 1000


def spread(name):
    found = times[name]["times"]
    return "%.0f–%.0f" % (min(found) * 1000, max(found) * 1000)


print("On main.cpp's debug build, %d stops, %d runs of each:\n" % (stops, rounds))
print("| command | time (ms), median | range | vs gdb running it |")
print("|---|--:|--:|--:|")
for name, said in (("view", "the memory view, the README's command"),
                   ("steps", "gdb stepping the same lines with next"),
                   ("run", "gdb running the program")):
    print("| %s | %.0f | %s | %.2fx |" % (said, median(name), spread(name),
                                         median(name) / median("run")))
print("\nOn a loop cut at a number of stops, 5 runs of each:\n")
print("| stops | the view (ms), median | gdb stepping as many (ms) | the view's extra cost a stop (ms) |")
print("|--:|--:|--:|--:|")
for limit in limits:
    view, steps = median("view-%d" % limit), median("steps-%d" % limit)
    print("| %d | %.0f | %.0f | %.2f |" % (limit, view, steps, (view - steps) / limit))
first, last = limits[0], limits[-1]
growth = (median("view-%d" % last) - median("view-%d" % first)) / (last - first)
steps_growth = (median("steps-%d" % last) - median("steps-%d" % first)) / (last - first)
print("\nFrom %d to %d stops the view takes %.1f ms more a stop, gdb stepping %.1f ms."
      % (first, last, growth, steps_growth))
print("\nA loop's statement of more additions, 200 stops, of which about 50 the statement's, "
      "5 runs of each:\n")
print("| additions | instructions of its line | the view (ms), median |")
print("|--:|--:|--:|")
counts = sorted(instructions)
for count in counts:
    print("| %d | %d | %.0f |" % (count, instructions[count], median("terms-%d" % count)))
low, high = counts[0], counts[-1]
per = (median("terms-%d" % high) - median("terms-%d" % low)) / \
    ((instructions[high] - instructions[low]) * 50)
print("\nEach instruction a statement runs costs the view %.3f ms, traced one at a time." % per)
EOF
