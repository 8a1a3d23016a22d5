#!/usr/bin/env bats
# SPDX-FileCopyrightText: 2026 The pointers authors
# SPDX-License-Identifier: CC0-1.0

# The README as a newcomer follows it, in a copy of the checkout made a git
# repository, as a clone is: its first command builds and runs the program;
# the debug build draws the pictures the README shows, each under its
# statement, each with the alt text the picture gives itself and the words
# above it true of it; the tour typed at gdb's prompt, each edit to try and
# what is said for the curious give what the README shows; the code it
# quotes is main.cpp's; and its links lead somewhere.

load test_helper

setup_file() {
  copy=$BATS_FILE_TMPDIR/pointers
  copy_checkout "$copy"
  if command -v git >/dev/null; then
    git -C "$copy" init -q
    git -C "$copy" add -A
    git -C "$copy" -c user.name=test -c user.email=test@example.invalid commit -qm checkout
  fi
}

setup() {
  copy=$BATS_FILE_TMPDIR/pointers
  put_main_back
  # The README's commands, run as a newcomer runs them, use the default
  # compiler.
  unset CXX CXXFLAGS
}

# Puts the copy's main.cpp back as it is in the checkout, unless it is so
# already: gdb warns of a main.cpp newer than the build, though the same.
put_main_back() {
  cmp -s "$POINTERS_SOURCE_DIR/main.cpp" "$copy/main.cpp" || cp "$POINTERS_SOURCE_DIR/main.cpp" "$copy/main.cpp"
}

