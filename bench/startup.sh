#!/usr/bin/env bash
# Start-up cost of pointers beside what else could print the same three lines.
#
#   bench/startup.sh [--exact] [BUILD_DIR [STATIC_BUILD_DIR]]
#
# BUILD_DIR holds a default build of pointers, STATIC_BUILD_DIR a
# self-contained one (-DPOINTERS_STATIC=ON); the script makes a Release build
# of each one it is not given. It also builds both with clang++ and LLVM's
# C++ library, libc++, where those are installed, and says so where not.
#
# Rows: the builds; the same main.cpp built the way a tutorial would
# (g++ -O2, C++ library shared); coreutils printf; the floor, a C program
# making the same three write(2) calls (floor.c); and that C program linked
# statically, the least any program on this C library can cost.
#
# Columns:
# - instructions executed by the whole process, loader included, in an empty
#   environment and in one holding only PATH and LANG=C.UTF-8, each with its
#   ratio to the floor's. callgrind counts them, in seconds. With --exact,
#   trace.c counts them by stepping each program one instruction at a time,
#   which takes minutes, and a second table sets callgrind's counts beside
#   those;
# - peak resident memory in the empty environment: the median of nine runs,
#   and the lowest and highest, for it varies from run to run;
# - the size of the executable;
# - wall-clock time: hyperfine times every row in each of several rounds, with
#   no shell between and warm-up runs first; the column gives the lowest and
#   highest of the rounds' medians, and of their ratios to the floor's.
#
# Every program is copied into one directory of a fixed name length and run
# from there as ./name, in environments this script sets, so that on one
# machine the instruction counts come out the same whoever runs it, from
# wherever.
#
# A benchmark, not a test: it asserts no figure. It fails only if a program
# cannot be built, run or measured, or prints other bytes than the three lines.
set -euo pipefail

exact=0
if [[ ${1:-} == --exact ]]; then
  exact=1
  shift
fi

expected=$'10\n9.999\n10\n'
peak_runs=9
rounds=5
timed_runs=400
warmup_runs=50
environments=("" "PATH=/usr/bin:/bin LANG=C.UTF-8")
environment_names=("an empty environment" "an environment of PATH and LANG")

for tool in cmake g++ gcc valgrind hyperfine; do
  command -v "$tool" >/dev/null || { echo "startup.sh: needs $tool" >&2; exit 1; }
done

bench_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source_dir=$(dirname "$bench_dir")
default_build=${1:+$(realpath "$1")}
static_build=${2:+$(realpath "$2")}

# Not under $TMPDIR: the static C library's start-up reads the executable's
# own path and copies it, so the length of that path must not vary.
work=$(mktemp -d /tmp/pointers-startup.XXXXXX)
trap 'rm -rf "$work"' EXIT

# Configures and builds a Release build of pointers in $1 with options $2...
make_build() {
  {
    cmake -S "$source_dir" -B "$1" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF "${@:2}" &&
      cmake --build "$1"
  } >&2
}
[[ -n $default_build ]] || make_build "${default_build:=$work/build}"
[[ -n $static_build ]] || make_build "${static_build:=$work/build-static}" -DPOINTERS_STATIC=ON

libcxx_left_out=
if ! command -v clang++ >/dev/null; then
  libcxx_left_out="clang++ is not installed"
elif ! CXX=clang++ make_build "$work/build-libcxx" -DCMAKE_CXX_FLAGS=-stdlib=libc++ ||
  ! CXX=clang++ make_build "$work/build-static-libcxx" -DCMAKE_CXX_FLAGS=-stdlib=libc++ -DPOINTERS_STATIC=ON; then
  libcxx_left_out="clang++ could not build with libc++, as CMake said above"
fi

gcc -O2 -o "$work/trace" "$bench_dir/trace.c"
mkdir "$work/run"
cd "$work/run"
cp "$default_build/pointers" pointers
cp "$static_build/pointers" pointers-static
if [[ -z $libcxx_left_out ]]; then
  cp "$work/build-libcxx/pointers" pointers-libcxx
  cp "$work/build-static-libcxx/pointers" pointers-static-libcxx
