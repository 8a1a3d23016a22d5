#!/usr/bin/env bats
# SPDX-FileCopyrightText: 2026 The pointers authors
# SPDX-License-Identifier: CC0-1.0

# The files the memory view writes, run in gdb on debug builds of programs
# of memory/tests/programs/ and of one that ends before main: it writes only
# its own, follows no link, replaces the last run's files only with a whole
# run, draws one run at a time into a directory, and says in one line why it
# cannot. A full file system and a read-only one are tmpfs mounts in a mount
# namespace of the case's own, which an ordinary user makes in a user
# namespace.

load test_helper

programs=$POINTERS_SOURCE_DIR/memory/tests/programs

setup_file() {
  local built=$BATS_FILE_TMPDIR/built program
  mkdir "$built"
  # As tests/memory.bats builds them: bound at start-up, so that stepping
  # over a call into a shared library is one step.
  for program in frames reads long_loop; do
    g++ -std=c++17 -O0 -g -w -Wl,-z,now -o "$built/$program" "$programs/$program.cpp" &
  done
  # A global's constructor ends the program before main.
  printf '%s\n' '#include <cstdlib>' 'struct Quits { Quits() { std::exit(3); } } quits;' \
    'int main() { return 0; }' >"$built/before_main.cpp"
  g++ -std=c++17 -O0 -g -w -Wl,-z,now -o "$built/before_main" "$built/before_main.cpp" &
  wait
}

setup() {
  command -v gdb >/dev/null || skip "gdb is not installed"
  built=$BATS_FILE_TMPDIR/built
  # What a case may change: the directory the view draws into, and a file
  # beside it that only its owner may read, which a link may lead to.
  area=$BATS_TEST_TMPDIR/area
  memory=$area/memory
  secret=$area/secret
  mkdir "$area"
  printf "not the view's\n" >"$secret"
  chmod 600 "$secret"
}

teardown() {
  # A view still waiting for its standard input ends once it is closed.
  [[ -z ${feed:-} ]] || exec {feed}>&-
  [[ -z ${view_pid:-} ]] || wait "$view_pid" || true
  # A directory a case made unwritable, which bats could not then remove.
  [[ ! -d ${memory:-} ]] || chmod u+w "$memory"
}

# Prints what is under the directory $1: each entry's path, type, mode and
# link target, and each file's checksum.
contents() {
  (cd "$1" && find . -mindepth 1 -printf '%p %y %m %l\n' | LC_ALL=C sort &&
    find . -type f -exec sha256sum {} + | LC_ALL=C sort)
}

# Draws frames into $memory, the last run's files a case starts from, and
# puts a file of the reader's own and a picture of theirs beside them.
last_run() {
  run_memory_script "$built/frames" memory_dir="$memory" </dev/null
  ((status == 0)) || { printf 'the last run failed:\n%s\n' "$output"; return 1; }
  printf 'mine\n' >"$memory/notes.txt"
  printf '<svg xmlns="http://www.w3.org/2000/svg"/>\n' >"$memory/mine.svg"
}

# Fails unless the view's output is the one line "memory view: $1", and its
# status 1.
assert_refused() {
  if ((status != 1)) || [[ $output != "memory view: $1" ]]; then
    printf 'status %s, and not the one line "memory view: %s":\n%s\n' "$status" "$1" "$output"
    return 1
  fi
}

# Starts the view on reads, drawing into $memory with its standard input
# from a FIFO held open on descriptor $feed, and returns once the program
# waits to read it: the run is then half drawn.
start_reading_view() {
  rm -f "$BATS_TEST_TMPDIR/input"
  mkfifo "$BATS_TEST_TMPDIR/input"
  gdb -q -batch -ex "set \$memory_dir = \"$memory\"" -x "$POINTERS_SOURCE_DIR/memory/view.py" \
    "$built/reads" <"$BATS_TEST_TMPDIR/input" >"$BATS_TEST_TMPDIR/view" 2>&1 3>&- &
  view_pid=$!
  exec {feed}>"$BATS_TEST_TMPDIR/input"
  local tenths=0
  until grep -q 'the program printed "number? "' "$BATS_TEST_TMPDIR/view"; do
    if ! kill -0 "$view_pid" 2>/dev/null || ((++tenths > 600)); then
      echo "the view never came to the program's read:"
      cat "$BATS_TEST_TMPDIR/view"
      return 1
    fi
    sleep 0.1
  done
}

