#!/usr/bin/env bats
# SPDX-FileCopyrightText: 2026 The pointers authors
# SPDX-License-Identifier: CC0-1.0

# The memory view at gdb's prompt, as gdb's own commands are: each setting
# a parameter with its help and its show; the command memory, at a stop,
# printing what is in memory there; memory run, leaving gdb's settings and
# the learner's breakpoints as they were; and the batch command, with the
# same settings as convenience variables, as before. The settings' defaults
# have one home, memview/settings.py, and the view's header says them.

load test_helper

setup_file() {
  executable=$BATS_FILE_TMPDIR/pointers
  g++ -std=c++17 -O0 -g -o "$executable" "$POINTERS_SOURCE_DIR/main.cpp" "$POINTERS_SOURCE_DIR/close_stdout.cpp"
}

setup() {
  command -v gdb >/dev/null || skip "gdb is not installed"
  executable=$BATS_FILE_TMPDIR/pointers
}

# What gdb prints, given the commands on lines $@ on its standard input, at
# its prompt, after the view is sourced; in $output.
typed() {
  printf '%s\n' "$@" >"$BATS_TEST_TMPDIR/typed"
  output=$(cd "$BATS_TEST_TMPDIR" && gdb -q -ex "source $POINTERS_SOURCE_DIR/memory/view.py" \
    -ex "set memory-dir $BATS_TEST_TMPDIR/pictures" "$executable" <"$BATS_TEST_TMPDIR/typed" 2>&1)
}

# The settings, from the one table: NAME PARAMETER KIND DEFAULT each line.
settings_table() {
  (cd "$POINTERS_SOURCE_DIR/memory" && /usr/bin/python3 -c '
from memview import settings
for setting in settings.SETTINGS:
    print(setting.name, setting.parameter, setting.kind, setting.default)')
}

@test "each setting is a gdb parameter, with help set and show, and a value it refuses said in one line" {
  local name parameter kind default commands=()
  while read -r name parameter kind default; do
    commands+=("help set $parameter" "show $parameter")
  done < <(settings_table)
  commands+=("set memory-stop-limit 0" "show memory-stop-limit" "set memory-stop-limit 7" "show memory-stop-limit")
  typed "${commands[@]}"
  local failed=0
  while read -r name parameter kind default; do
    if [[ $kind == count ]] && ! grep -q "(gdb) $parameter is $default\.$" <<<"$output"; then
      echo "show $parameter does not say $default"
      failed=1
    fi
    if [[ $kind == switch ]] && ! grep -q "(gdb) $parameter is off\.$" <<<"$output"; then
      echo "show $parameter does not say off"
      failed=1
    fi
  done < <(settings_table)
  grep -q 'Set: stop after this many stops, saying so\.' <<<"$output" || { echo "no help for memory-stop-limit"; failed=1; }
  grep -q 'memory-stop-limit: it must be a whole number of 1 or more, not 0' <<<"$output" ||
    { echo "memory-stop-limit 0 is not refused in one line"; failed=1; }
  grep -q "(gdb) memory-stop-limit is 7\\.$" <<<"$output" || { echo "memory-stop-limit 7 did not take"; failed=1; }
  ! grep -q 'Traceback' <<<"$output" || failed=1
  ((!failed)) || printf '%s\n' "$output"
  ((failed == 0))
}

@test "memory at a stop prints the table of that stop and draws it; memory run runs the view and puts gdb back as it was" {
  local shown=("show pagination" "show confirm" "show disassembly-flavor" "show breakpoint always-inserted"
    "show print inferior-events" "show width")
  typed "break 26" "run" "memory" 'echo ==before==\n' "${shown[@]}" 'echo ==run==\n' \
    "set memory-dir $BATS_TEST_TMPDIR/run" "memory run" \
    'echo ==after==\n' "${shown[@]}" 'echo ==end==\n' "info breakpoints" "next" "continue"
  local before after
  before=$(sed -n '/==before==/,/==run==/p' <<<"$output")
  after=$(sed -n '/==after==/,/==end==/p' <<<"$output")
  before=${before#*==before==} after=${after#*==after==}
  after=${after%==end==*}
  before=${before%==run==*}
  # The prompt gdb prints before the marker's echo.
  before=${before%(gdb) } after=${after%(gdb) }
  if ! grep -q '^(gdb) 1\. at line 26, where gdb stopped: cout << \*ptr1 << endl;$' <<<"$output" ||
    ! grep -Eq '^  0x[0-9a-f]+ +int \*ptr1 +8 .* -> i$' <<<"$output" ||
    [[ ! -s $BATS_TEST_TMPDIR/pictures/000-at-stop.svg ]] ||
    ! grep -q '^10 stops, each drawn twice, and a page to step through them: ' <<<"$output" ||
    [[ ! -s $BATS_TEST_TMPDIR/run/index.html ]] ||
    [[ $before != "$after" ]] || [[ -z $before ]] ||
    ! grep -Eq '^1 +breakpoint +keep +y ' <<<"$output" ||
    ! grep -q '^27	  cout << \*ptr2 << endl;$' <<<"$output" ||
    ! grep -q 'exited normally' <<<"$output" || grep -q 'Traceback' <<<"$output"; then
    printf -- '--- gdb said:\n%s\n--- settings before memory run:\n%s\n--- after:\n%s\n' "$output" "$before" "$after"
    return 1
  fi
}

@test "memory where the program is not running, or with a word it does not take, says so in one line" {
  typed "memory" "memory bogus" "show pagination"
  if ! grep -q 'memory view: the program is not running: stop it somewhere first' <<<"$output" ||
    ! grep -q 'memory: say memory, at a stop, or memory run, not bogus' <<<"$output" ||
    grep -q 'Traceback' <<<"$output"; then
    printf '%s\n' "$output"
    return 1
  fi
}

@test "the batch command takes its settings before view.py, and exits 0 with no crash at exit" {
  run_memory_script "$executable" memory_dir="$BATS_TEST_TMPDIR/batch" stop_limit=3 step_seconds=2 </dev/null
  if ((status != 0)) || ! grep -q '^The run was cut after 3 stops, the limit (memory-stop-limit)\.$' <<<"$output" ||
    grep -qi 'segmentation\|fatal\|Traceback' <<<"$output"; then
    printf 'status %s:\n%s\n' "$status" "$output"
    return 1
  fi
}

@test "the view's header and HACKING.md say each setting and the default that settings.py holds" {
  local name parameter kind default failed=0 header=$POINTERS_SOURCE_DIR/memory/view.py
  while read -r name parameter kind default; do
    grep -q "^#   set \\\$$name = " "$header" || { echo "the header does not say \$$name"; failed=1; }
    if [[ $kind == count ]]; then
      grep -A 1 "^#   set \\\$$name = " "$header" | grep -q "($default unless set)" ||
        { echo "the header does not say \$$name is $default unless set"; failed=1; }
      grep -q "$default .*(\`\\\$$name\`)" "$POINTERS_SOURCE_DIR/HACKING.md" ||
        { echo "HACKING.md does not say \$$name is $default"; failed=1; }
    fi
  done < <(settings_table)
  ((failed == 0))
}
