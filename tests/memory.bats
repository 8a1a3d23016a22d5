#!/usr/bin/env bats
# SPDX-FileCopyrightText: 2026 The pointers authors
# SPDX-License-Identifier: CC0-1.0

# The memory view, memory/view.py, run in gdb on debug builds: of a copy of
# the checkout, by g++, which drew the pictures in doc/memory/, and by
# clang++; of main.cpp with each of the README's edits; and of the programs
# in memory/tests/programs/, one for each shape of memory a learner meets
# next. Each picture in doc/memory/ and the page beside them are what a run
# shows; each program's run says what its shape needs, with no traceback;
# every byte value a run holds is itself or its escape wherever the view
# writes it; memcheck agrees with every mark; and a build the view cannot
# read is refused in a line.

load test_helper

programs=$POINTERS_SOURCE_DIR/memory/tests/programs

setup_file() {
  copy=$BATS_FILE_TMPDIR/pointers
  copy_checkout "$copy"
  # Valgrind 3.19, Debian 12's, cannot read all of the DWARF 5 that clang++
  # 14 writes; DWARF 4 describes the same frames.
  local compiler flags built=$BATS_FILE_TMPDIR/built
  mkdir "$built"
  for compiler in g++ clang++; do
    flags=
    [[ $compiler == g++ ]] || flags=-gdwarf-4
    "${CMAKE_COMMAND:-cmake}" -S "$copy" -B "$copy/build-debug-$compiler" -DCMAKE_BUILD_TYPE=Debug \
      -DBUILD_TESTING=OFF -DCMAKE_CXX_COMPILER="$compiler" -DCMAKE_CXX_FLAGS="$flags" >/dev/null
    "${CMAKE_COMMAND:-cmake}" --build "$copy/build-debug-$compiler" >/dev/null &
    # The programs, bound at start-up (-z now): stepping over a call into a
    # shared library is then one step, with no resolver to go through.
    local program
    for program in "$programs"/*.cpp; do
      "$compiler" -std=c++17 -O0 -g $flags -w -Wl,-z,now -o "$built/$(basename "$program" .cpp).$compiler" \
        "$program" &
    done
  done
  wait
}

setup() {
  command -v gdb >/dev/null || skip "gdb is not installed"
  copy=$BATS_FILE_TMPDIR/pointers
  built=$BATS_FILE_TMPDIR/built
  pictures=$copy/doc/memory
}

# Builds main.cpp as the file $1 has it into the executable $2,
# unoptimised and with debugging information, with the compiler $3 or else
# the build's, and the options $4..., as the view needs it.
build_debug() {
  mkdir -p "$(dirname "$2")"
  "${3:-${POINTERS_CXX:-c++}}" -std=c++17 -O0 -g "${@:4}" -o "$2" "$1" \
    "$POINTERS_SOURCE_DIR/close_stdout.cpp"
}

# Builds main.cpp with the edit in the file $1 applied (the lines of a diff,
# as tests/apply_edit.awk takes them) into the executable $2, as
# build_debug does with $3....
build_edited_debug() {
  local dir
  dir=$(dirname "$2")
  mkdir -p "$dir"
  awk -f "$BATS_TEST_DIRNAME/apply_edit.awk" "$1" "$POINTERS_SOURCE_DIR/main.cpp" >"$dir/main.cpp" ||
    { echo "the edit does not fit main.cpp:"; cat "$1"; return 1; }
  build_debug "$dir/main.cpp" "$2" "${@:3}"
}

# The headings of the README's edits to try, one a line.
readme_edit_headings() {
  sed -n '/^## Try it yourself$/,/^## /s/^### //p' "$README"
}

# main.cpp with every diff block under the README's heading "### $1"
# applied in turn, into the file $2.
readme_edited_main() {
  cp "$POINTERS_SOURCE_DIR/main.cpp" "$2"
  local block=$BATS_TEST_TMPDIR/block count=0
  while IFS= read -r -d '' text; do
    printf '%s' "$text" >"$block"
    awk -f "$BATS_TEST_DIRNAME/apply_edit.awk" "$block" "$2" >"$2.next" ||
      { echo "an edit of $1 does not fit main.cpp:"; cat "$block"; return 1; }
    mv "$2.next" "$2"
    count=$((count + 1))
  done < <(awk -v heading="### $1" '
    /^### / { inside = ($0 == heading) }
    inside && /^```diff$/ { in_block = 1; next }
    in_block && /^```$/ { in_block = 0; printf "%c", 0; next }
    in_block { print }' "$README")
  ((count > 0))
}

# Runs the view on each of the executables $2..., side by side, each with
# the settings in the array named $1 and its standard input from the file
# $input if set, else from /dev/null; writes each one's status and output
# to $BATS_TEST_TMPDIR/view-K, K counting from 0, and its pictures to
# $BATS_TEST_TMPDIR/pictures-K. An executable given as PATH|SETTING has
# that setting of its own, after the others.
run_views() {
  local -n with=$1
  local k=0 executable own
  for executable in "${@:2}"; do
    own=()
    [[ $executable != *'|'* ]] || own=("${executable##*|}") executable=${executable%|*}
    (
      run_memory_script "$executable" memory_dir="$BATS_TEST_TMPDIR/pictures-$k" "${with[@]}" \
        "${own[@]}" <"${input:-/dev/null}"
      printf 'status %s\n%s\n' "$status" "$output" >"$BATS_TEST_TMPDIR/view-$k"
    ) &
    k=$((k + 1))
  done
  wait
}

@test "prints a table of each stop of main and draws it twice into memory/ beside the executable, with a page" {
  local status=0 printed
  printed=$(cd "$copy" && gdb -q -batch -x memory/view.py build-debug-g++/pointers 2>&1 </dev/null) || status=$?
  local tables drawn committed
  tables=$(grep -Ec '^[0-9]+\. (before|after) line [0-9]+: ' <<<"$printed")
  drawn=$(find "$copy/build-debug-g++/memory" -name '*.svg' | wc -l)
  committed=$(find "$pictures" -maxdepth 1 -name '*.svg' | wc -l)
  if ((status != 0 || tables * 2 != committed || drawn != committed)) ||
    [[ ! -s $copy/build-debug-g++/memory/index.html ]] ||
    ! grep -Eq '^• 0x[0-9a-f]+ +int i +4 +0a 00 00 00 +10$' <<<"$printed" ||
    [[ $(tail -n 1 <<<"$printed") != "$tables stops, each drawn twice, and a page to step through them: build-debug-g++/memory/index.html" ]]; then
    printf 'status %s; %s tables, %s pictures drawn, %s committed:\n%s\n' \
      "$status" "$tables" "$drawn" "$committed" "$printed"
    return 1
  fi
}

@test "the pictures in doc/memory/ and their page are the g++ debug build's run, and clang++'s but for the layout" {
  run_memory_script "$copy/build-debug-g++/pointers" compare="$pictures"
  ((status == 0)) || { printf '%s\n' "$output"; return 1; }
  run_memory_script "$copy/build-debug-clang++/pointers" compare="$pictures"
  if ((status != 0)) || [[ $output != *"the order of the objects in memory and the bytes between them are not compared"* ]]; then
    printf '%s\n' "$output"
    return 1
  fi
}

@test "a picture or a page changed by hand, or drawn from a record that is not the run's, fails the check" {
  # The pictures of two runs, main.cpp's and heap.cpp's, forged. Each row:
  # the run, the picture, a sed script that changes it, and whether the
  # picture is then drawn again from its record, so that only the record is
  # wrong, or left as changed.
  local heap=$BATS_TEST_TMPDIR/heap
  run_memory_script "$built/heap.g++" memory_dir="$heap" </dev/null
  ((status == 0)) || { printf '%s\n' "$output"; return 1; }
  local rows=(
    "main|002-after-line-19.svg|s/class=\"code value\">10</class=\"code value\">11</|as changed"
    "main|002-after-line-19.svg|0,/\"value\": \"10\"/s//\"value\": \"11\"/|drawn again"
    "main|006-after-line-24.svg|0,/\"object\": \"main:i\"/s//\"object\": \"main:d\"/|drawn again"
    "main|006-after-line-24.svg|0,/ marker-end=\"url(#head)\"/s///|as changed"
    "main|007-after-line-26-bytes.svg|/\"followed\": \\[/,/^ \\],/c\\ \"followed\": [],|drawn again"
    "main|001-before-line-19.svg|0,/\"state\": \"not declared yet\"/s//\"state\": \"set\"/|drawn again"
    "main|index.html|s/<title>/<title>x/|as changed"
    "heap|006-after-line-14.svg|0,/\"state\": \"freed\"/s//\"state\": \"set\"/|drawn again"
    "heap|007-after-line-15.svg|0,/\"state\": \"leaked\"/s//\"state\": \"set\"/|drawn again"
    "heap|002-after-line-10-bytes.svg|0,/\"how\": \"new\"/s//\"how\": \"malloc\"/|drawn again"
  )
  local row which picture change how forged=$BATS_TEST_TMPDIR/forged executable source
  for row in "${rows[@]}"; do
    IFS='|' read -r which picture change how <<<"$row"
    if [[ $which == main ]]; then
      source=$pictures executable=$copy/build-debug-g++/pointers
    else
      source=$heap executable=$built/heap.g++
    fi
    rm -rf "$forged"
    cp -R "$source" "$forged"
    sed -i "$change" "$forged/$picture"
    if cmp -s "$source/$picture" "$forged/$picture"; then
      echo "the change $change left $picture as it was"
      return 1
    fi
    if [[ $how == "drawn again" ]]; then
      run_memory_script "$executable" redraw="$forged/$picture"
      ((status == 0)) || { printf '%s\n' "$output"; return 1; }
    fi
    run_memory_script "$executable" compare="$forged" </dev/null
    if ((status != 1)) || [[ $output != *"$picture: "* ]]; then
      printf '%s, %s, passed the check:\n%s\n' "$picture changed by $change" "$how" "$output"
      return 1
    fi
  done
}

@test "a picture whose record drops a frame fails the check, drawn again from it or not" {
  # The stop in set_to_20 of frames.cpp, with set_to_20's frame left out of
  # its record.
  local drawn=$BATS_TEST_TMPDIR/frames
  run_memory_script "$built/frames.g++" memory_dir="$drawn" </dev/null
  ((status == 0)) || { printf '%s\n' "$output"; return 1; }
  local picture
  picture=$(grep -l 'in set_to_20, before line' "$drawn"/*[0-9].svg | head -n 1)
  [[ -n $picture ]] || { echo "no picture of the stop in set_to_20"; return 1; }
  python3 - "$picture" <<'EOF'
import html, json, re, sys
path = sys.argv[1]
text = open(path, encoding="utf-8").read()
match = re.search(r'<metadata id="record" data-view="values">\n(.*?)\n  </metadata>', text, re.S)
record = json.loads(html.unescape(match.group(1)))
assert record["regions"][0]["function"] == "set_to_20"
del record["regions"][0]
encoded = html.escape(json.dumps(record, sort_keys=True, indent=1, ensure_ascii=False), quote=False)
open(path, "w", encoding="utf-8").write(text[:match.start(1)] + encoded + text[match.end(1):])
EOF
  local how
  for how in "as changed" "drawn again"; do
    if [[ $how == "drawn again" ]]; then
      run_memory_script "$built/frames.g++" redraw="$picture"
      ((status == 0)) || { printf '%s\n' "$output"; return 1; }
    fi
    run_memory_script "$built/frames.g++" compare="$drawn" </dev/null
    if ((status != 1)) || [[ $output != *"${picture##*/}: "* ]]; then
      printf 'the stop in set_to_20 with its frame dropped, %s, passed the check:\n%s\n' "$how" "$output"
      return 1
    fi
  done
}

