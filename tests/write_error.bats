#!/usr/bin/env bats
# SPDX-FileCopyrightText: 2026 The pointers authors
# SPDX-License-Identifier: CC0-1.0

# What the program does when standard output, standard error or both cannot be
# written, and when a standard descriptor is closed as it starts.

load test_helper

# Fails unless each of the ways below that standard output can fail is
# reported, after what the program writes to standard error itself, the
# printf format $1 if given. In each command line $buffering, unset or a
# stdbuf command, sets how standard output is buffered. With
# $without_reason=1, each is reported with no reason, as where errno no
# longer says what failed. Standard output closed as the program starts is
# one of the ways, with /dev/null to open in its place and with none, as in
# a root directory without /dev. It and the function below stop at the first
# failure themselves: check_edit tests what they return, and there bats does
# not end them at a failed command.
assert_failed_writes_reported() {
  local cases=(
    '$buffering "$POINTERS" >&-|Bad file descriptor'
    '"${traced[@]}" -o /dev/null -P /dev/null -e inject=open,openat:error=ENOENT -- $buffering "$POINTERS" >&-|Bad file descriptor'
    '$buffering "$POINTERS" >/dev/full|No space left on device'
    '"$ON_TERMINAL" --hung-up $buffering "$POINTERS"|Input/output error'
  )
  local case context reason
  for case in "${cases[@]}"; do
    context=${case%|*} reason=${case##*|}
    [[ ${without_reason:-0} == 0 ]] || reason=
    run_capturing "$context"
    assert_write_error "$context, buffering=${buffering-}" "$reason" "${1-}" || return 1
  done
}

# Fails unless the program reports a failed write whichever one of its writes
# to standard output fails, on a pipe and on a terminal, after what it writes
# to standard error itself, the printf format $1 if given, with $buffering as
# above.
assert_each_write_can_fail() {
  local trace=$BATS_TEST_TMPDIR/writes program context calls call
  for context in '$buffering "${program[@]}"' '"$ON_TERMINAL" $buffering "${program[@]}"'; do
    program=("${traced[@]}" -o "$trace" -e trace=write -- "$POINTERS")
    eval "$context" >/dev/null 2>&1
    # Each write's position among all the program's write calls: a sanitizer
    # runtime makes writes of its own.
    calls=$(awk '/^write\(/ { call++ } /^write\(1,/ { print call }' "$trace")
    [[ -n $calls ]] || { echo "no write to standard output: $context"; return 1; }
    for call in $calls; do
      # shellcheck disable=SC2034 # run by the command line $context
      program=("${traced[@]}" -o /dev/null -e "inject=write:error=EIO:when=$call" -- "$POINTERS")
      run_capturing "$context"
      assert_write_error "$context, buffering=${buffering-}, write call $call failing" "Input/output error" "${1-}" ||
        return 1
    done
  done
}

# Fails unless the program, with standard error full, closed, or failing at
# any one of its writes there, still writes the lines of the printf format
# $1 to standard output, in any order, and on standard error no more than
# the start of what it writes there on a normal run, the printf format $2:
# no message. It must exit 1 if it writes to standard error at all, and 0 if
# it does not.
assert_stderr_failures_reported() {
  local trace=$BATS_TEST_TMPDIR/writes own=$BATS_TEST_TMPDIR/own_stderr expected_status=0
  local context contexts calls call
  [[ -z $2 ]] || expected_status=1
  # shellcheck disable=SC2059 # the caller gives the format
  printf "$2" >"$own"
  contexts=('"$POINTERS" 2>/dev/full' '"$POINTERS" 2>&-')
  "${traced[@]}" -o "$trace" -e trace=write -- "$POINTERS" >/dev/null 2>&1
  calls=$(awk '/^write\(/ { call++ } /^write\(2,/ { print call }' "$trace")
  for call in $calls; do
    contexts+=("\"\${traced[@]}\" -o /dev/null -e inject=write:error=EIO:when=$call -- \"\$POINTERS\"")
  done
  for context in "${contexts[@]}"; do
    run_capturing "$context"
    # shellcheck disable=SC2059,SC2154 # the caller gives the format; run_capturing sets out and err
    if ((status != expected_status)) || ! cmp -s <(head -c "$(wc -c <"$err")" "$own") "$err" ||
      [[ $(sort "$out") != "$(printf "$1" | sort)" ]]; then
      show_run "$context"
      return 1
    fi
  done
}

# Fails unless no file the program opens by a name relative to its working
# directory is given descriptor 0, 1 or 2, whichever of them is closed as it
# starts. The loader and a sanitizer runtime open files of their own on them
# before any code of the program's runs, by absolute names, and close them.
assert_standard_descriptors_held() {
  local trace=$BATS_TEST_TMPDIR/opens closed context
  for closed in '<&-' '>&-' '2>&-' '<&- >&- 2>&-'; do
    context='"${traced[@]}" -o "$trace" -e trace=open,openat,creat -- "$POINTERS" '$closed
    run_capturing "$context"
    if grep -E '^(open|openat|creat)\((AT_FDCWD, )?"[^/"][^"]*",.*\) += [012]$' "$trace"; then
      show_run "$context"
      return 1
    fi
  done
}

# Checks one reader's edit of the table below, "ORDER|WHAT|SCRIPT|WRITTEN|TO
# STDERR": the copy, its files linked in the order ORDER, with main.cpp
# changed by the sed script SCRIPT, writes the lines of the printf format
# WRITTEN to a file and those of TO STDERR to standard error and exits 0; it
# reports each way that standard output or standard error can fail; no file
# it opens takes a standard descriptor closed at start; and the files it
# opens in a working directory of its own are left empty by all those runs.
check_edit() {
  local order what script written to_stderr
  IFS='|' read -r order what script written to_stderr <<<"$1"
  what="$what, linked $order"
  link_copy_in_order "$order" || return 1
  local here=$BATS_TEST_TMPDIR/working_directory
  rm -rf "$here" && mkdir "$here" && cd "$here" || return 1
  edit_and_build main.cpp "$script" || { echo "with $what"; return 1; }
  # The lines, in whichever order the C++ library writes them: libc++
  # keeps cout on the C stream even when told not to.
  local POINTERS=$copy/build/pointers
  run_capturing '"$POINTERS" >"$out"'
  # shellcheck disable=SC2059,SC2154 # the row gives the formats; run_capturing sets out and err
  if ((status != 0)) || ! cmp -s <(printf "$to_stderr") "$err" ||
    [[ $(sort "$out") != "$(printf "$written" | sort)" ]]; then
    show_run "$what"
    return 1
  fi
  assert_stderr_failures_reported "$written" "$to_stderr" || { echo "with $what"; return 1; }
  assert_failed_writes_reported "$to_stderr" || { echo "with $what"; return 1; }
  assert_each_write_can_fail "$to_stderr" || { echo "with $what"; return 1; }
  assert_standard_descriptors_held || { echo "with $what"; return 1; }
  # A file the edit opens for appending holds what every run put in it.
  local file
  for file in "$here"/*; do
    [[ ! -s $file ]] || { printf '%s, with %s, was given:\n' "${file##*/}" "$what"; od -An -c "$file"; return 1; }
  done
}