# The sections of the README from the heading "## $1" to the next heading
# of that level, as records on lines of their own: "E TITLE" for each
# heading "### TITLE", "B LANGUAGE" where a code block starts, "L LINE" for
# each of its lines, "X" where it ends, and "I PATH" for each picture of
# doc/memory/.
readme_section() {
  awk -v heading="## $1" '
    /^## / { inside = ($0 == heading); next }
    !inside { next }
    /^```/ { if (in_block) { print "X"; in_block = 0 } else { print "B " substr($0, 4); in_block = 1 }; next }
    in_block { print "L " $0; next }
    /^### / { print "E " substr($0, 5) }
    /^!\[.*\]\(doc\/memory\/.*\.svg\)$/ { sub(/^.*\]\(/, ""); sub(/\)$/, ""); print "I " $0 }' "$README"
}

# The major version of the compiler $1, and the one the README's section $2
# says its messages are from.
major_version() { "$1" -dumpversion | cut -d . -f 1; }
readme_version() {
  awk -v heading="## $2" '/^## / { inside = ($0 == heading) } inside' "$README" |
    grep -o -m 1 "${1//+/[+]} [0-9][0-9]*" | head -n 1 | cut -d " " -f 2
}

# The commands of the sh block in the file $1, one to a line, a line that
# ends with && joined to the next, and the install command that starts a
# block left out: the suite runs on the tools it has.
without_install() {
  awk '{ line = line $0 } /&& *$/ { line = line " "; next } { print line; line = "" }' "$1" |
    sed -E 's/^sudo apt-get update && sudo apt-get install [^&]*(&& *|$)//; s/  +/ /g; /^ *$/d'
}

# Runs the code block in $block, of language $language, as part of the edit
# $edit: a diff is applied to main.cpp, the commands of an sh block are run,
# their output set aside, and those of a console block are run and what they
# print compared with the block. Before a console block that builds,
# main.cpp is touched, so that the build prints the warnings its sh block's
# build printed, and before no other: gdb warns of a source newer than the
# executable. A console block whose messages come from a compiler or a
# sanitizer is compared only on the version the README names; the edit is
# left off, and said so in $not_run, where a tool it needs is missing.
run_block() {
  local command program
  if [[ $language == diff ]]; then
    awk -f "$BATS_TEST_DIRNAME/apply_edit.awk" "$block" "$copy/main.cpp" >"$block.edited" ||
      { echo "$edit: the edit does not fit main.cpp:"; cat "$block"; return 1; }
    mv "$block.edited" "$copy/main.cpp"
    return
  fi
  while read -r command; do
    program=${command#$ }
    program=${program%% *}
    if [[ $command == *sanitize* ]] && ! sanitizers_work; then
      not_run+=("$edit: the sanitizer runtimes are not installed")
      left_off=1
    elif [[ $program != ./* ]] && ! command -v "$program" >/dev/null; then
      not_run+=("$edit: $program is not installed")
      left_off=1
    fi
  done < <(if [[ $language == console ]]; then grep '^\$ ' "$block"; else without_install "$block"; fi)
  ((!left_off)) || return 0

  if [[ $language == sh ]]; then
    # Each command line must succeed, unless the command it ends with is one
    # whose outcome a console block of the same edit shows.
    local line last
    while IFS= read -r line; do
      if ! (cd "$copy" && bash -c "$line") </dev/null >>"$BATS_TEST_TMPDIR/sh.log" 2>&1; then
        last=${line##*&& }
        last=${last%%; *}
        if ! grep -qxF -- "\$ $last" "$BATS_TEST_TMPDIR/console-commands"; then
          printf '%s: the command failed, and no console block of it shows how:\n%s\n' "$edit" "$line"
          tail -n 20 "$BATS_TEST_TMPDIR/sh.log"
          return 1
        fi
      fi
    done < <(without_install "$block")
  elif [[ $language == console ]]; then
    ! grep -q '^\$ cmake --build' "$block" || touch "$copy/main.cpp"
    local compiler=g++
    ! grep -q '^\$ clang++' "$block" || compiler=clang++
    if grep -Eq '^\$ (g\+\+|clang\+\+|cmake --build|objdump)|sanitize' "$block" &&
      [[ $(major_version "$compiler") != "${versions[$compiler]}" ]]; then
      not_run+=("$edit: the README shows what $compiler ${versions[$compiler]} printed, and this is $compiler $(major_version "$compiler")")
      return 0
    fi
    # The README writes the path of the checkout as /home/you/pointers.
    (cd "$copy" && run_transcript <"$block") | awk -v copy="$copy" '
      { while ((at = index($0, copy))) $0 = substr($0, 1, at - 1) "/home/you/pointers" substr($0, at + length(copy)); print }' \
      >"$block.printed"
    if ! assert_transcript "$block" "$block.printed"; then
      printf -- '--- in %s, after these commands of its sh blocks printed:\n' "$edit"
      tail -n 20 "$BATS_TEST_TMPDIR/sh.log" 2>/dev/null
      return 1
    fi
  fi
}

# Writes the commands of the console blocks of the README's section $1 that
# come under its heading "### $2" (before any, if $2 is empty), each "$ ...",
# into $BATS_TEST_TMPDIR/console-commands.
console_commands() {
  readme_section "$1" | awk -v edit="$2" '
    /^E / { inside = (substr($0, 3) == edit); seen_heading = 1; next }
    /^B console$/ { in_block = 1; next }
    /^X$/ { in_block = 0; next }
    (edit == "" ? !seen_heading : inside) && in_block && /^L \$ / { print substr($0, 3) }' \
    >"$BATS_TEST_TMPDIR/console-commands"
}

sanitizers_work() {
  echo 'int main() {}' | c++ -fsanitize=address,undefined -x c++ -o /dev/null - 2>/dev/null
}

# The number of code blocks and of pictures of doc/memory/ in the README's
# section $1, counted from the README's own lines, apart from the records
# run_section reads, so that a loop that ends early is seen.
readme_section_counts() {
  awk -v heading="## $1" '
    /^## / { inside = ($0 == heading); next }
    inside && /^```./ && !in_block { blocks++ }
    inside && /^```/ { in_block = !in_block; next }
    inside && !in_block && /^!\[.*\]\(doc\/memory\/.*\.svg\)$/ { pictures++ }
    END { print blocks + 0, pictures + 0 }' "$README"
}

# Runs the README's section $1, heading by heading: main.cpp is put back as
# it is in the checkout at each heading, and each code block is run as
# run_block says. The records are read on a descriptor of their own, and
# every command is given its own standard input, so that nothing a block
# runs can read the records that follow it; the section's count of blocks
# and pictures is held to the README's.
run_section() {
  local record kind text block=$BATS_TEST_TMPDIR/block language edit="$1" blocks=0 pictures=0 left_off=0
  declare -A versions=([g++]=$(readme_version g++ "$1") [clang++]=$(readme_version clang++ "$1"))
  not_run=()
  put_main_back
  console_commands "$1" ""
  while IFS= read -r -u 9 record; do
    kind=${record%% *} text=${record#? }
    case $kind in
      E)
        edit=$text left_off=0
        put_main_back
        console_commands "$1" "$edit"
        ;;
      B) language=$text && : >"$block" ;;
      L) printf '%s\n' "$text" >>"$block" ;;
      X)
        blocks=$((blocks + 1))
        if ((!left_off)); then
          run_block </dev/null || return 1
        fi
        ;;
      I)
        pictures=$((pictures + 1))
        # A picture inside an edit is the memory of main.cpp as the edit
        # has left it.
        if [[ $edit != "$1" ]] && ! command -v gdb >/dev/null; then
          not_run+=("$edit: gdb is not installed, to check its picture")
        elif [[ $edit != "$1" ]]; then
          assert_memory_picture "$copy/main.cpp" "$POINTERS_SOURCE_DIR/$text" </dev/null ||
            { echo "in $edit"; return 1; }
        fi
        ;;
    esac
  done 9< <(readme_section "$1")
  put_main_back
  ((blocks > 0)) || { echo "the README has no section \"## $1\" with code in it"; return 1; }
  local counted
  counted=$(readme_section_counts "$1")
  if [[ "$blocks $pictures" != "$counted" ]]; then
    echo "of the section \"## $1\", whose code blocks and pictures are $counted, only $blocks blocks and $pictures pictures were reached"
    return 1
  fi
  if ((${#not_run[@]})); then
    skip "$(printf '%s; ' "${not_run[@]}")and the rest gave what the README shows"
  fi
}

@test "the first command builds the program and runs it, printing what the README shows" {
  # The command, from cmake on, as anyone with the tools runs it.
  local command
  command=$(awk '/^```sh$/ { in_block = 1; next } in_block && /^```$/ { exit } in_block' "$README" |
    tr '\n' ' ' | grep -o 'cmake -S .*')
  [[ -n $command ]] || { echo "the README's first command does not run cmake"; return 1; }
  (cd "$copy" && eval "$command") >"$BATS_TEST_TMPDIR/first" 2>&1 ||
    { cat "$BATS_TEST_TMPDIR/first"; return 1; }
  local printed
  printed=$(tail -n 3 "$BATS_TEST_TMPDIR/first")
  # shellcheck disable=SC2154 # set by test_helper
  [[ $printed$'\n' == "$expected_output" ]] || { cat "$BATS_TEST_TMPDIR/first"; return 1; }
}

@test "the debug build's command draws each stop twice, as the README shows them, and a page to step through them" {
  [[ -x $copy/build/pointers ]] || skip "the first command did not build the program"
  run_section "Watch the memory change"
  [[ -x $copy/build-debug/pointers ]] || { echo "the command built no build-debug/pointers"; return 1; }
  local drawn committed
  drawn=$(find "$copy/build-debug/memory" -maxdepth 1 -name '*.svg' 2>/dev/null | wc -l)
  committed=$(find "$POINTERS_SOURCE_DIR/doc/memory" -maxdepth 1 -name '*.svg' | wc -l)
  ((drawn == committed)) || { echo "the command drew $drawn pictures, not the $committed of doc/memory/"; return 1; }
  [[ -s $copy/build-debug/memory/index.html ]] || { echo "the command wrote no page, index.html"; return 1; }
  grep -q '`build-debug/memory/index.html`: open it in a web browser' <(tr '\n' ' ' <"$README") ||
    { echo "the README does not say how to open the page the command wrote"; return 1; }
}

@test "shows the picture of every stop, in order, each under the statement it follows" {
  # Each picture's title names its stop: "after line 19: int i = 10;,
  # values". The line above it in the README says "After `int i = 10;`",
  # or "Before" for the first.
  local shown expected
  shown=$(sed -n '/^## Watch the memory change$/,/^### /p' "$README" | awk '
    /^(Before|After) `/ { where = tolower($1); statement = $0; sub(/^[A-Za-z]+ `/, "", statement); sub(/`.*/, "", statement) }
    /^!\[.*\]\(doc\/memory\/[^/]*\.svg\)$/ { path = $0; sub(/^.*\]\(/, "", path); sub(/\)$/, "", path)
      print path ": " where " " statement; where = statement = "" }')
  expected=$(for picture in "$POINTERS_SOURCE_DIR"/doc/memory/[0-9]*[0-9].svg; do
    sed -n "s/^ *<title[^>]*>\([a-z]*\) line [0-9]*: \(.*\), values<\/title>$/doc\/memory\/${picture##*/}: \1 \2/p" "$picture" |
      sed 's/&lt;/</g; s/&gt;/>/g; s/&amp;/\&/g'
  done)
  if [[ $shown != "$expected" ]]; then
    printf 'the README shows:\n%s\nthe pictures are:\n%s\n' "$shown" "$expected"
    return 1
  fi
}