@test "main.cpp changed and not drawn again fails the check, which names the new stop" {
  printf '%s\n' '   int *ptr3 = &i; // a second pointer to the same int as ptr1' '+  *ptr3 = 42;' \
    >"$BATS_TEST_TMPDIR/edit"
  build_edited_debug "$BATS_TEST_TMPDIR/edit" "$BATS_TEST_TMPDIR/edited/pointers" g++
  run_memory_script "$BATS_TEST_TMPDIR/edited/pointers" compare="$pictures" </dev/null
  if ((status != 1)) || [[ $output != *"has no picture of these stops of the run:"*"after line 25: *ptr3 = 42;"* ]]; then
    printf '%s\n' "$output"
    return 1
  fi
}

# The programs, and what the table of each must show on either compiler:
# a name, then extended regular expressions, each of which a line must
# match, each after " ;; ". The program reads the line 21 on its standard
# input.
shapes=(
  'frames ;; ^[0-9]+\. in set_to_20, before line 10: .*, called from line 19$ ;; int \*p +8 .* -> main'"'"'s i$ ;; ^  add_one returned 21$'
  'linked_list ;; Node \*head +8 .* -> the block from new on line 13$ ;; ^• 0x[0-9a-f]+ +Node, new on line 13 +16 +02 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 +\{value = 2, next = 0x0, null\}$ ;; ^  read the block from new on line 13 through next of the block from new on line 13, freed on line 15: undefined behaviour$'
  'heap ;; int \*one .* -> the block from new on line 10, which was freed: dangling$ ;; int \[3\], new\[\] on line 11 .* \{1, \?, \?\}; leaked$ ;; char \[5\], malloc on line 13 .* not set$'
  'arrays ;; int \*end .* -> one past the end of a$ ;; char \*inside .* -> byte 2 of a\[1\]$ ;; int \*first .* -> a\[0\]$ ;; ^  the statement wrote a\[2\] through third$'
  'structs ;; Point pt .* \{tag = \?, x = 4, y = 2\.5\}; partly set$ ;; Point \*pp .* -> pt$ ;; double \*py .* -> pt\.y$'
  'statics ;; int last, static in next_id .* 2$ ;; const char \*greeting .* -> "hello"$ ;; ^  string literals \(read-only\)$ ;; ^  next_id returned 2$'
  'library ;; std::string small .* "hi"$ ;; std::string big .*; owns big'"'"'s block$ ;; int, u'"'"'s storage .* 10 \(also r\)$ ;; int \[3\], v'"'"'s storage .* \{1, 2, 3, room for more\}$'
  'misc ;; int i .* 11 \(also alias\)$ ;; int \(\*f\)\(int\) .* -> the function twice$ ;; ^  twice returned 22$'
  'branch ;; took another path at line 12 ;; ^• 0x[0-9a-f]+ +int y +4 +02 00 00 00 +2$ ;; int x .* not set$'
  'endless ;; ^The run was cut: line 8 was still running after 1 second \(memory-step-seconds\)\.$'
  'long_loop ;; ^The run was cut after 500 stops, the limit \(memory-stop-limit\)\.$ ;; ^500\. after line (9|10): '
  'one_line_loop ;; ^The run was cut after 500 stops, the limit \(memory-stop-limit\)\.$ ;; ^[0-9]+\. after line 14: sum \+= twice\(k\);, the loop'"'"'s statement$ ;; ^[0-9]+\. after line 14: k < 2, the loop'"'"'s test, which gave false$ ;; ^[0-9]+\. after line 15: int k = 0, the start of the loop$ ;; ^[0-9]+\. after line 15: k < 100000, the loop'"'"'s test, which gave true$ ;; ^[0-9]+\. after line 15: sum \+= k;, the loop'"'"'s statement$ ;; ^[0-9]+\. after line 15: k\+\+, the step of the loop$'
  'vla ;; int vla\[.*\] .* not shown: it has no place in memory yet$ ;; int vla\[3\] .* \{5, \?, \?\}; partly set$'
  'many ;; int \*p20 .* -> i$ ;; int \*p1 .* -> i$ ;; ^  the statement wrote i through p20$'
  'big ;; int big\[262144\] +1048576 .* \{1, \?, \?, \?, \?, \?, \?, \?, … 262134 more …, \?, 2\}; partly set$ ;; int zeros\[262144\], static in main +1048576 .* \{0, 0, 0, 0, 0, 0, 0, 0, … 262134 more …, 0, 0\}$'
  'caught ;; an exception left the statement, and the catch block that caught it runs next ;; ^[0-9]+\. after line 19: tries = 3;$'
  'uncaught ;; ^[0-9]+\. the end: the program received SIGABRT during line 11, which ends it$'
  'exits ;; ^[0-9]+\. the end: the program exited with status 3 during line 8$'
  'reads ;; int twice .* 42$ ;; ^  the program printed "number\? "$'
  'args ;; ^  0x[0-9a-f]+ +int argc +4 +01 00 00 00 +1$'
  'leak ;; int, new on line 7 .* 1; leaked$'
  'dangling_frame ;; (-> address_of_local'"'"'s local, whose call has returned: dangling|^  address_of_local returned 0x0)$'
  'reused_frame ;; ^[0-9]+\. in other, after line 13: .* ;; ^  read make'"'"'s n through p, after its call returned: undefined behaviour$'
)

