#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The pointers authors
# SPDX-License-Identifier: CC0-1.0

# Start-up cost of pointers beside what else could print the same three lines.
#
#   bench/startup.sh [--exact] [BUILD=DIRECTORY]...
#
# BUILD is one of the builds measured, named as its CMake preset is: default,
# static, libcxx or static-libcxx. DIRECTORY holds such a build, made with
# that preset or the same options, to measure instead of building it again.
# What it measures, with which instruments, and what each adds or hides, is
# in bench/README.md, with the figures of one run.
set -euo pipefail

fail() {
  echo "startup.sh: $*" >&2
  exit 1
}

usage() {
  fail "usage: bench/startup.sh [--exact] [BUILD=DIRECTORY]..., BUILD one of: ${builds[*]}"
}

builds=(default static libcxx static-libcxx)
declare -A given_builds=()
exact=0
for argument; do
  case $argument in
    --exact) exact=1 ;;
    *=*)
      build=${argument%%=*}
      [[ " ${builds[*]} " == *" $build "* ]] || usage
      given_builds[$build]=$(realpath "${argument#*=}")
      ;;
    *) usage ;;
  esac
done

expected=$'10\n9.999\n10\n'
peak_runs=9
rounds=5
timed_runs=400
warmup_runs=50
environments=("" "PATH=/usr/bin:/bin LANG=C.UTF-8")
environment_names=("an empty environment" "an environment of PATH and LANG")

for tool in cmake g++ gcc readelf valgrind hyperfine; do
  command -v "$tool" >/dev/null || fail "needs $tool"
done

bench_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source_dir=$(dirname "$bench_dir")