@test "each picture's alt text is what the picture says of itself, and the words above it are true of it" {
  command -v python3 >/dev/null || skip "python3 is not installed"
  python3 "$BATS_TEST_DIRNAME/readme_pictures.py" "$README"
}

@test "the tour, typed at gdb's prompt, gives what the README shows" {
  command -v gdb >/dev/null || skip "gdb is not installed"
  [[ -x $copy/build-debug/pointers ]] || skip "the debug build's command did not build the debug build"
  # The section's console blocks: the first starts gdb, each other is what
  # its commands, typed at the prompt, print. They are one session: gdb is
  # given all the commands, and what it prints is cut where each block
  # starts.
  local blocks=$BATS_TEST_TMPDIR/tour
  readme_section "A tour in a debugger" | awk -v out="$blocks" '
    /^B console$/ { n++; in_block = 1; next } /^X$/ { in_block = 0 }
    in_block { print substr($0, 3) > (out "." n) }'
  local count
  count=$(find "$BATS_TEST_TMPDIR" -maxdepth 1 -name 'tour.*' | wc -l)
  ((count > 1)) || { echo "the tour has no blocks of gdb's session"; return 1; }
  [[ $(head -n 1 "$blocks.1") == '$ gdb -q build-debug/pointers' ]] ||
    { echo "the tour does not start with gdb on the debug build: $(head -n 1 "$blocks.1")"; return 1; }
  local k
  for ((k = 2; k <= count; k++)); do
    sed -n 's/^(gdb) //p' "$blocks.$k"
  done >"$BATS_TEST_TMPDIR/typed"
  grep -qx next "$BATS_TEST_TMPDIR/typed" || { echo "the tour never steps with next"; return 1; }
  # gdb with commands on its standard input prints its prompt before each,
  # and with trace-commands, the command after "+", as a terminal would echo
  # it. Trailing spaces are gdb's and not shown.
  (cd "$copy" && gdb -q -ex 'set trace-commands on' build-debug/pointers <"$BATS_TEST_TMPDIR/typed" 2>&1) |
    awk -v copy="$copy" '
      { while ((at = index($0, copy))) $0 = substr($0, 1, at - 1) "/home/you/pointers" substr($0, at + length(copy)) }
      { sub(/^\(gdb\) \+/, "(gdb) "); sub(/ +$/, ""); print }' >"$BATS_TEST_TMPDIR/session"
  # The session cut into the blocks: the first up to the first command,
  # each other from its first command up to the next block's.
  local firsts=()
  for ((k = 2; k <= count; k++)); do
    firsts+=("$(grep -m 1 '^(gdb) ' "$blocks.$k")")
  done
  { printf '%s\n' '$ gdb -q build-debug/pointers'; cat "$BATS_TEST_TMPDIR/session"; } |
    awk -v out="$BATS_TEST_TMPDIR/printed" -v firsts="$(printf '%s\n' "${firsts[@]}")" '
      BEGIN { n = split(firsts, first, "\n"); block = 1; at = 1 }
      at <= n && $0 == first[at] { block++; at++ }
      $0 != "(gdb)" { print > (out "." block) }'
  for ((k = 1; k <= count; k++)); do
    assert_transcript "$blocks.$k" "$BATS_TEST_TMPDIR/printed.$k" || { echo "in block $k of the tour"; return 1; }
  done
}

