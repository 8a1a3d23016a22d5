#!/usr/bin/env bats
# SPDX-FileCopyrightText: 2026 The pointers authors
# SPDX-License-Identifier: CC0-1.0

# How a run of the memory view ends, whatever the program does: a signal
# it handles goes on, one that ends it is the last stop, a C program's
# output written at exit reaches the last stop, gdb's --args reach it, a
# deep stack and a large array are drawn in part and cut truly; and the
# view itself stopped by SIGINT or SIGTERM, between stops or in the middle
# of a long step, keeps what it drew, exits 1, and leaves no process and no
# file of its own behind.

load test_helper

programs=$POINTERS_SOURCE_DIR/memory/tests/programs

setup_file() {
  local built=$BATS_FILE_TMPDIR/built program name compiler
  mkdir "$built"
  for compiler in g++ clang++; do
    for program in "$programs"/end_*.cpp "$programs"/long_loop.cpp "$programs"/args.cpp; do
      name=${program##*/}
      "$compiler" -std=c++17 -O0 -g -w -o "$built/${name%.cpp}.$compiler" "$program" &
    done
  done
  gcc -std=c11 -O0 -g -w -o "$built/end_c.gcc" "$programs/end_c.c" &
  clang -std=c11 -O0 -g -w -o "$built/end_c.clang" "$programs/end_c.c" &
  wait
}

setup() {
  command -v gdb >/dev/null || skip "gdb is not installed"
  built=$BATS_FILE_TMPDIR/built
}

# The view's run of the executable $1 with the settings $2..., its output in
# $output and status in $status, drawing into $BATS_TEST_TMPDIR/pictures.
view() {
  run_memory_script "$1" memory_dir="$BATS_TEST_TMPDIR/pictures" "${@:2}" </dev/null
}

# The record of the last stop the view drew, as JSON, from its page.
last_record() {
  /usr/bin/python3 - "$BATS_TEST_TMPDIR/pictures" <<'PY'
import json, os, re, sys
pictures = sorted(name for name in os.listdir(sys.argv[1]) if re.match(r"^\d+-.*\d\.svg$|^\d+-end\.svg$", name))
import html
text = open(os.path.join(sys.argv[1], pictures[-1]), encoding="utf-8").read()
match = re.search(r'<metadata id="record" data-view="values">(.*?)</metadata>', text, re.S)
print(json.dumps(json.loads(html.unescape(match.group(1)))))
PY
}

# The processes whose parent is $1, one a line, each as its number and its
# start time, from /proc: the fourth and the 22nd fields of its stat.
children() {
  local stat fields parent started
  for stat in /proc/[0-9]*/stat; do
    { read -r fields <"$stat"; } 2>/dev/null || continue
    fields=${fields##*) }
    read -r _ parent _ _ _ _ _ _ _ _ _ _ _ _ _ _ _ _ _ started _ <<<"$fields"
    [[ $parent != "$1" ]] || echo "${stat//[^0-9]/} $started"
  done
}

# Those of the processes $1 (as children prints them) still running: the
# same number started at the same time, and not a zombie.
still_running() {
  local process started fields state now
  while read -r process started; do
    { read -r fields <"/proc/$process/stat"; } 2>/dev/null || continue
    fields=${fields##*) }
    read -r state _ _ _ _ _ _ _ _ _ _ _ _ _ _ _ _ _ _ now _ <<<"$fields"
    [[ $state == Z || $now != "$started" ]] || echo "$process"
  done <<<"$1"
}

@test "a program's own end: abort, and a C program's output written at its exit, on both compilers" {
  # Each row: the program, a line the view must print, and what the last
  # stop's record must hold, as a Python expression on it.
  local rows=(
    "end_abort|^The program received SIGABRT during line 10, which ends it\\.$|record['where'] == 'end' and record['ended']['signal'] == 'SIGABRT'"
    "end_c|^At its exit, after the last stop, the program printed \"10\\\\n\"$|record['wrote'] == '10\\n'"
  )
  local row program said check compiler executable failed=0
  for row in "${rows[@]}"; do
    IFS='|' read -r program said check <<<"$row"
    for compiler in g++ clang++; do
      executable=$built/$program.$compiler
      [[ $program != end_c ]] || executable=$built/end_c.${compiler%++}
      [[ $program != end_c || $compiler != g++ ]] || executable=$built/end_c.gcc
      rm -rf "$BATS_TEST_TMPDIR/pictures"
      view "$executable"
      if ((status != 0)) || ! grep -Eq "$said" <<<"$output" ||
        ! last_record | /usr/bin/python3 -c "import json, sys; record = json.load(sys.stdin); sys.exit(0 if ($check) else 1)"; then
        printf -- '--- %s, %s: status %s:\n%s\n' "$program" "$compiler" "$status" "$output"
        failed=1
      fi
    done
  done
  ((failed == 0))
}

@test "a signal the program handles is handed to it, its stop says it came, and the run goes on" {
  local compiler
  for compiler in g++ clang++; do
    view "$built/end_signal.$compiler"
    if ((status != 0)) || ! grep -q '(the program was sent SIGUSR1, which it handles: it went on)' <<<"$output" ||
      ! grep -q '^  the program printed "10\\n"$' <<<"$output" ||
      ! grep -qx 'The program exited with status 0.' <<<"$output"; then
      printf -- '--- %s: status %s:\n%s\n' "$compiler" "$status" "$output"
      return 1
    fi
  done
}

@test "the arguments after gdb --args reach the program" {
  status=0
  output=$(gdb -q -batch -ex "set \$memory_dir = \"$BATS_TEST_TMPDIR/pictures\"" \
    -x "$POINTERS_SOURCE_DIR/memory/view.py" --args "$built/args.g++" one two 2>&1 </dev/null) || status=$?
  if ((status != 0)) || ! grep -Eq '^. 0x[0-9a-f]+ +int argc +4 +03 00 00 00 +3$' <<<"$output"; then
    printf 'status %s:\n%s\n' "$status" "$output"
    return 1
  fi
}

@test "a deep stack is drawn in part, its frames left out said, and no block called leaked meanwhile" {
  view "$built/end_deep.g++" stop_limit=40
  ((status == 0)) || { printf '%s\n' "$output"; return 1; }
  last_record | /usr/bin/python3 -c '
import json, sys
record = json.load(sys.stdin)
frames = [region for region in record["regions"] if region["kind"] == "frame"]
gaps = [region for region in record["regions"] if region["kind"] == "gap"]
ok = len(frames) <= 5 and frames[-1]["function"] == "main" and len(gaps) == 1 and \
    gaps[0]["count"] > 0 and "not drawn" in gaps[0]["label"]
sys.exit(0 if ok else 1)' || { last_record; return 1; }
  grep -Eq '^  … [0-9]+ more calls, of down, not drawn' <<<"$output" || { printf '%s\n' "$output"; return 1; }
}

@test "a run cut at the stop limit says its count of stops truly" {
  view "$built/end_array.g++" stop_limit=20
  local drawn
  drawn=$(find "$BATS_TEST_TMPDIR/pictures" -name '[0-9]*.svg' ! -name '*-bytes.svg' | wc -l)
  if ((status != 0)) || ! grep -qx 'The run was cut after 20 stops, the limit (memory-stop-limit).' <<<"$output" ||
    ! grep -q '^20 stops and the end, each drawn twice' <<<"$output" || ((drawn != 21)); then
    printf 'status %s, %s pictures:\n%s\n' "$status" "$drawn" "$output"
    return 1
  fi
}

# Whether one of the processes $1 (as children prints them) is asleep, in
# clock_nanosleep or nanosleep, system calls 230 and 35, from /proc: the
# first field of its syscall.
asleep() {
  local process call
  while read -r process _; do
    { read -r call _ <"/proc/$process/syscall"; } 2>/dev/null || continue
    [[ $call != 230 && $call != 35 ]] || return 0
  done <<<"$1"
  return 1
}

@test "the view stopped by SIGINT or SIGTERM keeps its stops and page, exits 1, and leaves nothing of its own" {
  # Each row: the program, and when the signal is sent: once the view has
  # drawn some stops, or once the program sleeps in a step given an hour,
  # which the signal must cut short.
  local rows=("long_loop|drawn" "end_sleep|asleep") row program moment signal
  for row in "${rows[@]}"; do
    IFS='|' read -r program moment <<<"$row"
    for signal in INT TERM; do
      local name=$program-$signal
      local pictures=$BATS_TEST_TMPDIR/pictures-$name temporary=$BATS_TEST_TMPDIR/tmp-$name
      local out=$BATS_TEST_TMPDIR/out-$name
      mkdir -p "$temporary"
      # There before gdb, which the shell starts in the background, opens it.
      : >"$out"
      # gdb in a process group of its own, with the view's temporary files in
      # a directory of the test's.
      TMPDIR=$temporary setsid gdb -q -batch -ex "set \$memory_dir = \"$pictures\"" \
        -ex 'set $stop_limit = 100000' -ex 'set $step_seconds = 3600' \
        -x "$POINTERS_SOURCE_DIR/memory/view.py" "$built/$program.g++" </dev/null >"$out" 2>&1 &
      local gdb=$! ready=0 until=$((SECONDS + 60))
      while ((!ready && SECONDS < until)); do
        if [[ $moment == drawn ]]; then
          if (($(grep -c '^[0-9]*\. ' "$out") > 20)); then ready=1; fi
        elif asleep "$(children "$gdb")"; then
          ready=1
        fi
        ((ready)) || sleep 0.1
      done
      ((ready)) || echo "$program never came to the moment for SIG$signal: $moment"
      # The program's two runs, each in a process group of its own, both
      # started before the first stop.
      local runs
      runs=$(children "$gdb")
      kill "-$signal" "$gdb"
      # gdb ends soon, not once the step's hour is up: a minute at most.
      until=$((SECONDS + 60))
      while kill -0 "$gdb" 2>/dev/null && ((SECONDS < until)); do
        sleep 0.1
      done
      kill -KILL "$gdb" 2>/dev/null && echo "SIG$signal did not end gdb"
      local status=0
      wait "$gdb" || status=$?
      local left said staged
      left=$(still_running "$runs")
      said=$(tail -n 1 "$out")
      # The view's own names in the directory it draws into: its stage and lock.
      staged=$(find "$pictures" -mindepth 1 -maxdepth 1 -name '.memory-view*')
      if ((!ready || status != 1)) || [[ $said != "memory view: stopped by SIG$signal: the page holds the "*" stops drawn so far" ]] ||
        [[ ! -s $pictures/index.html ]] || [[ -z $runs ]] || [[ -n $left ]] || [[ -n $(ls -A "$temporary") ]] ||
        [[ -n $staged ]]; then
        printf '%s, SIG%s: status %s, runs %s, processes left: %s, files left: %s %s\n' "$program" "$signal" \
          "$status" "${runs//$'\n'/, }" "$left" "$(ls -A "$temporary")" "$staged"
        tail -n 5 "$out"
        return 1
      fi
    done
  done
}
