#!/usr/bin/env bats
# SPDX-FileCopyrightText: 2026 The pointers authors
# SPDX-License-Identifier: CC0-1.0

# The suite's own runner, tests/run_bats.bash, which CTest runs on each .bats
# file, and tests/skipped.bash, which prints the cases that skipped: a file
# fails when a case fails, is listed as not run when every case skipped, and
# each file's skipped cases and how it ended are kept for CI.

load test_helper

setup() {
  records=$BATS_TEST_TMPDIR/records
  mkdir -p "$records"
}

# Writes the .bats file $1 holding the cases $2..., each a line "NAME|BODY".
write_bats() {
  local case
  printf '#!/usr/bin/env bats\n' >"$1"
  for case in "${@:2}"; do
    printf '@test "%s" {\n  %s\n}\n' "${case%%|*}" "${case#*|}" >>"$1"
  done
}

# Runs tests/run_bats.bash on a .bats file named $1 holding the cases $2...,
# each a line "NAME|BODY", with its records kept in $records. Sets status
# and output.
run_runner() {
  local file=$BATS_TEST_TMPDIR/$1.bats
  write_bats "$file" "${@:2}"
  status=0
  output=$(POINTERS_BINARY_DIR=$records "$BATS_TEST_DIRNAME/run_bats.bash" bats "$file" 2>&1) || status=$?
}