@test "each edit to try gives the result the README shows" {
  [[ -x $copy/build/pointers ]] || skip "the first command did not build the program"
  run_section "Try it yourself"
}

@test "what is said for the curious is what runs show: 9.999's digits, the writes with endl and with '\\n', and the machine code" {
  [[ -x $copy/build-debug/pointers ]] || skip "the debug build's command did not build the debug build"
  # The blocks of the section, on the versions the README names.
  run_section "For the curious"

  # The exact value of the double nearest 9.999, as the README writes it.
  local digits
  digits=$(python3 -c 'from decimal import Decimal; print(Decimal(9.999))')
  grep -q "holds the nearest \`double\`, $digits\. " <(tr '\n' ' ' <"$README") ||
    { echo "the README does not give 9.999's double as $digits"; return 1; }

  # What the text claims of the machine code, on whatever compiler this is,
  # of the shipped main.cpp, whichever edit the section built last.
  local build main
  (cd "$copy" && cmake --build build && cmake --build build-debug) >/dev/null 2>&1 ||
    { echo "the shipped main.cpp does not build again"; return 1; }
  for build in build build-debug; do
    objdump -d -M intel --no-show-raw-insn --no-addresses --disassemble=main "$copy/$build/pointers" |
      sed -n '/^<main>:$/,/^$/p' >"$BATS_TEST_TMPDIR/$build"
  done
  main=$(cat "$BATS_TEST_TMPDIR/build")
  if ! grep -Eq $'^\tmov +esi,0xa$' <<<"$main" || ! grep -Eq $'^\tmovsd +xmm0,QWORD PTR \\[rip\\+0x' <<<"$main" ||
    grep -q 'PTR \[r[bs]p' <<<"$main"; then
    printf 'the optimised build does not pass 10 as an immediate and read 9.999 as a constant, with nothing on the stack:\n%s\n' "$main"
    return 1
  fi
  main=$(cat "$BATS_TEST_TMPDIR/build-debug")
  if ! grep -Eq $'^\tmov +DWORD PTR \\[rbp-0x1c\\],0xa$' <<<"$main" ||
    ! grep -Eq $'^\tmov +eax,DWORD PTR \\[rax\\]$' <<<"$main"; then
    printf 'the debug build does not store 10 at [rbp-0x1c] and read an int through a pointer:\n%s\n' "$main"
    return 1
  fi
  # rbp - 0x1c is i's address, as gdb says at the tour's breakpoint.
  local said
  said=$(cd "$copy" && gdb -q -batch -ex 'break 26' -ex run -ex 'print $rbp - 0x1c == &i' build-debug/pointers 2>&1 </dev/null | tail -n 1)
  [[ $said == '$1 = true' ]] || { echo "gdb says of \$rbp - 0x1c == &i: $said"; return 1; }
  grep -q '`print $rbp - 0x1c == &i` answers `true`' "$README" || { echo "the README no longer says so"; return 1; }
}

