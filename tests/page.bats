#!/usr/bin/env bats
# SPDX-FileCopyrightText: 2026 The pointers authors
# SPDX-License-Identifier: CC0-1.0

# The memory view's page, index.html, as a person uses it in a browser:
# headless Chromium opens the page of a run of main.cpp and of a main.cpp
# that hands a pointer to a function, steps through them with the keys, the
# buttons and the address, and reads them with JavaScript off, at 320 px
# wide and on a dark page. tests/page_browser.py drives the browser, once
# for every case here, and checks what it sees against the pictures, which
# carry the record of their stop, and against the source.
#
# With PAGE_SCREENSHOTS set to a directory, the same browser session also
# takes the screenshots of main.cpp's page at stop 6 there, page.png and
# page-phone.png, as in doc/memory/.

load test_helper

# The edit that hands a pointer to a function, as two diffs that
# tests/apply_edit.awk applies one after the other.
call_edits=(
  ' #include <iostream>\n\n+void set_to_20(int *p) { *p = 20; }\n+'
  '   int *ptr3 = &i; // a second pointer to the same int as ptr1\n+  set_to_20(ptr1);'
)

# What the browser needs, or why it cannot run: the reason is kept for
# setup to skip with.
missing_for_browser() {
  command -v gdb >/dev/null || { echo "gdb is not installed (Debian's package gdb)"; return; }
  command -v chromium >/dev/null ||
    { echo "chromium is not installed (Debian's package chromium)"; return; }
  command -v chromedriver >/dev/null ||
    { echo "chromedriver is not installed (Debian's package chromium-driver)"; return; }
  /usr/bin/python3 -c 'import selenium' 2>/dev/null ||
    echo "/usr/bin/python3 has no selenium (Debian's package python3-selenium)"
}

# Builds the main.cpp $1 unoptimised with debugging information into the
# directory $2, and draws its run into $2/memory.
draw_run() {
  "${POINTERS_CXX:-c++}" -std=c++17 -O0 -g -o "$2/pointers" "$1" \
    "$POINTERS_SOURCE_DIR/close_stdout.cpp" || return 1
  if ! gdb -q -batch -ex "set \$memory_dir = \"$2/memory\"" -x "$POINTERS_SOURCE_DIR/memory/view.py" \
    "$2/pointers" >"$2/view.log" 2>&1; then
    cat "$2/view.log"
    return 1
  fi
}

setup_file() {
  missing=$(missing_for_browser)
  printf '%s' "$missing" >"$BATS_FILE_TMPDIR/missing"
  [[ -z $missing ]] || return 0
  local main=$BATS_FILE_TMPDIR/main call=$BATS_FILE_TMPDIR/call edit
  mkdir -p "$main" "$call"
  cp "$POINTERS_SOURCE_DIR/main.cpp" "$call/main.cpp"
  for edit in "${call_edits[@]}"; do
    printf '%b\n' "$edit" >"$call/edit"
    awk -f "$BATS_TEST_DIRNAME/apply_edit.awk" "$call/edit" "$call/main.cpp" >"$call/edited.cpp" ||
      { echo "the edit does not fit main.cpp:"; cat "$call/edit"; return 1; }
    mv "$call/edited.cpp" "$call/main.cpp"
  done
  draw_run "$POINTERS_SOURCE_DIR/main.cpp" "$main" &
  local drawing=$!
  draw_run "$call/main.cpp" "$call"
  wait "$drawing"
  local shots=()
  [[ -z ${PAGE_SCREENSHOTS:-} ]] || shots=(--screenshots "$PAGE_SCREENSHOTS")
  local status=0
  TMPDIR=$BATS_FILE_TMPDIR /usr/bin/python3 "$BATS_TEST_DIRNAME/page_browser.py" "${shots[@]}" \
    "$main/memory" "$POINTERS_SOURCE_DIR/main.cpp" "$call/memory" "$call/main.cpp" \
    >"$BATS_FILE_TMPDIR/browser.log" 2>&1 || status=$?
  echo "$status" >"$BATS_FILE_TMPDIR/browser.status"
  # Where the browser cannot start, no case can run, and the one line says
  # why; where it cannot run here at all, each case skips with it.
  case $status in
    2) refuse_to_run "$(head -n 1 "$BATS_FILE_TMPDIR/browser.log")" ;;
    3) head -n 1 "$BATS_FILE_TMPDIR/browser.log" >"$BATS_FILE_TMPDIR/missing" ;;
  esac
}

