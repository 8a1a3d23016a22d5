# SPDX-FileCopyrightText: 2026 The pointers authors
# SPDX-License-Identifier: CC0-1.0

# Shared by the .bats files.
#
# The build under test is the one in POINTERS_BINARY_DIR, which CTest sets;
# run by hand, as `bats tests`, it is build/ in the checkout. Its
# test_settings, which CMake writes, set:
#   POINTERS             the executable under test
#   ON_TERMINAL          tests/on_terminal.cpp built, which runs a program with
#                        its standard output on a terminal
#   POINTERS_STATIC      1 for the self-contained build
#   POINTERS_PACKED_RELOCATIONS 1 where that build packs its relocations
#   POINTERS_STATIC_CXX_LIBRARY 1 where the C++ library and the compiler's
#                        support library are linked into the executable, 0
#                        where the compiler had no static ones to link
#   POINTERS_SANITIZE    1 for the sanitizer build
#   POINTERS_BUILD_TYPE  CMAKE_BUILD_TYPE, Release or Debug
#   POINTERS_SOURCE_DIR  the checkout the build was made from
#   POINTERS_CXX         the build's C++ compiler
#   POINTERS_CXX_ID      CMake's name for it: GNU or Clang
#   POINTERS_CXX_LIBRARY the C++ library it links: libstdc++ or libc++
#   POINTERS_PRESET      the preset the build was configured with, if any
#   POINTERS_SOURCE_TESTS the files, by name, that build what they test from
#                        the source, and so can run before the build is built
#   CMAKE_COMMAND        the cmake that made it
# shellcheck disable=SC2034 # the variables set here are read by the .bats files

# Ends the file before any of its cases run, saying why in the one line $1,
# which bats shows first in the file's report: what is written to descriptor
# 3 goes straight into it, where TAP's "Bail out! " marks why a run stopped.
# tests/run_bats.bash reports that line alone.
refuse_to_run() {
  { printf 'Bail out! %s\n' "$1" >&3; } 2>/dev/null || printf '%s\n' "$1" >&2
  exit 1
}

POINTERS_BINARY_DIR=${POINTERS_BINARY_DIR:-${BATS_TEST_DIRNAME%/*}/build}
if [[ ! -r $POINTERS_BINARY_DIR/test_settings ]]; then
  refuse_to_run "no build to test in $POINTERS_BINARY_DIR: build one with the README's test command first, or set POINTERS_BINARY_DIR"
fi
while IFS='=' read -r name value; do
  printf -v "$name" %s "$value"
done <"$POINTERS_BINARY_DIR/test_settings"

# Configuring writes the settings, building makes the programs. A file that
# tests them, as all do but those that build what they test, refuses to run
# before they are built, where each of its cases would fail, most for
# reasons that send a reader looking in the wrong place.
refuse_to_run_unbuilt() {
  local file=${BATS_TEST_FILENAME##*/} program
  [[ " $POINTERS_SOURCE_TESTS " != *" ${file%.bats} "* ]] || return 0
  for program in "$POINTERS" "$ON_TERMINAL"; do
    [[ -x $program ]] ||
      refuse_to_run "$program is not built yet: run cmake --build $(printf %q "$POINTERS_BINARY_DIR") first"
  done
}
refuse_to_run_unbuilt

# A file labelled source tests what it builds from the source, whatever the
# build, and CTest runs it on one build only, so it is not given the build
# under test: where CTest says it is such a file, running the program fails.
if [[ ${POINTERS_SOURCE_ONLY:-0} == 1 ]]; then
  POINTERS="$POINTERS_BINARY_DIR/not given to a file labelled source/pointers"
  ON_TERMINAL="$POINTERS_BINARY_DIR/not given to a file labelled source/on_terminal"
fi
README=$POINTERS_SOURCE_DIR/README.md

# stdbuf sets how standard output is buffered through a library it has the
# loader preload. A sanitizer runtime refuses to start when a library is
# loaded before it, unless told not to check; nothing else changes.
export ASAN_OPTIONS=verify_asan_link_order=0

# strace, quietly, as a command to put before its own arguments.
# LeakSanitizer, in a sanitizer build, cannot run under ptrace, so it is
# turned off for the traced program.
traced=(env "ASAN_OPTIONS=$ASAN_OPTIONS:detect_leaks=0" strace -qq)