@test "the memory view runs on a program of one's own as the README says" {
  command -v gdb >/dev/null || skip "gdb is not installed"
  local command
  command=$(sed -n '/^## Where to go next$/,/^## /p' "$README" |
    awk '/^```sh$/ { in_block = 1; next } in_block && /^```$/ { exit } in_block')
  [[ $command == *mine.cpp* ]] || { echo "the README shows no command to run the view on mine.cpp"; return 1; }
  # A program of one's own: one of the view's test programs, with new and
  # delete, an array and a leak.
  cp "$POINTERS_SOURCE_DIR/memory/tests/programs/heap.cpp" "$copy/mine.cpp"
  local printed status=0
  printed=$(cd "$copy" && eval "$command" 2>&1 </dev/null) || status=$?
  if ((status != 0)) || ! grep -q 'the heap' <<<"$printed" || ! grep -q 'leaked$' <<<"$printed" ||
    [[ ! -s $copy/mine/memory/index.html ]] || ! grep -q '`mine/memory/`' "$README"; then
    printf 'status %s:\n%s\n' "$status" "$printed"
    return 1
  fi
  # Each picture the section shows is a stop of a run of the program of
  # doc/examples/ it is named after, built as the command builds mine.cpp.
  local picture pictures=0 program
  while IFS= read -r picture; do
    pictures=$((pictures + 1))
    program=${picture##*/}
    program=$POINTERS_SOURCE_DIR/doc/examples/${program%%-*}.cpp
    [[ -f $program ]] || { echo "no program of doc/examples/ draws $picture"; return 1; }
    mkdir -p "$BATS_TEST_TMPDIR/example"
    "${POINTERS_CXX:-c++}" -std=c++17 -O0 -g -o "$BATS_TEST_TMPDIR/example/program" "$program"
    run_memory_script "$BATS_TEST_TMPDIR/example/program" compare="$POINTERS_SOURCE_DIR/$picture" </dev/null
    ((status == 0)) || { printf 'the picture %s is not what a run of %s shows:\n%s\n' "$picture" \
      "${program#"$POINTERS_SOURCE_DIR"/}" "$output"; return 1; }
  done < <(sed -n '/^## Where to go next$/,/^## /p' "$README" | grep -o '(doc/memory/examples/[^)]*\.svg)' | tr -d '()')
  ((pictures > 0)) || { echo "the section shows no picture of a program of doc/examples/"; return 1; }
}

@test "quotes main.cpp as it is, its numbered listing line for line, and the programs of its own as doc/examples has them" {
  # Each cpp block must be a run of main.cpp's lines, indentation aside; a
  # comment that ends a line in the README and not in main.cpp is the
  # README's own. A block whose lines start with their numbers is main.cpp
  # line for line: each line as the number names it, indentation and all,
  # and every line from the first number to the last.
  local blocks=$BATS_TEST_TMPDIR/quoted
  awk -v out="$blocks" '/^```cpp$/ { n++; in_block = 1; next } /^```$/ { in_block = 0 }
    in_block { print > (out "." n) }' "$README"
  local quoted found=0 numbered=0
  for quoted in "$blocks".*; do
    [[ -e $quoted ]] || continue
    found=1
    if grep -qE '^[0-9]+( |$)' "$quoted"; then
      numbered=1
      if ! awk '
        FNR == NR { main[FNR] = $0; next }
        { if (!match($0, /^[0-9]+/)) exit 1
          number = substr($0, 1, RLENGTH) + 0; rest = substr($0, RLENGTH + 1)
          if (rest != "" && substr(rest, 1, 2) != "  ") exit 1
          if (substr(rest, 3) != main[number]) exit 1
          if (last && number != last + 1) exit 1
          last = number }
        END { exit !last }' "$POINTERS_SOURCE_DIR/main.cpp" "$quoted"; then
        printf 'the README numbers lines that are not main.cpp'"'"'s, line for line:\n%s\n' "$(cat "$quoted")"
        return 1
      fi
      continue
    fi
    if ! awk '
      { sub(/^ +/, "") }
      FNR == NR { main[++main_lines] = $0; next }
      { quoted[++quoted_lines] = $0 }
      END {
        for (at = 1; at + quoted_lines - 1 <= main_lines; at++) {
          for (k = 1; k <= quoted_lines; k++) {
            line = main[at + k - 1]
            if (quoted[k] != line && !(index(line, "//") == 0 && index(quoted[k], line " //") == 1))
              break
          }
          if (k > quoted_lines) exit 0
        }
        exit 1
      }' "$POINTERS_SOURCE_DIR/main.cpp" "$quoted"; then
      printf 'the README quotes lines that main.cpp does not have, in this order:\n%s\n' "$(cat "$quoted")"
      return 1
    fi
  done
  ((found)) || { echo "the README quotes no code of main.cpp"; return 1; }
  ((numbered)) || { echo "the README shows main.cpp nowhere with its line numbers"; return 1; }
  # Each c++ block is a program of doc/examples/, whole.
  awk -v out="$BATS_TEST_TMPDIR/example" '/^```c\+\+$/ { n++; in_block = 1; next } /^```$/ { in_block = 0 }
    in_block { print > (out "." n) }' "$README"
  local example shown=0 file
  for example in "$BATS_TEST_TMPDIR"/example.*; do
    [[ -e $example ]] || continue
    shown=$((shown + 1))
    file=
    for candidate in "$POINTERS_SOURCE_DIR"/doc/examples/*.cpp; do
      ! cmp -s "$candidate" "$example" || file=$candidate
    done
    [[ -n $file ]] || { printf 'the README shows a program that is no file of doc/examples/:\n%s\n' "$(cat "$example")"; return 1; }
  done
  ((shown > 0)) || { echo "the README shows no program of doc/examples/"; return 1; }
}

@test "the path a learner reads, from the top to \"Where to go next\", is at most 3,300 words" {
  # Counted as the words of the Markdown, code included, the alt texts of
  # its pictures, its link targets and its comments left out.
  local words
  words=$(awk '/^## Where to go next$/ { exit } { print }' "$README" |
    sed -E 's/<!--.*-->//g; s/!\[[^]]*\]\([^)]*\)//g; s/\]\([^)]*\)/]/g' | wc -w)
  echo "# the path is $words words" >&3
  ((words <= 3300)) || { echo "the path is $words words, more than 3,300"; return 1; }
}

@test "every link in the README, HACKING.md and bench/README.md leads to a heading of its page or a file that exists" {
  local page link target failed=0
  for page in README.md HACKING.md bench/README.md; do
    page=$POINTERS_SOURCE_DIR/$page
    while IFS= read -r link; do
      target=${link#*(}
      target=${target%)}
      case $target in
        http*) ;;
        \#*)
          # A heading's anchor, as GitHub makes it: lower case, spaces made
          # hyphens, and all else but letters, digits, hyphens and
          # underscores dropped.
          awk -v anchor="${target#\#}" '
            /^```/ { in_block = !in_block }
            !in_block && /^#+ / { sub(/^#+ /, ""); $0 = tolower($0); gsub(/[^a-z0-9 _-]/, ""); gsub(/ /, "-")
              if ($0 == anchor) found = 1 }
            END { exit !found }' "$page" ||
            { echo "${page#"$POINTERS_SOURCE_DIR"/}: no heading for $target"; failed=1; }
          ;;
        *) [[ -e $(dirname "$page")/${target%%#*} ]] ||
          { echo "${page#"$POINTERS_SOURCE_DIR"/}: no file $target"; failed=1; } ;;
      esac
    done < <(grep -o '\](\([^)]*\))' "$page")
  done
  return "$failed"
}