# The fields of a row of shapes, one a line.
fields() {
  local row=$1
  while [[ $row == *' ;; '* ]]; do
    printf '%s\n' "${row%% ;; *}"
    row=${row#* ;; }
  done
  printf '%s\n' "$row"
}

@test "each program's table shows what its shape of memory needs, on g++ and clang++, with no traceback" {
  local row expressions executables=() compiler executable
  # A line that never ends is cut after the step time: 1 second for the
  # programs whose row says so, and for the loop on one line, each part of
  # which is a step. Every other line is given long enough that no load on
  # the machine cuts it.
  for compiler in g++ clang++; do
    for row in "${shapes[@]}"; do
      executable=$built/${row%% ;; *}.$compiler
      [[ $row != *'still running after 1 second'* && $row != 'one_line_loop ;; '* ]] ||
        executable+='|step_seconds=1'
      executables+=("$executable")
    done
  done
  printf '21\n' >"$BATS_TEST_TMPDIR/input"
  # shellcheck disable=SC2034 # run_views reads it by its name
  local settings=(step_seconds=60)
  input=$BATS_TEST_TMPDIR/input run_views settings "${executables[@]}"
  local k=0 failed=0 pattern
  for compiler in g++ clang++; do
    for row in "${shapes[@]}"; do
      mapfile -t expressions < <(fields "$row")
      local result=$BATS_TEST_TMPDIR/view-$k
      if ! grep -qx 'status 0' "$result" || grep -q 'Traceback\|memory view:' "$result"; then
        printf -- '--- %s, %s: the view failed:\n' "${expressions[0]}" "$compiler"
        tail -n 20 "$result"
        failed=1
      fi
      for pattern in "${expressions[@]:1}"; do
        if ! grep -Eq -- "$pattern" "$result"; then
          printf -- '--- %s, %s: no line matches %s\n' "${expressions[0]}" "$compiler" "$pattern"
          failed=1
        fi
      done
      k=$((k + 1))
    done
  done
  if ((failed)); then
    return 1
  fi
  # Every picture small enough to open: the 1 MiB array is drawn in part.
  local largest
  largest=$(find "$BATS_TEST_TMPDIR"/pictures-* -name '*.svg' -size +100k)
  [[ -z $largest ]] || { echo "pictures over 100 KiB: $largest"; return 1; }
}

@test "a program that reads standard input gets what is typed at the terminal, once it has asked" {
  command -v python3 >/dev/null || skip "python3 is not installed"
  # The view in gdb on a terminal of its own: a line is typed only once the
  # program's question has come out, as a person would.
  local printed
  printed=$(python3 - "$POINTERS_SOURCE_DIR/memory/view.py" "$built/reads.g++" "$BATS_TEST_TMPDIR/pictures" <<'EOF'
import os, pty, select, sys, time
view, program, pictures = sys.argv[1:]
pid, terminal = pty.fork()
if pid == 0:
    os.execvp("gdb", ["gdb", "-q", "-batch", "-ex", 'set $memory_dir = "%s"' % pictures,
                      "-x", view, program])
said, typed, started = b"", False, time.time()
while time.time() - started < 60:
    if select.select([terminal], [], [], 0.2)[0]:
        try:
            data = os.read(terminal, 4096)
        except OSError:
            break
        if not data:
            break
        said += data
    if not typed and b'the program printed "number? "' in said:
        os.write(terminal, b"21\n")
        typed = True
os.waitpid(pid, 0)
sys.stdout.write(said.decode(errors="replace"))
EOF
)
  if ! grep -Eq 'int x +4 +15 00 00 00 +21' <<<"$printed" || ! grep -q 'the program printed "42\\n"' <<<"$printed"; then
    printf '%s\n' "$printed"
    return 1
  fi
}

@test "every byte of a string, a literal, a source line, a name and the output is itself or its escape, never raw, on a terminal, in a file, in each picture and the page" {
  [[ -e /usr/bin/python3 ]] || skip "/usr/bin/python3 is not installed (Debian's package python3)"
  # tests/memory_escapes.py writes the program and reads what the view made
  # of it: the table as the terminal or the file got it, every picture as
  # XML, the page as HTML.
  local checker=$BATS_TEST_DIRNAME/memory_escapes.py view=$POINTERS_SOURCE_DIR/memory/view.py
  /usr/bin/python3 "$checker" program "$BATS_TEST_TMPDIR/bytes.cpp"
  # Its loops, a stop for each part of each pass, take more stops than a run
  # is cut after.
  local compiler runs=() pids=() run limit='set $stop_limit = 1000'
  for compiler in g++ clang++; do
    "$compiler" -std=c++17 -O0 -g -w -o "$BATS_TEST_TMPDIR/bytes.$compiler" "$BATS_TEST_TMPDIR/bytes.cpp"
    run=$BATS_TEST_TMPDIR/$compiler-file
    gdb -q -batch -ex "$limit" -ex "set \$memory_dir = \"$run\"" -x "$view" "$BATS_TEST_TMPDIR/bytes.$compiler" \
      >"$run.table" 2>&1 </dev/null &
    runs+=("$run") pids+=($!)
    run=$BATS_TEST_TMPDIR/$compiler-terminal
    /usr/bin/python3 "$checker" on-terminal "$run.table" gdb -q -batch -ex "$limit" -ex "set \$memory_dir = \"$run\"" \
      -x "$view" "$BATS_TEST_TMPDIR/bytes.$compiler" </dev/null &
    runs+=("$run") pids+=($!)
  done
  local k failed=0
  for k in "${!runs[@]}"; do
    run=${runs[k]}
    if ! wait "${pids[k]}"; then
      printf -- '--- %s: the view failed:\n' "${run##*/}"
      tail -n 5 "$run.table"
      failed=1
    elif ! /usr/bin/python3 "$checker" check "$run.table" "$run" >"$run.check"; then
      printf -- '--- %s:\n' "${run##*/}"
      head -n 20 "$run.check"
      failed=1
    fi
  done
  ((failed == 0))
}

@test "the stop limit and the step time can be set" {
  # shellcheck disable=SC2034 # run_views reads it by its name
  local settings=(stop_limit=3 step_seconds=60)
  run_views settings "$built/frames.g++"
  if ! grep -q '^The run was cut after 3 stops, the limit (memory-stop-limit)\.$' "$BATS_TEST_TMPDIR/view-0" ||
    [[ $(grep -Ec '^[0-9]+\. (in [^,]*, )?(before|after) line ' "$BATS_TEST_TMPDIR/view-0") != 3 ]]; then
    cat "$BATS_TEST_TMPDIR/view-0"
    return 1
  fi
  local setting
  for setting in stop_limit=0 step_seconds=none; do
    run_memory_script "$built/frames.g++" "$setting" </dev/null
    if ((status != 1)) || [[ $output != *"memory view: \$${setting%%=*} must be a whole number of 1 or more"* ]]; then
      printf 'with %s: status %s:\n%s\n' "$setting" "$status" "$output"
      return 1
    fi
  done
}

@test "memcheck agrees with every mark of set, not set, freed and leaked, on the README's edits and the programs, with g++ and clang++" {
  command -v valgrind >/dev/null || skip "valgrind is not installed"
  local executables=("$copy/build-debug-g++/pointers" "$copy/build-debug-clang++/pointers") heading k=0
  while IFS= read -r heading; do
    k=$((k + 1))
    # An edit shown with no diff, or one that does not build, as one of them
    # is meant not to, has no run.
    readme_edited_main "$heading" "$BATS_TEST_TMPDIR/edit-$k.cpp" >/dev/null || continue
    build_debug "$BATS_TEST_TMPDIR/edit-$k.cpp" "$BATS_TEST_TMPDIR/edit-$k.d/pointers" g++ \
      2>/dev/null || continue
    executables+=("$BATS_TEST_TMPDIR/edit-$k.d/pointers")
  done < <(readme_edit_headings)
  ((k > 0)) || { echo "the README has no edits to try"; return 1; }
  local program compiler
  for compiler in g++ clang++; do
    for program in frames heap arrays structs statics library misc branch leak vla caught args dangling_frame \
      used_again; do
      executables+=("$built/$program.$compiler")
    done
  done
  # Thirty runs at once, most under valgrind, take longer a step than one.
  # shellcheck disable=SC2034 # run_views reads it by its name
  local settings=(memcheck=1 step_seconds=60)
  run_views settings "${executables[@]}"
  local failed=0
  for k in "${!executables[@]}"; do
    if ! grep -q '^memcheck agrees with every mark at all ' "$BATS_TEST_TMPDIR/view-$k"; then
      printf -- '--- on %s:\n' "${executables[k]}"
      cat "$BATS_TEST_TMPDIR/view-$k"
      failed=1
    fi
  done
  ((failed == 0))
}

@test "a build without debugging information, or an optimised one, is refused in one line that says to use the debug build" {
  local builds=('g++ -O0' 'g++ -O2' 'g++ -O2 -g' 'g++ -O1 -g' 'g++ -Og -g' 'clang++ -O2 -g' 'clang++ -O1 -g')
  local k
  for k in "${!builds[@]}"; do
    # shellcheck disable=SC2086 # the compiler and its options
    ${builds[k]} -std=c++17 -o "$BATS_TEST_TMPDIR/pointers-$k" "$copy/main.cpp" "$copy/close_stdout.cpp" &
  done
  wait
  for k in "${!builds[@]}"; do
    local build=${builds[k]}
    run_memory_script "$BATS_TEST_TMPDIR/pointers-$k" </dev/null
    if ((status != 1)) || [[ $(wc -l <<<"$output") != 1 || $output != "memory view: "*"use the debug build: "* ]]; then
      printf 'built with %s: status %s:\n%s\n' "$build" "$status" "$output"
      return 1
    fi
  done
}

@test "a main.cpp changed since the build is refused until it is built again" {
  local executable=$copy/build-debug-g++/pointers
  touch -d '+1 minute' "$copy/main.cpp"
  run_memory_script "$executable" </dev/null
  touch -r "$executable" "$copy/main.cpp"
  if ((status != 1)) || [[ $output != "memory view: main.cpp has changed since "*" was built: build it again" ]]; then
    printf 'status %s:\n%s\n' "$status" "$output"
    return 1
  fi
}

@test "a failure of the view's own is one line and status 1, not a traceback" {
  # A picture to compare the run with that is not text.
  printf '\377\n' >"$BATS_TEST_TMPDIR/picture.svg"
  run_memory_script "$built/frames.g++" compare="$BATS_TEST_TMPDIR/picture.svg" </dev/null
  if ((status != 1)) || [[ $(grep -c . <<<"$output") != 1 || $output != "memory view: failed: "* ]] ||
    [[ $output == *Traceback* ]]; then
    printf 'status %s:\n%s\n' "$status" "$output"
    return 1
  fi
}