@test "reports a failed write on standard error and exits 1" {
  assert_failed_writes_reported
}

@test "reports a write that fails on any one of the three lines, on a pipe or a terminal" {
  assert_each_write_can_fail
}

@test "reports a failed write when standard output is line-buffered or unbuffered" {
  needs_stdbuf
  local buffering
  for buffering in "stdbuf -oL" "stdbuf -o0"; do
    assert_failed_writes_reported
    assert_each_write_can_fail
  done
}

@test "reports an error the file system gives only when standard output is closed, whether or not a descriptor is left to close a duplicate of it" {
  # The failure is injected into the close of the output file alone; every
  # write reaches it. With no descriptor left, the duplicate cannot be made.
  local file injections
  file=$(realpath "$BATS_TEST_TMPDIR")/output
  for injections in '-e inject=close:error=EIO' '-e inject=dup:error=EMFILE -e inject=close:error=EIO'; do
    local context='"${traced[@]}" -o /dev/null -P "$file" -e trace=close,dup '$injections' -- "$POINTERS" >"$file"'
    run_capturing "$context"
    assert_write_error "$context" "Input/output error"
    # shellcheck disable=SC2154 # set by test_helper
    cmp <(printf %s "$expected_output") "$file"
  done
}

@test "exits 1 when neither standard output nor standard error can be written" {
  local context
  for context in '"$POINTERS" >&- 2>&-' '"$ON_TERMINAL" --hung-up --stderr "$POINTERS"'; do
    run_capturing "$context"
    ((status == 1)) || { show_run "$context"; return 1; }
  done
}

