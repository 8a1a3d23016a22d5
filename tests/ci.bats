#!/usr/bin/env bats
# SPDX-FileCopyrightText: 2026 The pointers authors
# SPDX-License-Identifier: CC0-1.0

# Continuous integration, .ci/run, when a step fails: it stops with that
# step's status, stops the builds still running beside it, and leaves
# nothing of its own in the temporary directory. It runs on a copy of the
# checkout made a git repository, with cmake standing in for the builds and
# the package tools saying every package is installed.

load test_helper

setup() {
  command -v dpkg-query >/dev/null || skip "dpkg-query is not installed: .ci/run is for Debian"
  command -v git >/dev/null || skip "git is not installed, which .ci/run needs"
  copy=$BATS_TEST_TMPDIR/copy
  copy_checkout "$copy"
  git -C "$copy" init -q
  git -C "$copy" add -A
  git -C "$copy" -c user.name=test -c user.email=test@example.invalid commit -qm checkout

  # Stand-ins, first on PATH. cmake lists the presets as the real one does;
  # configuring the clang preset fails at once, the static one runs until it
  # is stopped, keeping its process number in $running, the others succeed;
  # and the README's command, cmake -S, fails with status 3, or with the
  # status in the file $readme_status.
  stand_ins=$BATS_TEST_TMPDIR/bin
  running=$BATS_TEST_TMPDIR/running
  readme_status=$BATS_TEST_TMPDIR/readme_status
  mkdir "$stand_ins"
  local real_cmake real_dpkg_query
  real_cmake=$(type -P "${CMAKE_COMMAND:-cmake}")
  real_dpkg_query=$(type -P dpkg-query)
  cat >"$stand_ins/cmake" <<EOF
#!/usr/bin/env bash
case "\$1 \$2" in
  --list-presets*) exec "$real_cmake" "\$@" ;;
  "--preset clang") exit 1 ;;
  "--preset static") echo \$\$ >"$running"; exec sleep 300 ;;
  --preset*|--build*) exit 0 ;;
  -S*) exit "\$(cat "$readme_status" 2>/dev/null || echo 3)" ;;
esac
exit 0
EOF
  # dpkg-query says every package is installed; apt-get must not be run.
  cat >"$stand_ins/dpkg-query" <<EOF