# The README's transcript of the command $1: the lines of the console block
# that starts with "$ $1", that line included. Fails if there is none.
readme_transcript() {
  awk -v first="\$ $1" '
    /^```/ { if (in_block) { if (found) exit; in_block = 0 } else { in_block = ($0 == "```console"); start = 1 }; next }
    in_block && start { start = 0; found = ($0 == first) }
    in_block && found { print }
    END { exit !found }' "$README" || {
    echo "the README shows no transcript of: $1" >&2
    return 1
  }
}

# The whole of a successful run's standard output, byte for byte, as the
# README shows it, and the same as a terminal shows it, each newline turned
# into a carriage return and a line feed.
expected_output=$(readme_transcript ./build/pointers) || exit 1
expected_output=${expected_output#*$'\n'}$'\n'
expected_on_terminal=${expected_output//$'\n'/$'\r\n'}

# Runs a shell command line, in which "$POINTERS" names the program, with its
# standard output and standard error caught in files. Redirections inside the
# command line take precedence over these. Sets status, out and err.
run_capturing() {
  out=$BATS_TEST_TMPDIR/stdout
  err=$BATS_TEST_TMPDIR/stderr
  status=0
  eval "$1" >"$out" 2>"$err" || status=$?
}

# Fails, showing what the program did, unless the last run_capturing of the
# command line $1 wrote exactly the bytes $2 (by default the expected output),
# nothing on standard error, and exited 0.
assert_normal_run() {
  printf %s "${2-$expected_output}" >"$BATS_TEST_TMPDIR/expected"
  if ((status != 0)) || ! cmp -s "$BATS_TEST_TMPDIR/expected" "$out" || [[ -s $err ]]; then
    show_run "$1"
    return 1
  fi
}

# Fails, showing what the program did, unless the last run_capturing of the
# command line $1 exited 1 with the one line "pointers: write error: $2" on
# standard error, or "pointers: write error" where $2 is empty, after what
# the printf format $3 makes, if given.
assert_write_error() {
  # shellcheck disable=SC2059 # the caller gives the format
  printf "${3-}" >"$BATS_TEST_TMPDIR/expected_stderr"
  printf 'pointers: write error%s\n' "${2:+: $2}" >>"$BATS_TEST_TMPDIR/expected_stderr"
  if ((status != 1)) || ! cmp -s "$BATS_TEST_TMPDIR/expected_stderr" "$err"; then
    show_run "$1"
    return 1
  fi
}

# Prints what the last run_capturing of the command line $1 did.
show_run() {
  printf 'command: %s\nstatus: %s\nstdout bytes:\n' "$1" "$status"
  od -An -c "$out"
  printf 'stderr:\n'
  cat "$err"
}

# Skips the case with the reason $1, as one that does not apply to this kind
# of build. CI accepts these skips, and no other: any other is a tool or a
# facility missing where it should be.
not_for_this_build() {
  skip "not for this build: $1"
}

# Skips the test where stdbuf cannot change how standard output is buffered.
needs_stdbuf() {
  if [[ ${POINTERS_STATIC:-} == 1 ]]; then
    not_for_this_build "a self-contained build loads no shared library, so it ignores the one stdbuf preloads"
  fi
}

# Runs the commands of a transcript, the lines of standard input that start
# with "$ ", one after the other in one shell, in the current directory, and
# prints the transcript they make: each command after "$ ", then what it
# wrote to standard output and standard error. With arguments FROM and TO,
# FROM in each command is replaced by TO before it runs. "$?" in a command
# is the status of the one before; a program ended by a signal is reported
# as an interactive shell reports it, "Segmentation fault", with no core
# dumped; and messages are in the C locale, in UTF-8, as on a terminal.
run_transcript() (
  local commands command status=0 output=$BATS_TEST_TMPDIR/transcript_output
  mapfile -t commands < <(sed -n 's/^\$ //p')
  ulimit -c 0
  export LC_ALL=C.UTF-8
  for command in "${commands[@]}"; do
    printf '$ %s\n' "$command"
    [[ $# -lt 2 ]] || command=${command//"$1"/$2}
    eval "(exit $status); $command" </dev/null >"$output" 2>&1 && status=0 || status=$?
    sed -E 's/^.*: +[0-9]+ ([A-Z][a-z]+( [a-z]+)*)( \(core dumped\))? +.*$/\1/' "$output"
  done
)

# Copies the checkout into the new directory $1, all but its build
# directories, as a place to edit and build it.
copy_checkout() {
  mkdir "$1"
  local entry
  for entry in "$POINTERS_SOURCE_DIR"/* "$POINTERS_SOURCE_DIR"/.[!.]*; do
    [[ ! -e $entry || ${entry##*/} == build* || ${entry##*/} == .git ]] || cp -R "$entry" "$1/"
  done
}

# What ctest said of each test in its report on standard input, one line
# each: the test's name and its verdict, "Passed", "Failed", "Skipped" or
# "Not Run".
ctest_verdicts() {
  sed -nE 's/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: ([^ ]+) \.+[* ]+([A-Z][a-z]+( [A-Z][a-z]+)?).*$/\1 \2/p'
}

# The report of the test $2, as ctest logged it in its last run in the build
# directory $1: what the test printed, line by line. Fails if it logged none.
logged_report() {
  awk -v test="$2" '
    /^[0-9]+\/[0-9]+ Test: / { name = substr($0, index($0, ": ") + 2); next }
    name == test && $0 == "Output:" { getline; reading = found = 1; next }
    reading && /<end of output>$/ { sub(/<end of output>$/, ""); if ($0 != "") print; reading = 0; next }
    reading { print }
    END { exit !found }' "$1/Testing/Temporary/LastTest.log"
}

# Fails, showing both, unless the transcript in the file $2 matches the one
# the README shows in the file $1. A line "…" there stands for any number of
# lines. Both are compared with the parts that vary from run to run
# normalised: a process number, and each address, written as the order in
# which it first appears, so that two addresses that are equal in one are
# equal in the other.
assert_transcript() {
  if ! awk -f "$BATS_TEST_DIRNAME/transcript.awk" "$1" "$2"; then
    printf -- '--- the README shows:\n'
    cat "$1"
    printf -- '--- the run printed:\n'
    cat "$2"
    return 1
  fi
}

# What the executable $1 is built as, in a form to compare: the loader it
# asks for, the shared libraries it needs, whether clang++ compiled it and
# which C++ library's cout it holds.
built_as() {
  readelf -lW "$1" | grep -o '\[Requesting program interpreter: .*\]' || echo "no loader"
  readelf -dW "$1" | grep '(NEEDED)' | grep -o '\[.*\]' || echo "no shared library"
  if readelf -p .comment "$1" | grep -q 'clang version'; then echo clang++; else echo g++; fi
  readelf -sW "$1" | grep -o ' _ZSt4cout$\| _ZNSt3__14coutE$' | sort -u
}

# Runs the memory view, memory/view.py, in gdb on the executable $1, with
# the settings $2..., each NAME=VALUE for the view's $NAME, a string; sets
# status and output.
run_memory_script() {
  local executable=$1 setting arguments=()
  for setting in "${@:2}"; do
    local value=${setting#*=}
    value=${value//\\/\\\\}
    arguments+=(-ex "set \$${setting%%=*} = \"${value//\"/\\\"}\"")
  done
  status=0
  output=$(gdb -q -batch "${arguments[@]}" -x "$POINTERS_SOURCE_DIR/memory/view.py" "$executable" 2>&1) ||
    status=$?
}

# Fails, showing what differs, unless the picture $2 is what the memory
# view draws from the record in it, and that record is what the script finds at
# the picture's stop in a run of the main.cpp $1, built unoptimised with
# debugging information with the build's compiler.
assert_memory_picture() {
  local executable=$BATS_TEST_TMPDIR/edited/pointers
  mkdir -p "${executable%/*}"
  "${POINTERS_CXX:-c++}" -std=c++17 -O0 -g -o "$executable" "$1" "$POINTERS_SOURCE_DIR/close_stdout.cpp" ||
    return 1
  run_memory_script "$executable" compare="$2"
  if ((status != 0)); then
    printf 'the picture %s is not what a run of this main.cpp shows:\n' "$2"
    cat "$1"
    printf '%s\n' "$output"
    return 1
  fi
}