fi
g++ -O2 -o tutorial "$source_dir/main.cpp"
cp "$(type -P printf)" printf
gcc -O2 -o floor "$bench_dir/floor.c"
gcc -O2 -static -o floor-static "$bench_dir/floor.c"

rows=(pointers pointers-static)
names=("pointers" "pointers, self-contained (POINTERS_STATIC)")
if [[ -z $libcxx_left_out ]]; then
  rows+=(pointers-libcxx pointers-static-libcxx)
  names+=("pointers, clang++ and libc++" "pointers, self-contained, clang++ and libc++")
fi
floor_row=$((${#rows[@]} + 2))
rows+=(tutorial printf floor floor-static)
names+=("g++ -O2 main.cpp" "coreutils printf" "floor: three write(2) calls in C"
  "the same C program linked statically")

# Sets command to the command line of row $1.
command_of_row() {
  command=("./${rows[$1]}")
  [[ ${rows[$1]} != printf ]] || command+=('10\n9.999\n10\n')
}

# Debian's valgrind is a script that adds LD_LIBRARY_PATH, two more variables
# and PWD to the environment of the program it runs, which would then not be
# the one set here; valgrind.bin beside it is valgrind itself.
valgrind=$(type -P valgrind)
[[ ! -x $valgrind.bin ]] || valgrind=$valgrind.bin

# Instructions executed by the command line $2... in the environment $1,
# counted by callgrind, or with "$exact" set by stepping through them.
instructions() {
  local settings
  read -ra settings <<<"$1"
  if ((exact)); then
    env -i "${settings[@]}" "$work/trace" count "${@:2}"
  else
    env -i "${settings[@]}" "$valgrind" --tool=callgrind --callgrind-out-file=/dev/null "${@:2}" 2>&1 >/dev/null |
      sed -n 's/^==[0-9]*== Collected : \([0-9]*\)$/\1/p'
  fi
}

# Peak memory of the command line $@: "median (lowest–highest)" of its runs.
peak_kib() {
  local run
  for ((run = 0; run < peak_runs; run++)); do
    env -i "$work/trace" peak "$@"
  done | sort -n | awk -v runs="$peak_runs" '
    NR == 1 { low = $1 } NR == int(runs / 2) + 1 { median = $1 } { high = $1 }
    END { if (NR == runs) print median " (" low "–" high ")" }'
}

fail() {
  echo "startup.sh: $*" >&2
  exit 1
}

# 1234567 -> 1,234,567
grouped() { sed ':a; s/\([0-9]\)\([0-9]\{3\}\)\($\|,\)/\1,\2\3/; ta' <<<"$1"; }
ratio() { awk -v n="$1" -v d="$2" 'BEGIN { printf "%.2fx", n / d }'; }
# The lowest and highest of the numbers $2..., scaled by $1, to two places.
range() {
  printf '%s\n' "${@:2}" | sort -g | sed -n '1p; $p' |
    awk -v scale="$1" '{ v[NR] = sprintf("%.2f", $1 * scale) } END { print (v[1] == v[2] ? v[1] : v[1] "–" v[2]) }'
}

counts=() callgrind_counts=() peaks=() sizes=() timed=()
for row in "${!rows[@]}"; do
  command_of_row "$row"
  if [[ $(env -i "${command[@]}"; printf x) != "${expected}x" ]]; then
    fail "${names[row]} did not print the three lines"
  fi
  for environment in "${!environments[@]}"; do
    ((!exact)) || echo "startup.sh: stepping through ${names[row]} in ${environment_names[environment]}" >&2
    count=$(instructions "${environments[environment]}" "${command[@]}") || count=
    [[ -n $count ]] || fail "could not count the instructions of ${names[row]}"
    counts[row * ${#environments[@]} + environment]=$count
  done
  if ((exact)); then
    callgrind_counts[row]=$(exact=0 instructions "${environments[0]}" "${command[@]}")
    [[ -n ${callgrind_counts[row]} ]] || fail "callgrind could not count ${names[row]}"
  fi
  if ! peaks[row]=$(peak_kib "${command[@]}") || [[ -z ${peaks[row]} ]]; then
    fail "could not measure the memory of ${names[row]}"
  fi
  sizes[row]=$(stat -c %s "${command[0]}")
  timed+=(-n "${rows[row]}" "$(printf '%q ' "${command[@]}")")
done

# hyperfine gives each run one variable of its own, of random length, so that
# no program is favoured by where its stack happens to fall. Its CSV has a
# line per row, in order: command,mean,stddev,median,... in seconds.
medians=()
for ((round = 0; round < rounds; round++)); do
  if ! env -i "$(type -P hyperfine)" -N --style none --warmup "$warmup_runs" --runs "$timed_runs" \
    --export-csv "$work/times.csv" "${timed[@]}" >"$work/hyperfine.log" 2>&1; then
    cat "$work/hyperfine.log" >&2
    fail "hyperfine could not time the programs"
  fi
  row=0
  while IFS=, read -r _ _ _ median _; do
    medians[row++ * rounds + round]=$median
  done < <(tail -n +2 "$work/times.csv")
done

# The medians of row $1's rounds, or with a second argument the ratios of
# each round's median to the floor's in the same round.
round_medians() {
  local round
  for ((round = 0; round < rounds; round++)); do
    if (($# == 1)); then
      echo "${medians[$1 * rounds + round]}"
    else
      awk -v n="${medians[$1 * rounds + round]}" -v d="${medians[floor_row * rounds + round]}" \
        'BEGIN { print n / d }'
    fi
  done
}

if ((exact)); then
  counter="single-stepping each program under ptrace, address-space randomisation off"
else
  counter="callgrind ($("$valgrind" --version))"
fi
compilers=$(g++ --version | head -n 1)
[[ -n $libcxx_left_out ]] || compilers+=", $(clang++ --version | head -n 1)"
printf 'Compilers: %s; C library: glibc %s; %s; CPU: %s.\n' \
  "$compilers" "$(getconf GNU_LIBC_VERSION | cut -d ' ' -f 2)" "$(uname -sr)" \
  "$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)"
printf 'Instructions counted by %s. Time: hyperfine %s, %s rounds of %s runs of each after %s warm-up runs.\n\n' \
  "$counter" "$(hyperfine --version | cut -d ' ' -f 2)" "$rounds" "$timed_runs" "$warmup_runs"
[[ -z $libcxx_left_out ]] || printf 'The rows for the builds with libc++ are left out: %s.\n\n' "$libcxx_left_out"
printf '| program | instructions, empty environment | vs floor | instructions, PATH and LANG | vs floor '
printf '| peak RSS (KiB), median (range) | executable (bytes) | time (ms), median of each round | vs floor |\n'
printf '|---|--:|--:|--:|--:|--:|--:|--:|--:|\n'
for row in "${!rows[@]}"; do
  printf '| %s ' "${names[row]}"
  for environment in "${!environments[@]}"; do
    count=${counts[row * ${#environments[@]} + environment]}
    floor=${counts[floor_row * ${#environments[@]} + environment]}
    printf '| %s | %s ' "$(grouped "$count")" "$(ratio "$count" "$floor")"
  done
  # shellcheck disable=SC2046 # one round's figure per word
  printf '| %s | %s | %s | %sx |\n' "${peaks[row]}" "$(grouped "${sizes[row]}")" \
    "$(range 1000 $(round_medians "$row"))" "$(range 1 $(round_medians "$row" ratio))"
done

if ((exact)); then
  printf '\nIn the empty environment, callgrind counts:\n\n'
  printf '| program | single-stepped | callgrind | difference |\n|---|--:|--:|--:|\n'
  for row in "${!rows[@]}"; do
    count=${counts[row * ${#environments[@]}]}
    difference=$((callgrind_counts[row] - count))
    printf '| %s | %s | %s | %s%s |\n' "${names[row]}" "$(grouped "$count")" \
      "$(grouped "${callgrind_counts[row]}")" "$( ((difference < 0)) && echo - || echo +)" \
      "$(grouped "${difference#-}")"
  done
fi
