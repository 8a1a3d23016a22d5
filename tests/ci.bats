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
  # and the README's command, cmake -S, fails with status 3.
  stand_ins=$BATS_TEST_TMPDIR/bin
  running=$BATS_TEST_TMPDIR/running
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
  -S*) exit 3 ;;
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