# Not under $TMPDIR: the static C library's start-up reads the executable's
# own path and copies it, so the length of that path must not vary.
work=$(mktemp -d /tmp/pointers-startup.XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir "$work/run"

# Copies the executable of build $1 into the run directory as $2, making the
# build first, with its preset, unless it was given.
take_build() {
  local directory=${given_builds[$1]:-}
  if [[ -z $directory ]]; then
    directory=$work/build-$1
    cmake --preset "$1" -B "$directory" -DBUILD_TESTING=OFF >&2 || return 1
    cmake --build "$directory" >&2 || return 1
  fi
  cp "$directory/pointers" "$work/run/$2"
}

take_build default pointers || fail "could not make the default build, as CMake said above"
take_build static pointers-static || fail "could not make the self-contained build, as CMake said above"
libcxx_left_out=
if ! command -v clang++ >/dev/null; then
  libcxx_left_out="clang++ is not installed"
elif ! take_build libcxx pointers-libcxx || ! take_build static-libcxx pointers-static-libcxx; then
  libcxx_left_out="clang++ could not build with libc++, as CMake said above"
fi

cd "$work/run"
gcc -O2 -o "$work/trace" "$bench_dir/trace.c"
g++ -O2 -o tutorial "$source_dir/main.cpp"
cp "$(type -P printf)" printf
gcc -O2 -o floor "$bench_dir/floor.c"
gcc -O2 -static -o floor-static "$bench_dir/floor.c"

# Each row is the program of its name in the run directory.
rows=(pointers pointers-static)
declare -A names=(
  [pointers]="pointers"
  [pointers-static]="pointers, self-contained (POINTERS_STATIC)"
  [pointers-libcxx]="pointers, clang++ and libc++"
  [pointers-static-libcxx]="pointers, self-contained, clang++ and libc++"
  [tutorial]="g++ -O2 main.cpp"
  [printf]="coreutils printf"
  [floor]="floor: three write(2) calls in C"
  [floor-static]="the same C program linked statically"
)
[[ -n $libcxx_left_out ]] || rows+=(pointers-libcxx pointers-static-libcxx)
rows+=(tutorial printf floor floor-static)

# Each row is linked as its name says: those named static ask for no loader,
# carrying everything they need, and the others ask for one.
for row in "${rows[@]}"; do
  if readelf -lW "$row" | grep -q '^ *INTERP '; then
    [[ $row != *static* ]] || fail "${names[$row]} asks for the dynamic loader: it is not linked statically"
  else
    [[ $row == *static* ]] || fail "${names[$row]} asks for no dynamic loader: it is linked statically"
  fi
done
# What a row's program is given to print the lines; the others are given
# nothing.
declare -A arguments=([printf]='10\n9.999\n10\n')

# Debian's valgrind is a script that adds LD_LIBRARY_PATH, two more variables
# and PWD to the environment of the program it runs, which would then not be
# the one set here; valgrind.bin beside it is valgrind itself.
valgrind=$(type -P valgrind)
[[ ! -x $valgrind.bin ]] || valgrind=$valgrind.bin

# Runs the command line $2... in the environment $1 and nothing else.
in_environment() {
  local settings
  read -ra settings <<<"$1"
  env -i "${settings[@]}" "${@:2}"
}

# Instructions executed by the command line $2... in the environment $1,
# counted by callgrind.
callgrind_count() {
  in_environment "$1" "$valgrind" --tool=callgrind --callgrind-out-file=/dev/null "${@:2}" 2>&1 >/dev/null |
    sed -n 's/^==[0-9]*== Collected : \([0-9]*\)$/\1/p'
}

# The same, counted by stepping through them.
stepped_count() {
  in_environment "$1" "$work/trace" count "${@:2}"
}

# Peak memory of the command line $@: "median (lowest–highest)" of its
# peak_runs runs, or nothing if a run gave no figure.
peak_kib() {
  local run
  for ((run = 0; run < peak_runs; run++)); do
    env -i "$work/trace" peak "$@"
  done | awk -v count="$peak_runs" -f "$bench_dir/median.awk"
}

# 1234567 -> 1,234,567
grouped() { sed ':a; s/\([0-9]\)\([0-9]\{3\}\)\($\|,\)/\1,\2\3/; ta' <<<"$1"; }
ratio() { awk -v n="$1" -v d="$2" 'BEGIN { printf "%.2fx", n / d }'; }
# The lowest and highest of the numbers $2..., scaled by $1, to two places.
range() {
  printf '%s\n' "${@:2}" | sort -g | sed -n '1p; $p' |
    awk -v scale="$1" '{ v[NR] = sprintf("%.2f", $1 * scale) } END { print (v[1] == v[2] ? v[1] : v[1] "–" v[2]) }'
}

# Indexed by row and environment: the instruction counts; by row: callgrind's
# counts with --exact, the peaks and the sizes.
declare -A counts=() callgrind_counts=() peaks=() sizes=()
timed=()
for row in "${rows[@]}"; do
  line=("./$row")
  [[ ! -v arguments[$row] ]] || line+=("${arguments[$row]}")
  if [[ $(env -i "${line[@]}"; printf x) != "${expected}x" ]]; then
    fail "${names[$row]} did not print the three lines"
  fi
  for environment in "${!environments[@]}"; do
    if ((exact)); then
      echo "startup.sh: stepping through ${names[$row]} in ${environment_names[environment]}" >&2
      count=$(stepped_count "${environments[environment]}" "${line[@]}") || count=
    else
      count=$(callgrind_count "${environments[environment]}" "${line[@]}") || count=
    fi
    [[ -n $count ]] || fail "could not count the instructions of ${names[$row]}"
    counts[$row,$environment]=$count
  done
  if ((exact)); then
    callgrind_counts[$row]=$(callgrind_count "${environments[0]}" "${line[@]}")
    [[ -n ${callgrind_counts[$row]} ]] || fail "callgrind could not count ${names[$row]}"
  fi
  if ! peaks[$row]=$(peak_kib "${line[@]}") || [[ -z ${peaks[$row]} ]]; then
    fail "could not measure the memory of ${names[$row]}"
  fi
  sizes[$row]=$(stat -c %s "$row")
  timed+=(-n "$row" "$(printf '%q ' "${line[@]}")")
done

# hyperfine gives each run one variable of its own, of random length, so that
# no program is favoured by where its stack happens to fall. Its JSON has an
# object per command, named with -n, with its median in seconds and the time
# of each run, one to a line: each row's median and the number of runs timed
# are read from it.
declare -A medians=()
for ((round = 0; round < rounds; round++)); do
  if ! env -i "$(type -P hyperfine)" -N --style none --warmup "$warmup_runs" --runs "$timed_runs" \
    --export-json "$work/times.json" "${timed[@]}" >"$work/hyperfine.log" 2>&1; then
    cat "$work/hyperfine.log" >&2
    fail "hyperfine could not time the programs"
  fi
  while read -r row median runs; do
    ((runs == timed_runs)) || fail "hyperfine timed $row $runs times, not $timed_runs"
    medians[$row,$round]=$median
  done < <(awk -F '"' '
    $2 == "command" { row = $4 }
    $2 == "median" { median = $3; gsub(/[:, ]/, "", median) }
    $2 == "times" { runs = 0; in_times = 1; next }
    in_times && /\]/ { in_times = 0; print row, median, runs }
    in_times { runs++ }' "$work/times.json")
  for row in "${rows[@]}"; do
    [[ -v medians[$row,$round] ]] || fail "hyperfine gave no time for $row"
  done
done

# Row $1's median in each round, and its ratio to the floor's in that round.
round_medians() {
  local round
  for ((round = 0; round < rounds; round++)); do
    echo "${medians[$1,$round]}"
  done
}
round_ratios() {
  local round
  for ((round = 0; round < rounds; round++)); do
    awk -v n="${medians[$1,$round]}" -v d="${medians[floor,$round]}" 'BEGIN { print n / d }'
  done
}

if ((exact)); then
  counter="counted by single-stepping each program under ptrace, address-space randomisation off"
else
  counter="counted by callgrind ($("$valgrind" --version))"
fi
# What the run ran on, as a list of its own above the tables.
printf -- '- Compilers: %s' "$(g++ --version | head -n 1)"
[[ -n $libcxx_left_out ]] || printf '; %s' "$(clang++ --version | head -n 1)"
printf '\n- C library: glibc %s\n' "$(getconf GNU_LIBC_VERSION | cut -d ' ' -f 2)"
printf -- '- Kernel: %s\n' "$(uname -sr)"
printf -- '- CPU: %s\n' "$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)"
printf -- '- Instructions: %s\n' "$counter"
printf -- "- Peak memory: the kernel's high-water mark of resident memory as each program exits, median of %s runs\n" \
  "$peak_runs"
printf -- '- Time: hyperfine %s, %s rounds of %s runs of each after %s warm-up runs\n\n' \
  "$(hyperfine --version | cut -d ' ' -f 2)" "$rounds" "$timed_runs" "$warmup_runs"
[[ -z $libcxx_left_out ]] || printf 'The rows for the builds with libc++ are left out: %s.\n\n' "$libcxx_left_out"
# The first table, a row a program.
figures_table() {
  printf '| program | instructions, empty environment | vs floor | instructions, PATH and LANG | vs floor '
  printf '| peak RSS (KiB), median (range) | executable (bytes) | time (ms), median of each round | vs floor |\n'
  printf '|---|--:|--:|--:|--:|--:|--:|--:|--:|\n'
  for row in "${rows[@]}"; do
    printf '| %s ' "${names[$row]}"
    for environment in "${!environments[@]}"; do
      printf '| %s | %s ' "$(grouped "${counts[$row,$environment]}")" \
        "$(ratio "${counts[$row,$environment]}" "${counts[floor,$environment]}")"
    done
    mapfile -t times < <(round_medians "$row")
    mapfile -t time_ratios < <(round_ratios "$row")
    printf '| %s | %s | %s | %sx |\n' "${peaks[$row]}" "$(grouped "${sizes[$row]}")" \
      "$(range 1000 "${times[@]}")" "$(range 1 "${time_ratios[@]}")"
  done
}

# The floor is the measure of every ratio, so its own are 1.00x, or a ratio
# was taken against another row.
table=$(figures_table)
floor_ratios=$(awk -F ' *[|] *' -v name="${names[floor]}" '$2 == name { print $4, $6, $10 }' <<<"$table")
[[ $floor_ratios == "1.00x 1.00x 1.00x" ]] ||
  fail "the floor's ratios to itself are ${floor_ratios:-missing}, not 1.00x: a ratio was taken against another row"
printf '%s\n' "$table"

if ((exact)); then
  printf '\nIn the empty environment, callgrind counts:\n\n'
  printf '| program | single-stepped | callgrind | difference |\n|---|--:|--:|--:|\n'
  for row in "${rows[@]}"; do
    count=${counts[$row,0]}
    difference=$((callgrind_counts[$row] - count))
    printf '| %s | %s | %s | %s%s |\n' "${names[$row]}" "$(grouped "$count")" \
      "$(grouped "${callgrind_counts[$row]}")" "$( ((difference < 0)) && echo - || echo +)" \
      "$(grouped "${difference#-}")"
  done
fi