#!/usr/bin/env bash
[[ " \$* " != *' \${Status} '* ]] || { echo 'install ok installed'; exit 0; }
exec "$real_dpkg_query" "\$@"
EOF
  printf '#!/bin/sh\necho "apt-get was run: $*" >&2\nexit 99\n' >"$stand_ins/apt-get"
  cp "$stand_ins/apt-get" "$stand_ins/sudo"
  chmod +x "$stand_ins"/*
}

@test "stops with the failing step's status, stops the builds beside it and leaves no copy behind" {
  local temporary=$BATS_TEST_TMPDIR/tmp
  mkdir "$temporary"
  status=0
  (cd "$copy" && PATH=$stand_ins:$PATH TMPDIR=$temporary CI=true timeout 120 bash .ci/run) \
    >"$BATS_TEST_TMPDIR/log" 2>&1 </dev/null || status=$?
  local left
  left=$(ls -A "$temporary")
  # A stopped process may take a moment to go, and stays a zombie until
  # whatever adopted it waits for it.
  local still_running=0 tries
  for ((tries = 0; tries < 20; tries++)); do
    still_running=0
    [[ -s $running ]] && [[ $(awk '{ print $3 }' "/proc/$(cat "$running")/stat" 2>/dev/null) =~ ^[^Z]$ ]] &&
      still_running=1
    ((still_running)) || break
    sleep 0.1
  done
  if ((status != 3)) || [[ -n $left ]] || [[ ! -s $running ]] || ((still_running)); then
    printf 'status: %s (3 expected)\nleft in the temporary directory: %s\n' "$status" "${left:-nothing}"
    [[ -s $running ]] || echo "the static preset's build never started"
    ((!still_running)) || echo "the static preset's build still runs"
    tail -n 20 "$BATS_TEST_TMPDIR/log"
    return 1
  fi
}

teardown() {
  # The stand-in this test started, should .ci/run have left it running.
  if [[ -s ${running:-} ]]; then
    kill "$(cat "$running")" 2>/dev/null || true
  fi
}

# Configures in $project a project of two tests, alpha and beta, each of
# which prints its report, the file reports/NAME there, so that a run of
# them by ctest, in $build, leaves ctest's own log of the reports given.
fixture_project() {
  project=$BATS_TEST_TMPDIR/project
  build=$project/build
  mkdir -p "$project/reports"
  printf '%s\n' 'cmake_minimum_required(VERSION 3.20)' 'project(fixture NONE)' 'enable_testing()' \
    'add_test(NAME alpha COMMAND cat ${CMAKE_CURRENT_SOURCE_DIR}/reports/alpha)' \
    'add_test(NAME beta COMMAND cat ${CMAKE_CURRENT_SOURCE_DIR}/reports/beta)' >"$project/CMakeLists.txt"
  "${CMAKE_COMMAND:-cmake}" -S "$project" -B "$build" >"$BATS_TEST_TMPDIR/log" 2>&1 ||
    { cat "$BATS_TEST_TMPDIR/log"; return 1; }
}

# Defines the function $1 of .ci/run here, as .ci/run defines it.
ci_function() {
  local definition
  definition=$(sed -n "/^$1() {\$/,/^}\$/p" "$POINTERS_SOURCE_DIR/.ci/run")
  [[ -n $definition ]] || { echo ".ci/run defines no function $1"; return 1; }
  eval "$definition"
}

@test "fails unless every test ran and passed, by the runner's record and by its report in ctest's log, with no skip but for another build" {
  ci_function assert_ran
  local project build
  fixture_project
  local good='1..2\nok 1 one\nok 2 two # skip not for this build: another'
  # Each row: what is wrong, alpha's report, the status the runner kept for
  # it ("none" for none), what ctest is told, and what CI must say; beta's
  # every case skipped as not for this build, and it ended so.
  local rows=(
    "nothing|$good|0||"
    "the runner kept no status|$good|none||alpha did not run"
    "the runner kept a failure|$good|1||alpha failed, with status 1"
    "ctest did not run it|$good|0|-E alpha|alpha: ctest logged no report of it"
    "a case failed|1..2\nok 1 one\nnot ok 2 two|0||alpha: not ok 2 two"
    "bats never ran it|bats: command not found|0||alpha: its report does not start with the plan"
    "it died after a case|1..2\nok 1 one\n# bats warning: Executed 1 instead of expected 2 tests|0||alpha: 2 cases planned, 1 reported"
    "a case skipped for a tool missing|1..2\nok 1 one\nok 2 two # skip gdb is not installed|0||alpha: skipped, where CI should run it: ok 2 two # skip gdb is not installed"
  )
  local row what report kept options expected failed said
  for row in "${rows[@]}"; do
    IFS='|' read -r what report kept options expected <<<"$row"
    printf '%b\n' "$report" >"$project/reports/alpha"
    printf '1..1\nok 1 three # skip not for this build: yet another\n' >"$project/reports/beta"
    local ctest_options=()
    read -ra ctest_options <<<"$options"
    "${CMAKE_COMMAND:-cmake}" -E chdir "$build" ctest "${ctest_options[@]}" >/dev/null 2>&1 || true
    rm -rf "$build/Testing/status"
    mkdir -p "$build/Testing/status"
    [[ $kept == none ]] || echo "$kept" >"$build/Testing/status/alpha"
    echo 77 >"$build/Testing/status/beta"
    failed=0
    said=$(assert_ran "$build" alpha beta 2>&1) || failed=1
    if [[ -z $expected ]] && { ((failed)) || [[ -n $said ]]; }; then
      printf '%s: CI failed:\n%s\n' "$what" "$said"
      return 1
    fi
    if [[ -n $expected ]] && { ((!failed)) || [[ $said != *"$expected"* ]]; }; then
      printf '%s: CI must fail, saying %s; it %s, saying:\n%s\n' "$what" "$expected" \
        "$( ((failed)) && echo failed || echo passed)" "$said"
      return 1
    fi
  done
}

@test "fails where a file of the README's run failed, though ctest and the runner passed it" {
  local project build
  fixture_project
  printf '1..2\nok 1 one\nnot ok 2 two\n' >"$project/reports/alpha"
  printf '1..1\nok 1 three\n' >"$project/reports/beta"
  "${CMAKE_COMMAND:-cmake}" -E chdir "$build" ctest >/dev/null 2>&1 || true
  # Kept aside: listing the tests, as the preset builds beside do, writes
  # over it.
  local logged=$BATS_TEST_TMPDIR/logged
  cp -R "$build/Testing/Temporary" "$logged"
  # The README's command succeeds, and its ctest lists the fixture's tests
  # and leaves ctest's log of their run, with the runner's record of a pass
  # for each.
  echo 0 >"$readme_status"
  local real_ctest=${CMAKE_COMMAND%/*}/ctest
  cat >"$stand_ins/ctest" <<EOF
#!/usr/bin/env bash
[[ " \$* " != *" -N "* ]] || exec "$real_ctest" --test-dir "$build" -N
[[ " \$* " == *" --test-dir build "* ]] || exit 0
mkdir -p build/Testing/status
cp -R "$logged" build/Testing/Temporary
echo 0 >build/Testing/status/alpha
echo 0 >build/Testing/status/beta
EOF
  chmod +x "$stand_ins/ctest"
  status=0
  (cd "$copy" && PATH=$stand_ins:$PATH TMPDIR=$BATS_TEST_TMPDIR CI=true timeout 120 bash .ci/run) \
    >"$BATS_TEST_TMPDIR/log" 2>&1 </dev/null || status=$?
  if ((status != 1)) || ! grep -qx 'alpha: not ok 2 two' "$BATS_TEST_TMPDIR/log"; then
    printf 'status: %s (1 expected), and CI did not say: alpha: not ok 2 two\n' "$status"
    tail -n 20 "$BATS_TEST_TMPDIR/log"
    return 1
  fi
}

@test "a preset's build that fails fails CI with its status, even once the shell has forgotten its job" {
  ci_function start_build
  ci_function finish_build
  local logs=$BATS_TEST_TMPDIR/logs
  mkdir "$logs"
  declare -A preset_jobs=()
  # Stand-ins for what a build runs: the preset broken fails at its second
  # command, which set -e must stop it at.
  preset_command() {
    case $1 in
      fine) echo 'echo built' ;;
      broken) echo 'echo first; (exit 4); echo "went on past a failure"' ;;
    esac
  }
  tests_of() { :; }
  assert_ran() { :; }
  set -m
  start_build fine
  start_build broken
  # Waited for once here, the shell forgets both jobs, as a busy machine
  # can make it.
  wait "${preset_jobs['fine']}" "${preset_jobs['broken']}" 2>/dev/null || true
  local status=0 said
  said=$(finish_build fine) || status=$?
  if ((status != 0)) || [[ $said != *built* ]]; then
    printf 'the fine preset: status %s, said:\n%s\n' "$status" "$said"
    return 1
  fi
  status=0
  said=$(finish_build broken) || status=$?
  if ((status != 4)) || grep -qx 'went on past a failure' <<<"$said"; then
    printf 'the broken preset: status %s (4 expected), said:\n%s\n' "$status" "$said"
    return 1
  fi
}