# Runs the command $2... with SIGPIPE set to $1, DEFAULT or IGNORE, whatever
# the caller had, and its standard output on a pipe whose read end was closed
# before it started. The block form of exec runs the command as the words it
# is given; given one word, the plain form would split it at its spaces.
with_reader_gone() {
  perl -e 'pipe(my $r, my $w) or die; close $r; open(STDOUT, ">&", $w) or die;
           $SIG{PIPE} = shift; exec { $ARGV[0] } @ARGV or die' "$@"
}

@test "is ended by SIGPIPE when the reader of its pipe has gone" {
  run_capturing 'with_reader_gone DEFAULT "$POINTERS"'
  ((status == 128 + 13)) || { show_run 'with_reader_gone DEFAULT "$POINTERS"'; return 1; }
}

@test "reports a broken pipe when the reader has gone and SIGPIPE is ignored" {
  # As it is for a child of a runtime or shell that ignores SIGPIPE: the
  # write then fails with EPIPE instead of ending the program.
  run_capturing 'with_reader_gone IGNORE "$POINTERS"'
  assert_write_error 'with_reader_gone IGNORE "$POINTERS"' "Broken pipe"
}

# Runs the command $@ with its standard output on a pipe, and exits with its
# status.
through_pipe() {
  "$@" | cat
  return "${PIPESTATUS[0]}"
}

# Runs the command line $1 as run_capturing does, but with its standard error
# on a pipe.
run_capturing_stderr_on_pipe() {
  out=$BATS_TEST_TMPDIR/stdout
  err=$BATS_TEST_TMPDIR/stderr
  eval "$1" 2>&1 >"$out" | cat >"$err"
  status=${PIPESTATUS[0]}
}

# Runs the command $3... with a limit of $1 bytes on the size of a file it
# writes, and SIGXFSZ set to $2, DEFAULT or IGNORE, whatever the caller had.
with_file_size_limit() {
  perl -e '$SIG{XFSZ} = shift; exec { $ARGV[0] } @ARGV or die' "$2" prlimit --fsize="$1" -- "${@:3}"
}

