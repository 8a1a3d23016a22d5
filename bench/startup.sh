#!/usr/bin/env bash
# Start-up cost of pointers beside what else could print the same three lines.
#
#   bench/startup.sh [BUILD_DIR [STATIC_BUILD_DIR]]
#
# BUILD_DIR holds a default build of pointers, STATIC_BUILD_DIR a
# self-contained one (-DPOINTERS_STATIC=ON); the script makes a Release build
# of each one it is not given.
#
# Rows: the two builds; the same main.cpp built the way a tutorial would
# (g++ -O2, C++ library shared); coreutils printf; the floor, a C program
# making the same three write(2) calls; and that C program linked statically,
# the least any program on this C library can cost.
#
# Columns:
# - instructions executed by the whole process, loader included, counted by
#   callgrind in an empty environment and in one holding only PATH and
#   LANG=C.UTF-8, each with its ratio to the floor's;
# - peak resident memory in the empty environment, median of five runs;
# - the size of the executable;
# - wall-clock time per run, mean ± σ in the empty environment, and its ratio
#   to the floor's, all from one hyperfine run over every row, with no shell
#   between and warm-up runs first.
#
# Every program is copied into one directory of a fixed name length and run
# from there as ./name, in environments this script sets, so that the
# instruction counts come out the same whoever runs it, from wherever.
#
# A benchmark, not a test: it asserts no figure. It fails only if a program
# cannot be built or run, or prints other bytes than the three lines.
set -euo pipefail

expected=$'10\n9.999\n10\n'
peak_runs=5
timed_runs=2000
warmup_runs=100
environments=("" "PATH=/usr/bin:/bin LANG=C.UTF-8")

for tool in cmake g++ gcc valgrind hyperfine; do
  command -v "$tool" >/dev/null || { echo "startup.sh: needs $tool" >&2; exit 1; }
done

source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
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

mkdir "$work/run"
cd "$work/run"
cp "$default_build/pointers" pointers
cp "$static_build/pointers" pointers-static
g++ -O2 -o tutorial "$source_dir/main.cpp"
cp "$(type -P printf)" printf
cat >"$work/floor.c" <<'C'
#include <unistd.h>

int main(void) {
  write(1, "10\n", 3);
  write(1, "9.999\n", 6);
  write(1, "10\n", 3);
  return 0;
}
C
gcc -O2 -o floor "$work/floor.c"
gcc -O2 -static -o floor-static "$work/floor.c"

# Peak resident memory is read from the kernel's own high-water mark as the
# program exits; that of a child's exit status would also count the pages of
# the process that started it, as they were before exec.
cat >"$work/peak.c" <<'C'
/* peak PROGRAM [ARGUMENT...]: runs PROGRAM with its output sent to /dev/null
   and prints its peak resident memory in KiB, VmHWM as it exits. */
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char **argv) {
  if (argc < 2)
    return 2;
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_WRONLY);
    if (null < 0 || dup2(null, 1) < 0 || ptrace(PTRACE_TRACEME, 0, 0, 0) < 0)
      _exit(126);
    execv(argv[1], argv + 1);
    _exit(127);
  }
  int status;
  /* A traced child stops once its exec has succeeded. */
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status) ||
      ptrace(PTRACE_SETOPTIONS, pid, 0, (void *)PTRACE_O_TRACEEXIT) < 0)
    return 1;
  long peak = -1;
  int signal = 0;
  while (ptrace(PTRACE_CONT, pid, 0, (void *)(long)signal) == 0 &&
         waitpid(pid, &status, 0) == pid && WIFSTOPPED(status)) {
    signal = WSTOPSIG(status);
    if (status >> 8 == (SIGTRAP | PTRACE_EVENT_EXIT << 8)) {
      char path[32], line[128];
      snprintf(path, sizeof path, "/proc/%d/status", (int)pid);
      FILE *process_status = fopen(path, "r");
      while (process_status && fgets(line, sizeof line, process_status))
        sscanf(line, "VmHWM: %ld", &peak);
      if (process_status)
        fclose(process_status);
      signal = 0;
    }
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || peak < 0)
    return 1;
  printf("%ld\n", peak);
  return 0;
}
C
gcc -O2 -o "$work/peak" "$work/peak.c"

