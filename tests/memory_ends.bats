#!/usr/bin/env bats
# SPDX-FileCopyrightText: 2026 The pointers authors
# SPDX-License-Identifier: CC0-1.0

# How a run of the memory view ends, whatever the program does: a signal
# it handles goes on, one that ends it is the last stop, a C program's
# output written at exit reaches the last stop, gdb's --args reach it, a
# deep stack and a large array are drawn in part and cut truly; and the
# view itself stopped by SIGINT or SIGTERM keeps what it drew, exits 1, and
# leaves no process and no file of its own behind.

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

# The processes of the process group $1, from /proc: its fifth field.
in_group() {
  local stat fields
  for stat in /proc/[0-9]*/stat; do
    fields=$(cat "$stat" 2>/dev/null) || continue
    fields=${fields##*) }
    read -r _ _ group _ <<<"$fields"
    [[ $group != "$1" ]] || echo "${stat//[^0-9]/}"
  done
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
  return "$failed"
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

@test "the view stopped by SIGINT or SIGTERM keeps its stops and page, exits 1, and leaves nothing of its own" {
  local signal
  for signal in INT TERM; do
    local pictures=$BATS_TEST_TMPDIR/pictures-$signal temporary=$BATS_TEST_TMPDIR/tmp-$signal
    mkdir -p "$temporary"
    # gdb in a process group of its own, with the view's temporary files in a
    # directory of the test's.
    TMPDIR=$temporary setsid gdb -q -batch -ex "set \$memory_dir = \"$pictures\"" \
      -ex 'set $stop_limit = 100000' -x "$POINTERS_SOURCE_DIR/memory/view.py" \
      "$built/long_loop.g++" </dev/null >"$BATS_TEST_TMPDIR/out-$signal" 2>&1 &
    local gdb=$! waited=0
    # Until it has drawn some stops.
    until (($(grep -c '^[0-9]*\. ' "$BATS_TEST_TMPDIR/out-$signal") > 20)) || ((waited > 300)); do
      sleep 0.1
      waited=$((waited + 1))
    done
    kill "-$signal" "$gdb"
    local status=0
    wait "$gdb" || status=$?
    local left
    left=$(in_group "$gdb")
    local said
    said=$(tail -n 1 "$BATS_TEST_TMPDIR/out-$signal")
    if ((status != 1)) || [[ $said != "memory view: stopped by "*": the page holds the "*" stops drawn so far" ]] ||
      [[ ! -s $pictures/index.html ]] || [[ -n $left ]] || [[ -n $(ls -A "$temporary") ]]; then
      printf 'SIG%s: status %s, processes left: %s, files left: %s\n' "$signal" "$status" "$left" "$(ls -A "$temporary")"
      tail -n 5 "$BATS_TEST_TMPDIR/out-$signal"
      return 1
    fi
  done
}