@test "reports a file too large when a file-size limit stops its output and SIGXFSZ is ignored, and is ended by SIGXFSZ when it is not" {
  # The limit holds for the file its output goes to, but not for the pipe
  # that takes standard error here.
  local limit written
  for limit in 0 5 11 12; do
    run_capturing_stderr_on_pipe 'with_file_size_limit "$limit" IGNORE "$POINTERS"'
    # shellcheck disable=SC2154 # set by test_helper
    written=${expected_output:0:limit}
    if ((limit < ${#expected_output})); then
      assert_write_error "a limit of $limit bytes" "File too large"
      cmp -s <(printf %s "$written") "$out" || { show_run "a limit of $limit bytes"; return 1; }
    else
      assert_normal_run "a limit of $limit bytes, as long as the output"
    fi
  done
  run_capturing 'with_file_size_limit 5 DEFAULT "$POINTERS" 2>/dev/null'
  ((status == 128 + $(kill -l XFSZ))) || { show_run "a limit of 5 bytes, SIGXFSZ not ignored"; return 1; }
}

@test "writes nothing more after a failed write, but with libc++ on a line-buffered output, which goes on with the lines after it" {
  # In each context: how standard output is buffered, and the command line,
  # in which "${program[@]}" is the program traced by strace.
  local contexts=('full|through_pipe "${program[@]}"' 'line|"$ON_TERMINAL" "${program[@]}"')
  if [[ $POINTERS_STATIC != 1 ]]; then
    contexts+=('line|through_pipe stdbuf -oL "${program[@]}"' 'none|through_pipe stdbuf -o0 "${program[@]}"')
  fi
  local trace=$BATS_TEST_TMPDIR/writes entry buffering context payloads call expected k program
  for entry in "${contexts[@]}"; do
    buffering=${entry%%|*} context=${entry#*|}
    program=("${traced[@]}" -o "$trace" -xx -s 100 -e trace=write -- "$POINTERS")
    eval "$context" >/dev/null
    # Each write to standard output: its position among all the program's
    # write calls, and what it wrote.
    mapfile -t payloads < <(awk '/^write\(/ { call++ } /^write\(1,/ { print call }' "$trace")
    mapfile -t written < <(sed -n 's/^write(1, "\(.*\)", [0-9]*) *= .*/\1/p' "$trace")
    for ((k = 0; k < ${#payloads[@]}; k++)); do
      call=${payloads[k]}
      program=("${traced[@]}" -o /dev/null -e "inject=write:error=EIO:when=$call" -- "$POINTERS")
      # What was written before the failed write, and with libc++ on a
      # line-buffered output what was written after it.
      expected=$(printf '%b' "${written[@]:0:k}" && printf x)
      if [[ $POINTERS_CXX_LIBRARY == libc++ && $buffering == line ]]; then
        expected=${expected%x}$(printf '%b' "${written[@]:k+1}" && printf x)
      fi
      expected=${expected%x}
      [[ $context != *ON_TERMINAL* ]] || expected=${expected//$'\n'/$'\r\n'}
      run_capturing "$context"
      if ((status != 1)) || ! cmp -s <(printf %s "$expected") "$out"; then
        printf 'expected, with write call %s failing:\n' "$call"
        printf %s "$expected" | od -An -c
        show_run "$context, $buffering buffering"
        return 1
      fi
    done
  done
}

@test "reports a full disk as the README shows" {
  local shown=$BATS_TEST_TMPDIR/shown printed=$BATS_TEST_TMPDIR/printed
  readme_transcript './build/pointers >/dev/full' >"$shown"
  run_transcript ./build/pointers '"$POINTERS"' <"$shown" >"$printed"
  assert_transcript "$shown" "$printed"
}

# Configures a copy of the checkout, in $copy, as this build is configured,
# so that it can be edited and built again.
configure_copy() {
  copy=$BATS_TEST_TMPDIR/copy
  copy_checkout "$copy"
  "$CMAKE_COMMAND" -C "$POINTERS_BINARY_DIR/settings.cmake" -S "$copy" -B "$copy/build" \
    -DBUILD_TESTING=OFF >"$BATS_TEST_TMPDIR/configure.log" 2>&1 ||
    { cat "$BATS_TEST_TMPDIR/configure.log"; return 1; }
}

# Edits the file $1 of the copy, as it is in the checkout, with the sed
# script $2, and builds the copy.
edit_and_build() {
  sed -e "$2" "$POINTERS_SOURCE_DIR/$1" >"$copy/$1"
  "$CMAKE_COMMAND" --build "$copy/build" >"$BATS_TEST_TMPDIR/build.log" 2>&1 ||
    { cat "$BATS_TEST_TMPDIR/build.log"; return 1; }
}

# Links the copy's files in the order $1, "main.cpp close_stdout.cpp" or the
# other way round, unless it links them so already.
link_copy_in_order() {
  local line="add_executable(pointers $1)"
  grep -qx "$line" "$copy/CMakeLists.txt" && return
  sed "s/^add_executable(pointers main.cpp close_stdout.cpp)$/$line/" \
    "$POINTERS_SOURCE_DIR/CMakeLists.txt" >"$copy/CMakeLists.txt"
  grep -qx "$line" "$copy/CMakeLists.txt" ||
    { echo "CMakeLists.txt names the files in another line: cannot link $1"; return 1; }
}

# Runs the function $1 once for each of the arguments $2..., in workers side
# by side, each with a copy of the checkout of its own, configured as this
# build is, and a BATS_TEST_TMPDIR of its own; a worker takes its arguments
# one after the other, in their order, and stops at its first failure. Fails,
# showing what each failing worker printed, if any failed.
in_workers() {
  local items=("${@:2}") workers worker count failed=0 pids=()
  workers=$(nproc)
  ((workers <= 8)) || workers=8
  ((workers <= ${#items[@]})) || workers=${#items[@]}
  count=$(((${#items[@]} + workers - 1) / workers))
  for ((worker = 0; worker < workers; worker++)); do
    run_worker "$BATS_TEST_TMPDIR/worker-$worker" "$1" "${items[@]:worker*count:count}" \
      >"$BATS_TEST_TMPDIR/worker-$worker.log" 2>&1 &
    pids+=($!)
  done
  for ((worker = 0; worker < workers; worker++)); do
    if ! wait "${pids[worker]}"; then
      cat "$BATS_TEST_TMPDIR/worker-$worker.log"
      failed=1
    fi
  done
  return "$failed"
}

# One worker of in_workers, with the directory $1 as its BATS_TEST_TMPDIR:
# runs the function $2 on each of $3... in turn.
run_worker() {
  local BATS_TEST_TMPDIR=$1 item
  mkdir -p "$BATS_TEST_TMPDIR"
  configure_copy || return 1
  for item in "${@:3}"; do
    "$2" "$item" || return 1
  done
}

@test "builds its edited copies of the program as the build under test is built" {
  configure_copy
  edit_and_build main.cpp ''
  local under_test copy_built
  under_test=$(built_as "$POINTERS")
  copy_built=$(built_as "$copy/build/pointers")
  if [[ $copy_built != "$under_test" ]]; then
    printf 'the build under test:\n%s\nthe copy:\n%s\n' "$under_test" "$copy_built"
    return 1
  fi
}

@test "reports a failed write, and loses no line, however main.cpp ends its lines or the program, whatever runs at exit, whatever streams it writes to and files it opens, and whichever source file starts first" {
  # Each row: what is changed, the sed script that changes main.cpp, and the
  # lines the program then writes to a file and to standard error, as printf
  # formats.
  local rows=(
    "main.cpp as it is||10\\n9.999\\n10\\n|"
    "'\\n' for endl|s/<< endl;/<< '\\\\n';/|10\\n9.999\\n10\\n|"
    "'\\n' for endl, and cout not synchronised with the C stream|s/<< endl;/<< '\\\\n';/; s/using namespace std;/&\\n  ios::sync_with_stdio(false);/|10\\n9.999\\n10\\n|"
    "printf for the second line, and cout not synchronised with the C stream|s/#include <iostream>/&\\n#include <cstdio>/; s/using namespace std;/&\\n  ios::sync_with_stdio(false);/; s/cout << \\*ptr2 << endl;/printf(\"%g\\\\n\", *ptr2);/|10\\n10\\n9.999\\n|"
    "wcout for cout, and the streams not synchronised with the C streams|s/using namespace std;/&\\n  ios::sync_with_stdio(false);/; s/^  cout << /  wcout << /|10\\n9.999\\n10\\n|"
    "a line written to wcout after cout's and ended by '\\n', the streams not synchronised with the C streams, and quick_exit for return|s/#include <iostream>/#include <cstdlib>\\n&/; s/using namespace std;/&\\n  ios::sync_with_stdio(false);/; s/return 0;/wcout << L\"wide\" << L'\\\\n';\\n  quick_exit(0);/|10\\n9.999\\n10\\nwide\\n|"
    "return 0 moved up above the last line|/cout << \\*ptr3/i\\  return 0;|10\\n9.999\\n|"
    "'\\n' for endl, standard output held until exit even on a terminal, and cout throwing when it fails|s/#include <iostream>/#include <cstdio>\\n&/; s/<< endl;/<< '\\\\n';/; s/using namespace std;/&\\n  setvbuf(stdout, nullptr, _IOFBF, BUFSIZ);\\n  cout.exceptions(ios::badbit);/|10\\n9.999\\n10\\n|"
    "quick_exit for return, and '\\n' for endl|s/#include <iostream>/#include <cstdlib>\\n&/; s/return 0;/quick_exit(0);/; s/<< endl;/<< '\\\\n';/|10\\n9.999\\n10\\n|"
    "quick_exit for return, '\\n' for endl, and cout not synchronised with the C stream|s/#include <iostream>/#include <cstdlib>\\n&/; s/using namespace std;/&\\n  ios::sync_with_stdio(false);/; s/return 0;/quick_exit(0);/; s/<< endl;/<< '\\\\n';/|10\\n9.999\\n10\\n|"
    "a global object whose destructor writes a line|s/^int main() {/struct Goodbye {\\n  ~Goodbye() { std::cout << \"goodbye\" << std::endl; }\\n} goodbye;\\n\\n&/|10\\n9.999\\n10\\ngoodbye\\n|"
    "a static local of main whose destructor writes a line|s/^int main() {/struct Goodbye {\\n  ~Goodbye() { std::cout << \"goodbye\" << std::endl; }\\n};\\n\\n&/; s/using namespace std;/&\\n  static Goodbye goodbye;/|10\\n9.999\\n10\\ngoodbye\\n|"
    "a function given to atexit in main that writes a line|s/#include <iostream>/#include <cstdlib>\\n&/; s/^int main() {/void goodbye() { std::cout << \"goodbye\" << std::endl; }\\n\\n&/; s/using namespace std;/&\\n  atexit(goodbye);/|10\\n9.999\\n10\\ngoodbye\\n|"
    "a file opened for appending by a global object as the program starts, and another in main before the lines|s/#include <iostream>/#include <fstream>\\n&/; s/^int main() {/std::ofstream journal(\"journal\", std::ios::app);\\n\\n&/; s/using namespace std;/&\\n  ofstream notes(\"notes\", ios::app);/|10\\n9.999\\n10\\n|"
    "a function marked [[gnu::destructor]] that opens a file and then writes a line|s/#include <iostream>/#include <cstdio>\\n&/; s/^int main() {/[[gnu::destructor]] void goodbye() {\\n  std::FILE *scratch = std::tmpfile();\\n  std::cout << \"goodbye\" << std::endl;\\n  if (scratch)\\n    std::fclose(scratch);\\n}\\n\\n&/|10\\n9.999\\n10\\ngoodbye\\n|"
    "a line written to cerr|s/return 0;/cerr << \"done\" << endl;\\n  &/|10\\n9.999\\n10\\n|done\\n"
    "a line written to cerr, and the streams not synchronised with the C streams|s/using namespace std;/&\\n  ios::sync_with_stdio(false);/; s/return 0;/cerr << \"done\" << endl;\\n  &/|10\\n9.999\\n10\\n|done\\n"
    "a line written to clog, and the streams not synchronised with the C streams|s/using namespace std;/&\\n  ios::sync_with_stdio(false);/; s/return 0;/clog << \"done\" << endl;\\n  &/|10\\n9.999\\n10\\n|done\\n"
    "a line written to clog and ended by '\\n', the streams not synchronised with the C streams, and quick_exit for return|s/#include <iostream>/#include <cstdlib>\\n&/; s/using namespace std;/&\\n  ios::sync_with_stdio(false);/; s/return 0;/clog << \"done\" << '\\\\n';\\n  quick_exit(0);/|10\\n9.999\\n10\\n|done\\n"
    "a line written to wclog and ended by '\\n', the streams not synchronised with the C streams, and quick_exit for return|s/#include <iostream>/#include <cstdlib>\\n&/; s/using namespace std;/&\\n  ios::sync_with_stdio(false);/; s/return 0;/wclog << L\"done\" << L'\\\\n';\\n  quick_exit(0);/|10\\n9.999\\n10\\n|done\\n"
    "a line written to wcerr|s/return 0;/wcerr << L\"done\" << endl;\\n  &/|10\\n9.999\\n10\\n|done\\n"
    "a line written to wcerr, and the streams not synchronised with the C streams|s/using namespace std;/&\\n  ios::sync_with_stdio(false);/; s/return 0;/wcerr << L\"done\" << endl;\\n  &/|10\\n9.999\\n10\\n|done\\n"
    "a line written to wclog, and the streams not synchronised with the C streams|s/using namespace std;/&\\n  ios::sync_with_stdio(false);/; s/return 0;/wclog << L\"done\" << endl;\\n  &/|10\\n9.999\\n10\\n|done\\n"
    "a line written to stderr by fprintf|s/#include <iostream>/#include <cstdio>\\n&/; s/return 0;/fprintf(stderr, \"done\\\\n\");\\n  &/|10\\n9.999\\n10\\n|done\\n"
    "a line written to stderr by fprintf, standard error held until exit|s/#include <iostream>/#include <cstdio>\\n&/; s/using namespace std;/&\\n  setvbuf(stderr, nullptr, _IOFBF, BUFSIZ);/; s/return 0;/fprintf(stderr, \"done\\\\n\");\\n  &/|10\\n9.999\\n10\\n|done\\n"
    "a line written to stderr by fprintf, standard error held until exit, the streams not synchronised with the C streams, and quick_exit for return|s/#include <iostream>/#include <cstdio>\\n#include <cstdlib>\\n&/; s/using namespace std;/&\\n  ios::sync_with_stdio(false);\\n  setvbuf(stderr, nullptr, _IOFBF, BUFSIZ);/; s/return 0;/fprintf(stderr, \"done\\\\n\");\\n  quick_exit(0);/|10\\n9.999\\n10\\n|done\\n"
  )
  local order row units=()
  for order in "main.cpp close_stdout.cpp" "close_stdout.cpp main.cpp"; do
    for row in "${rows[@]}"; do
      units+=("$order|$row")
    done
  done
  in_workers check_edit "${units[@]}"
}

@test "leaves standard output open to a thread still writing as the program exits, on a file, a pipe or a terminal" {
  # A thread that writes lines for as long as the program runs, started as
  # main returns. Every close is slowed, so that the thread goes on writing
  # while the check closes standard output, and its writes must go on
  # succeeding. What follows the three lines is the thread's lines, whole or
  # torn: the C library's last flush at exit takes no stream's lock, so with
  # or without the check a line being written then may lose some of its
  # bytes, and the program may end in the middle of one, of which a terminal
  # then takes only the start.
  configure_copy
  edit_and_build main.cpp 's/#include <iostream>/&\n#include <thread>/; s/^  return 0;/  thread([] {\n    for (;;)\n      cout << "late" << endl;\n  }).detach();\n&/'
  # Each thread's calls go to a file of their own, trace.PID, whole.
  local trace=$BATS_TEST_TMPDIR/trace
  # shellcheck disable=SC2034 # run by the command lines below
  local program=("${traced[@]}" -ff -o "$trace" -e 'trace=write,close' -e inject=close:delay_exit=100000 --
    "$copy/build/pointers")
  local contexts=(
    '"${program[@]}"'
    'through_pipe "${program[@]}"'
    '"$ON_TERMINAL" "${program[@]}"'
  )
  local context written end=$'\n' pieces=$'l(a(t(e)?)?)?|\n'
  for context in "${contexts[@]}"; do
    [[ $context != *ON_TERMINAL* ]] || end=$'\r\n' pieces=$'l(a(t(e)?)?)?|\r|\r\n'
    rm -f "$trace".*
    run_capturing "$context"
    written=$(cat "$out" && printf x)
    written=${written%x}
    if ((status != 0)) || [[ -s $err ]] || grep '^write(1, .*= -1 ' "$trace".* ||
      ! grep -q '^write(1, "late\\n", 5) *= 5$' "$trace".* ||
      ! [[ $written =~ ^10${end}9\.999${end}10${end}($pieces)*$ ]]; then
      show_run "$context, with a thread writing lines as the program exits" | sed -n '1,2p; /^stderr:/,$p'
      printf 'the end of what it wrote:\n'
      tail -c 24 "$out" | od -An -c
      return 1
    fi
  done
}

@test "reports a failure met by another thread with no reason, since errno is each thread's own" {
  configure_copy
  # The three lines, written by a second thread that main waits for.
  edit_and_build main.cpp 's/#include <iostream>/&\n#include <thread>/; s/^  cout << \*ptr1 << endl;/  thread([=] {\n&/; s/^  cout << \*ptr3 << endl;/&\n  }).join();/'
  local POINTERS=$copy/build/pointers
  without_reason=1 assert_failed_writes_reported
  run_capturing '"$POINTERS"'
  assert_normal_run '"$POINTERS", the lines written by a second thread'
}

@test "leaves standard error open for the sanitizers, which report after the check, whether or not standard output failed" {
  [[ $POINTERS_SANITIZE == 1 ]] || not_for_this_build "only the sanitizer build reports at exit"
  configure_copy
  edit_and_build main.cpp 's/return 0;/new int(1);\n  &/'
  local context
  for context in '"$copy/build/pointers"' '"$copy/build/pointers" >/dev/full'; do
    run_capturing "$context"
    if ((status != 1)) || ! grep -q 'ERROR: LeakSanitizer: detected memory leaks' "$err"; then
      show_run "$context, with a leak in main"
      return 1
    fi
  done
}

@test "reports a failure from before the check with errno as the check finds it, and no reason when that is 0" {
  # Every line fails in main, each flushed by endl; main clears errno after.
  configure_copy
  edit_and_build main.cpp 's/#include <iostream>/#include <cerrno>\n&/; s/return 0;/errno = 0;\n  &/'
  local POINTERS=$copy/build/pointers
  without_reason=1 assert_failed_writes_reported
}

@test "exits 0 having written nothing when main returns before its output, whatever standard output is" {
  configure_copy
  edit_and_build main.cpp '/cout << \*ptr1/i\  return 0;'
  local context POINTERS=$copy/build/pointers
  for context in '"$POINTERS"' '"$POINTERS" >&-' '"$POINTERS" >/dev/full' '"$ON_TERMINAL" --hung-up "$POINTERS"'; do
    run_capturing "$context"
    assert_normal_run "$context" ""
  done
}

@test "reads a standard input closed as it starts as a failed read, not as an empty one" {
  configure_copy
  # main first reads a line, and says whether the read failed or found the
  # input empty.
  edit_and_build main.cpp 's/#include <iostream>/#include <cstdio>\n#include <string>\n&/; s/using namespace std;/&\n  string line;\n  if (!getline(cin, line))\n    cout << (ferror(stdin) ? "failed" : "empty") << endl;/'
  # Standard input closed, with /dev/null to open in its place and with none,
  # and standard input on /dev/null.
  local POINTERS=$copy/build/pointers case context
  local cases=(
    '"$POINTERS" <&-|failed'
    '"${traced[@]}" -o /dev/null -P /dev/null -e inject=open,openat:error=ENOENT -- "$POINTERS" <&-|failed'
    '"$POINTERS" </dev/null|empty'
  )
  for case in "${cases[@]}"; do
    context=${case%|*}
    run_capturing "$context"
    assert_normal_run "$context" "${case#*|}"$'\n'"$expected_output"
  done
}