setup() {
  local missing
  missing=$(cat "$BATS_FILE_TMPDIR/missing")
  [[ -z $missing ]] || skip "$missing"
}

# Fails, showing all the browser saw, unless it ran to its end and every
# check of the group $1 passed.
assert_group() {
  local log=$BATS_FILE_TMPDIR/browser.log status
  status=$(cat "$BATS_FILE_TMPDIR/browser.status")
  if ((status > 1)) || ! grep -q "^ok $1: " "$log" || grep -q "^not ok $1: " "$log" ||
    ! grep -q '^ok screen: the browser logged no error$' "$log"; then
    printf 'the browser (status %s) saw:\n' "$status"
    cat "$log"
    return 1
  fi
}

@test "the page of main.cpp's run steps through its stops by the keys, the buttons and the address" {
  assert_group main
}

@test "the page of a run that calls a function shows the stop in the function's frame, and the line that called it" {
  assert_group call
}

@test "with JavaScript off the page lists every stop with its title and its picture" {
  assert_group plain
}

@test "the page reads at 320 px wide and on a light and a dark page, and the keyboard's focus shows" {
  assert_group screen
}

@test "where chromedriver cannot be reached, the browser says why and how to mend it, in one line" {
  unshare --map-root-user --net true 2>/dev/null || skip "cannot make a network namespace here, as root or in a user namespace"
  # An /etc/hosts that does not name localhost, and an /etc/nsswitch.conf
  # that looks names up there alone.
  local hosts=$BATS_TEST_TMPDIR/hosts nsswitch=$BATS_TEST_TMPDIR/nsswitch.conf
  grep -v '[[:space:]]localhost\([[:space:]]\|$\)' /etc/hosts >"$hosts" || true
  printf 'hosts: files\n' >"$nsswitch"
  # Each row: where the browser runs, in namespaces of its own, and the line
  # it must print.
  local rows=(
    "the loopback interface down|the browser cannot start: nothing here can connect to 127.0.0.1 (Network is unreachable), where chromedriver listens: the loopback interface is down; bring it up, as root, with: ip link set lo up"
    "those files in place|the browser cannot start: the name localhost does not resolve here (Name or service not known), and chromedriver is reached by it: add the line \"127.0.0.1 localhost\" to /etc/hosts"
  )
  local row how line log=$BATS_TEST_TMPDIR/log
  for row in "${rows[@]}"; do
    IFS='|' read -r how line <<<"$row"
    local within=(unshare --map-root-user --net)
    [[ $how == "the loopback interface down" ]] ||
      within=(unshare --map-root-user --mount sh -c \
        'mount --bind "$0" /etc/hosts && mount --bind "$1" /etc/nsswitch.conf && shift && exec "$@"' \
        "$hosts" "$nsswitch")
    status=0
    "${within[@]}" /usr/bin/python3 "$BATS_TEST_DIRNAME/page_browser.py" "$BATS_FILE_TMPDIR/main/memory" \
      "$POINTERS_SOURCE_DIR/main.cpp" "$BATS_FILE_TMPDIR/call/memory" "$BATS_FILE_TMPDIR/call/main.cpp" \
      >"$log" 2>&1 </dev/null || status=$?
    if ((status != 2)) || [[ $(cat "$log") != "$line" ]]; then
      printf '%s: status %s (2 expected), and it printed:\n' "$how" "$status"
      cat "$log"
      printf 'not the line:\n%s\n' "$line"
      return 1
    fi
  done
}