@test "passes a file whose cases pass, fails one with a case that fails, and exits 77 for one whose every case skipped" {
  # Each row: the file's name, its cases separated by ";", the status the
  # runner must exit with, and how many skipped cases it must keep.
  local rows=(
    "passing|one|true;two|true|0|0"
    "failing|one|true;two|false;three|true|1|0"
    "failing_and_skipping|one|skip 'no tool';two|false|1|1"
    "skipping_some|one|skip 'not for this build: another';two|true|0|1"
    "skipping_all|one|skip 'no tool';two|skip 'no other tool'|77|2"
  )
  local row name cases expected_status expected_skipped kept
  for row in "${rows[@]}"; do
    IFS='|' read -r name _ <<<"$row"
    expected_skipped=${row##*|}
    row=${row%|*}
    expected_status=${row##*|}
    row=${row%|*}
    cases=${row#*|}
    local list=()
    IFS=';' read -ra list <<<"$cases"
    run_runner "$name" "${list[@]}"
    kept=$(wc -l <"$records/Testing/skipped/$name")
    if ((status != expected_status)) || [[ $(cat "$records/Testing/status/$name") != "$expected_status" ]] ||
      ((kept != expected_skipped)) || [[ $output != *"1..${#list[@]}"* ]]; then
      printf '%s: status %s, kept status %s, %s skipped cases kept; expected %s and %s\n' "$name" "$status" \
        "$(cat "$records/Testing/status/$name")" "$kept" "$expected_status" "$expected_skipped"
      printf '%s\n' "$output"
      return 1
    fi
  done
}

@test "reports a file that refused to run by its reason alone, and fails it" {
  local file=$BATS_TEST_TMPDIR/refusing.bats
  printf '%s\n' 'setup_file() { echo "Bail out! no build to test" >&3; exit 1; }' >"$file"
  write_bats "$BATS_TEST_TMPDIR/case" "one|true"
  cat "$BATS_TEST_TMPDIR/case" >>"$file"
  status=0
  output=$(POINTERS_BINARY_DIR=$records "$BATS_TEST_DIRNAME/run_bats.bash" bats "$file" 2>&1) || status=$?
  if ((status != 1)) || [[ $output != "# no build to test" || $(cat "$records/Testing/status/refusing") != 1 ]]; then
    printf 'status %s:\n%s\n' "$status" "$output"
    return 1
  fi
}

@test "fails, saying so, where bats is not installed" {
  local file=$BATS_TEST_TMPDIR/any.bats
  printf '@test "one" {\n  true\n}\n' >"$file"
  status=0
  output=$(POINTERS_BINARY_DIR=$records "$BATS_TEST_DIRNAME/run_bats.bash" no-such-bats "$file" 2>&1) || status=$?
  if ((status != 1)) || [[ $output != *"bats is not installed"* || $(cat "$records/Testing/status/any") != 1 ]]; then
    printf 'status %s:\n%s\n' "$status" "$output"
    return 1
  fi
}

@test "prints each case that skipped, with its file and reason, and nothing when none did" {
  run_runner first "one|skip 'no tool'" "two|true"
  run_runner second "three|skip 'not for this build: another'"
  local printed
  printed=$("$BATS_TEST_DIRNAME/skipped.bash" "$records")
  local expected=$'\nCases skipped, and why:\n  first: one: no tool\n  second: three: not for this build: another'
  [[ $printed == "$expected" ]] || { printf 'printed:\n%s\n' "$printed"; return 1; }
  rm -r "$records/Testing/skipped"
  printed=$("$BATS_TEST_DIRNAME/skipped.bash" "$records")
  [[ -z $printed ]] || { printf 'printed, with nothing skipped:\n%s\n' "$printed"; return 1; }
}

@test "ctest itself fails a file whose case failed or that died, whatever the runner says" {
  local copy=$BATS_TEST_TMPDIR/copy log=$BATS_TEST_TMPDIR/log
  copy_checkout "$copy"
  rm "$copy"/tests/*.bats
  write_bats "$copy/tests/passing.bats" "one|true" "two|skip 'not for this build: another'"
  write_bats "$copy/tests/failing.bats" "one|true" "two|false"
  write_bats "$copy/tests/skipping.bats" "one|skip 'no tool'"
  # The case kills the process of bats that runs the file's cases.
  write_bats "$copy/tests/dying.bats" "one|true" 'two|kill -9 "$PPID"' "three|true"
  write_bats "$copy/tests/silent.bats" "one|true"
  write_bats "$copy/tests/unrun.bats" "one|true"
  # What a file's own code writes to standard error as it is loaded.
  write_bats "$copy/tests/noisy.bats" "one|true"
  printf 'echo "a note" >&2\n' >>"$copy/tests/noisy.bats"
  "$CMAKE_COMMAND" -S "$copy" -B "$copy/build" >"$log" 2>&1 || { cat "$log"; return 1; }
  # A runner that passes every file, prints no report of one and, of
  # another, only that bats could not run it.
  local broken
  broken=$(printf '%s\n' '#!/usr/bin/env bash' 'case $2 in' '  *silent*) ;;' \
    '  *unrun*) echo "bats: cannot run $2" ;;' '  *) "$1" --tap "$2" 2>&1 ;;' 'esac' 'exit 0')
  # Each row: the runner, then what ctest must say of the files; the runner
  # hides the skips from ctest.
  local rows=(
    "the runner|passing Passed,failing Failed,skipping Skipped,dying Failed,silent Passed,unrun Passed,noisy Passed"
    "one that passes every file|passing Passed,failing Failed,dying Failed,silent Failed,unrun Failed"
  )
  local row expected verdicts line
  for row in "${rows[@]}"; do
    if [[ $row == one* ]]; then
      printf '%s\n' "$broken" >"$copy/tests/run_bats.bash"
    fi
    status=0
    "$CMAKE_COMMAND" -E chdir "$copy/build" ctest >"$log" 2>&1 || status=$?
    verdicts=$'\n'$(ctest_verdicts <"$log")$'\n'
    IFS=, read -ra expected <<<"${row#*|}"
    for line in "${expected[@]}"; do
      if ((status == 0)) || [[ $verdicts != *$'\n'"$line"$'\n'* ]]; then
        printf '%s: ctest, with status %s, does not say %s:\n' "${row%%|*}" "$status" "$line"
        cat "$log"
        return 1
      fi
    done
  done
}