rows=(pointers pointers-static tutorial printf floor floor-static)
names=("pointers" "pointers, self-contained (POINTERS_STATIC)" "g++ -O2 main.cpp"
  "coreutils printf" "floor: three write(2) calls in C" "the same C program linked statically")
floor_row=4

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

# Instructions executed by the command line $2... in the environment $1.
instructions() {
  local settings
  read -ra settings <<<"$1"
  env -i "${settings[@]}" "$valgrind" --tool=callgrind --callgrind-out-file=/dev/null "${@:2}" 2>&1 >/dev/null |
    sed -n 's/^==[0-9]*== Collected : \([0-9]*\)$/\1/p'
}

peak_kib() {
  local run
  for ((run = 0; run < peak_runs; run++)); do
    env -i "$work/peak" "$@"
  done | sort -n | sed -n "$((peak_runs / 2 + 1))p"
}

# 1234567 -> 1,234,567
grouped() { sed ':a; s/\([0-9]\)\([0-9]\{3\}\)\($\|,\)/\1,\2\3/; ta' <<<"$1"; }
ratio() { awk -v n="$1" -v d="$2" 'BEGIN { printf "%.2fx", n / d }'; }

counts=() peaks=() sizes=() timed=()
for row in "${!rows[@]}"; do
  command_of_row "$row"
  if [[ $(env -i "${command[@]}"; printf x) != "${expected}x" ]]; then
    echo "startup.sh: ${names[row]} did not print the three lines" >&2
    exit 1
  fi
  for environment in "${!environments[@]}"; do
    count=$(instructions "${environments[environment]}" "${command[@]}")
    if [[ -z $count ]]; then
      echo "startup.sh: callgrind could not count ${names[row]}" >&2
      exit 1
    fi
    counts[row * ${#environments[@]} + environment]=$count
  done
  if ! peaks[row]=$(peak_kib "${command[@]}") || [[ -z ${peaks[row]} ]]; then
    echo "startup.sh: could not measure the memory of ${names[row]}" >&2
    exit 1
  fi
  sizes[row]=$(stat -c %s "${command[0]}")
  timed+=(-n "${rows[row]}" "$(printf '%q ' "${command[@]}")")
done

# hyperfine gives each run one variable of its own, of random length, so that
# no program is favoured by where its stack happens to fall.
if ! env -i "$(type -P hyperfine)" -N --style none --warmup "$warmup_runs" --runs "$timed_runs" \
  --export-csv "$work/times.csv" "${timed[@]}" >"$work/hyperfine.log" 2>&1; then
  cat "$work/hyperfine.log" >&2
  echo "startup.sh: hyperfine could not time the programs" >&2
  exit 1
fi
# command,mean,stddev,... in seconds, one line per row in order.
means=() deviations=()
while IFS=, read -r _ mean deviation _; do
  means+=("$mean") deviations+=("$deviation")
done < <(tail -n +2 "$work/times.csv")

printf 'Compiler: %s; C library: glibc %s; %s; hyperfine %s, %s runs of each after %s warm-up runs.\n\n' \
  "$(g++ --version | head -n 1)" "$(getconf GNU_LIBC_VERSION | cut -d ' ' -f 2)" "$(uname -sr)" \
  "$(hyperfine --version | cut -d ' ' -f 2)" "$(grouped "$timed_runs")" "$warmup_runs"
printf '| program | instructions, empty environment | vs floor | instructions, PATH and LANG | vs floor '
printf '| peak RSS (KiB) | executable (bytes) | time (ms) | vs floor |\n'
printf '|---|--:|--:|--:|--:|--:|--:|--:|--:|\n'
for row in "${!rows[@]}"; do
  printf '| %s ' "${names[row]}"
  for environment in "${!environments[@]}"; do
    count=${counts[row * ${#environments[@]} + environment]}
    floor=${counts[floor_row * ${#environments[@]} + environment]}
    printf '| %s | %s ' "$(grouped "$count")" "$(ratio "$count" "$floor")"
  done
  printf '| %s | %s | %s | %s |\n' "${peaks[row]}" "$(grouped "${sizes[row]}")" \
    "$(awk -v m="${means[row]}" -v s="${deviations[row]}" 'BEGIN { printf "%.2f ± %.2f", m * 1000, s * 1000 }')" \
    "$(ratio "${means[row]}" "${means[floor_row]}")"
done