# Types the number the program waits for, and sets status and output to the
# view's.
finish_reading_view() {
  printf '21\n' >&"$feed"
  exec {feed}>&-
  feed=
  status=0
  wait "$view_pid" || status=$?
  view_pid=
  output=$(<"$BATS_TEST_TMPDIR/view")
}

# Runs the script $1 as bash, with the arguments after it, in a mount
# namespace of its own: as root; as an ordinary user, in a user namespace
# where that user is root. Skips if neither can be made.
in_mount_namespace() {
  local enter=(unshare --mount) failed
  ((EUID == 0)) || enter=(unshare --map-root-user --mount)
  failed=$("${enter[@]}" true 2>&1) || skip "cannot make a mount namespace: ${failed:-${enter[*]} failed}"
  "${enter[@]}" bash -c "$1" bash "${@:2}"
}

@test "a run replaces the last run's files with its own, and leaves every other file as it was" {
  last_run
  local mine
  mine=$(cd "$memory" && sha256sum mine.svg notes.txt)
  printf '21\n' >"$BATS_TEST_TMPDIR/21"
  run_memory_script "$built/reads" memory_dir="$memory" <"$BATS_TEST_TMPDIR/21"
  ((status == 0)) || { printf '%s\n' "$output"; return 1; }
  # The comparison fails on a picture of a stop the run does not have, as
  # the last run's would be; the listing, on any other file of the view's.
  run_memory_script "$built/reads" compare="$memory" <"$BATS_TEST_TMPDIR/21"
  local left
  left=$(find "$memory" -mindepth 1 ! -name '[0-9]*.svg' ! -name index.html -printf '%f\n' | sort)
  if ((status != 0)) || [[ $left != $'mine.svg\nnotes.txt' ]] ||
    [[ $(cd "$memory" && sha256sum mine.svg notes.txt) != "$mine" ]]; then
    printf 'beside the pictures and the page:\n%s\ncompared with the run:\n%s\n' "$left" "$output"
    return 1
  fi
}

@test "a run refused before its program runs, or whose program ends before main, changes nothing" {
  # Each row: what is done first, $memory_dir, and what the view says. The
  # program ends before main, so a refusal about the directory shows it was
  # looked at before the program ran.
  local cases=(
    "own_page|memory|memory/index.html is named like the view's files but is not one it drew, and the view replaces or removes only its own: move it, or draw into another directory"
    "look_alike 001-after-line-3.svg|memory|memory/001-after-line-3.svg is named like the view's files but is not one it drew, and the view replaces or removes only its own: move it, or draw into another directory"
    "look_alike 1-end.svg|memory|memory/1-end.svg is named like the view's files but is not one it drew, and the view replaces or removes only its own: move it, or draw into another directory"
    "link_at 001-before-line-18.svg|memory|memory/001-before-line-18.svg is named like the view's files but is not one it drew, and the view replaces or removes only its own: move it, or draw into another directory"
    "link_at .memory-view.lock|memory|memory/.memory-view.lock is named like the view's files but is not one it drew, and the view replaces or removes only its own: move it, or draw into another directory"
    "nothing|memory|the program ended before main"
    "nothing|new/memory|the program ended before main"
    "nothing|secret|secret is a file, not a directory"
    "nothing|secret/memory|cannot make the directory secret/memory: Not a directory"
    "unwritable|memory|cannot write in memory: Permission denied"
    "unwritable|memory/new|cannot make the directory memory/new: Permission denied"
  )
  local row first said directory before runner
  for row in "${cases[@]}"; do
    IFS='|' read -r first directory said <<<"$row"
    rm -rf "$memory"
    last_run
    runner=()
    case $first in
      own_page) printf '<!DOCTYPE html>\n<title>mine</title>\n' >"$memory/index.html" ;;
      look_alike*) printf 'mine\n' >"$memory/${first#* }" ;;
      link_at*) rm -f "$memory/${first#* }" && ln -s "$secret" "$memory/${first#* }" ;;
      unwritable)
        chmod a-w "$memory"
        # Root may write anywhere, unless the capabilities that let it
        # are taken away.
        ((EUID != 0)) || runner=(setpriv --bounding-set "-dac_override,-dac_read_search,-fowner" --)
        ;;
    esac
    before=$(contents "$area")
    status=0
    output=$(cd "$area" && "${runner[@]}" gdb -q -batch -ex "set \$memory_dir = \"$directory\"" \
      -x "$POINTERS_SOURCE_DIR/memory/view.py" "$built/before_main" 2>&1 </dev/null) || status=$?
    assert_refused "$said" || { echo "after $first, into $directory"; return 1; }
    if [[ $(contents "$area") != "$before" ]]; then
      echo "after $first, the run into $directory changed what was there:"
      diff <(printf '%s\n' "$before") <(contents "$area")
      return 1
    fi
    chmod u+w "$memory"
  done
}

@test "what is put under the view's names while it runs is left alone, and the last run's files with it" {
  # Each row: what is put where once the run is half drawn. The page and
  # the picture are names the run writes; 99-end.svg, a look-alike of a name
  # a run writes; the stage, the directory the view writes its files into
  # before putting them in place. The link leads to $secret.
  local cases=(
    "link|004-after-line-12.svg|memory/004-after-line-12.svg was put there while the view ran, named like its files but not one it drew: the view replaces or removes only its own, and left the directory as it was"
    "link|index.html|memory/index.html was put there while the view ran, named like its files but not one it drew: the view replaces or removes only its own, and left the directory as it was"
    "file|index.html|memory/index.html was put there while the view ran, named like its files but not one it drew: the view replaces or removes only its own, and left the directory as it was"
    "link|99-end.svg|memory/99-end.svg was put there while the view ran, named like its files but not one it drew: the view replaces or removes only its own, and left the directory as it was"
    "link|stage/004-after-line-12.svg|cannot write memory/004-after-line-12.svg: File exists"
  )
  local row what where said before path
  for row in "${cases[@]}"; do
    IFS='|' read -r what where said <<<"$row"
    rm -rf "$memory"
    last_run
    start_reading_view
    path=$memory/$where
    if [[ $where == stage/* ]]; then
      path=$(echo "$memory"/.memory-view-*)/${where#stage/}
      [[ -d ${path%/*} ]] || { echo "no stage in $memory"; return 1; }
    fi
    rm -f "$path"
    if [[ $what == link ]]; then
      ln -s "$secret" "$path"
    else
      printf '<!DOCTYPE html>\n<title>mine</title>\n' >"$path"
    fi
    # What the case expects to find once the run has ended: what is there
    # now, but for the view's lock and stage.
    before=$(contents "$area" | grep -v '/\.memory-view')
    finish_reading_view
    output=$(grep '^memory view: ' <<<"$output") || true
    assert_refused "${said//memory\//$memory/}" || { echo "with a $what at $where"; return 1; }
    if [[ $where == stage/* ]]; then
      # The stage is kept, holding what was put in it and nothing else.
      [[ $(find "$memory"/.memory-view-* -mindepth 1) == "$path" ]] ||
        { echo "the stage holds:"; find "$memory"/.memory-view-*; return 1; }
    elif [[ -n $(find "$memory" -name '.memory-view*') ]]; then
      echo "with a $what at $where, the run left its lock or its stage:"
      find "$memory" -name '.memory-view*'
      return 1
    fi
    if [[ $(contents "$area" | grep -v '/\.memory-view') != "$before" ]]; then
      echo "with a $what at $where, the run changed what was there:"
      diff <(printf '%s\n' "$before") <(contents "$area" | grep -v '/\.memory-view')
      return 1
    fi
  done
}

@test "a second run into a directory while one draws there, or a redraw, is refused in a line" {
  last_run
  start_reading_view
  local setting
  for setting in memory_dir redraw; do
    run_memory_script "$built/frames" "$setting=$memory" </dev/null
    assert_refused "another run of the view is drawing into $memory: let it end first" ||
      { echo "with \$$setting"; return 1; }
  done
  finish_reading_view
  ((status == 0)) || { printf 'the first run:\n%s\n' "$output"; return 1; }
  printf '21\n' >"$BATS_TEST_TMPDIR/21"
  run_memory_script "$built/reads" compare="$memory" <"$BATS_TEST_TMPDIR/21"
  ((status == 0)) || { printf 'the first run'"'"'s files:\n%s\n' "$output"; return 1; }
}

@test "a file system that fills up: the file named in one line, status 1, and nothing changed" {
  # 1 MiB holds the last run, a tenth of a MiB, and not long_loop's 500 stops.
  # shellcheck disable=SC2016 # expanded by the script's own shell
  in_mount_namespace '
    mount -t tmpfs -o size=1m tmpfs "$1" || exit
    cd "$1" || exit
    gdb -q -batch -ex "set \$memory_dir = \"memory\"" -x "$2" "$3/frames" </dev/null >/dev/null 2>&1
    echo "# the last run: $?"
    find . -mindepth 1 -printf "%p %y %m %l\n" | LC_ALL=C sort
    find . -type f -exec sha256sum {} + | LC_ALL=C sort
    gdb -q -batch -ex "set \$memory_dir = \"memory\"" -x "$2" "$3/long_loop" </dev/null \
      >"$4/view" 2>&1
    echo "# the full run: $?" >"$4/after"
    find . -mindepth 1 -printf "%p %y %m %l\n" | LC_ALL=C sort >>"$4/after"
    find . -type f -exec sha256sum {} + | LC_ALL=C sort >>"$4/after"
  ' "$area" "$POINTERS_SOURCE_DIR/memory/view.py" "$built" "$BATS_TEST_TMPDIR" >"$BATS_TEST_TMPDIR/before"
  local said
  said=$(grep '^memory view: ' "$BATS_TEST_TMPDIR/view") || true
  if [[ $(head -n 1 "$BATS_TEST_TMPDIR/before") != "# the last run: 0" ]] ||
    [[ $(head -n 1 "$BATS_TEST_TMPDIR/after") != "# the full run: 1" ]] ||
    ! [[ $said =~ ^'memory view: cannot write memory/'[0-9]+-[a-z0-9-]+'.svg: No space left on device'$ ]]; then
    printf 'the last run, and the files then:\n%s\nthe full run, and the files then:\n%s\nit said: %s\n' \
      "$(<"$BATS_TEST_TMPDIR/before")" "$(<"$BATS_TEST_TMPDIR/after")" "$said"
    return 1
  fi
  if ! diff <(tail -n +2 "$BATS_TEST_TMPDIR/before") <(tail -n +2 "$BATS_TEST_TMPDIR/after"); then
    echo "the run that filled the file system changed what was there"
    return 1
  fi
}

@test "a directory on a read-only file system is refused before the program runs" {
  # shellcheck disable=SC2016 # expanded by the script's own shell
  in_mount_namespace '
    mount -t tmpfs -o ro,size=1m tmpfs "$1" || exit
    for directory in "$1" "$1/new"; do
      gdb -q -batch -ex "set \$memory_dir = \"$directory\"" -x "$2" "$3/before_main" </dev/null 2>&1
      echo "status $?"
    done
  ' "$area" "$POINTERS_SOURCE_DIR/memory/view.py" "$built" >"$BATS_TEST_TMPDIR/said"
  local expected
  expected=$(printf '%s\n' "memory view: cannot write in $area: Read-only file system" "status 1" \
    "memory view: cannot make the directory $area/new: Read-only file system" "status 1")
  diff <(printf '%s\n' "$expected") "$BATS_TEST_TMPDIR/said"
}

@test "a \$memory_dir that starts with ~/ is in the home directory" {
  mkdir "$BATS_TEST_TMPDIR/home" "$BATS_TEST_TMPDIR/work"
  status=0
  output=$(cd "$BATS_TEST_TMPDIR/work" && HOME=$BATS_TEST_TMPDIR/home gdb -q -batch \
    -ex 'set $memory_dir = "~/mvx"' -x "$POINTERS_SOURCE_DIR/memory/view.py" "$built/frames" \
    </dev/null 2>&1) || status=$?
  if ((status != 0)) || [[ ! -s $BATS_TEST_TMPDIR/home/mvx/index.html ]] ||
    [[ -n $(ls -A "$BATS_TEST_TMPDIR/work") ]] ||
    [[ $(tail -n 1 <<<"$output") != *": $BATS_TEST_TMPDIR/home/mvx/index.html" ]]; then
    printf 'status %s; in the working directory: %s\n%s\n' "$status" \
      "$(ls -A "$BATS_TEST_TMPDIR/work")" "$output"
    return 1
  fi
}
