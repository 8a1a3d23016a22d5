#!/usr/bin/env bats
# SPDX-FileCopyrightText: 2026 The pointers authors
# SPDX-License-Identifier: CC0-1.0

# The README as a newcomer follows it, in a copy of the checkout made a git
# repository, as a clone is: its first command builds and runs the program;
# the debug build and its pictures, the debugger tour, each edit to try and
# the machine code give what the README shows; its pictures are the
# program's; the code it quotes is main.cpp's; and its links lead somewhere.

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
    /^!\[.*\]\(doc\/memory\/.*\)$/ { sub(/^.*\]\(/, ""); sub(/\)$/, ""); print "I " $0 }' "$README"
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
    (cd "$copy" && without_install "$block" | bash) >>"$BATS_TEST_TMPDIR/sh.log" 2>&1 || true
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

sanitizers_work() {
  echo 'int main() {}' | c++ -fsanitize=address,undefined -x c++ -o /dev/null - 2>/dev/null
}

# Runs the README's section $1, heading by heading: main.cpp is put back as
# it is in the checkout at each heading, and each code block is run as
# run_block says.
run_section() {
  local record kind text block=$BATS_TEST_TMPDIR/block language edit="$1" blocks=0 left_off=0
  declare -A versions=([g++]=$(readme_version g++ "$1") [clang++]=$(readme_version clang++ "$1"))
  not_run=()
  put_main_back
  while IFS= read -r record; do
    kind=${record%% *} text=${record#? }
    case $kind in
      E)
        edit=$text left_off=0
        put_main_back
        ;;
      B) language=$text && : >"$block" ;;
      L) printf '%s\n' "$text" >>"$block" ;;
      X)
        blocks=$((blocks + 1))
        if ((!left_off)); then
          run_block
        fi
        ;;
      I)
        # A picture inside an edit is the memory of main.cpp as the edit
        # has left it.
        if [[ $edit != "$1" ]] && ! command -v gdb >/dev/null; then
          not_run+=("$edit: gdb is not installed, to check its picture")
        elif [[ $edit != "$1" ]]; then
          assert_memory_picture "$copy/main.cpp" "$POINTERS_SOURCE_DIR/$text" ||
            { echo "in $edit"; return 1; }
        fi
        ;;
    esac
  done < <(readme_section "$1")
  put_main_back
  ((blocks > 0)) || { echo "the README has no section \"## $1\" with code in it"; return 1; }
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

@test "the debug build's command builds a debug build and draws a picture of each stop, and the tour prints what the README shows" {
  [[ -x $copy/build/pointers ]] || skip "the first command did not build the program"
  run_section "Watch the memory change"
  [[ -x $copy/build-debug/pointers ]] || { echo "the command built no build-debug/pointers"; return 1; }
  local drawn committed
  drawn=$(find "$copy/build-debug/memory" -maxdepth 1 -name '*.svg' 2>/dev/null | wc -l)
  committed=$(find "$POINTERS_SOURCE_DIR/doc/memory" -maxdepth 1 -name '*.svg' | wc -l)
  ((drawn == committed)) || { echo "the command drew $drawn pictures, not one for each of the $committed stops"; return 1; }
  run_section "A tour in a debugger"
}

@test "shows the picture of every stop, in order, each under the statement it follows" {
  # Each picture's title names its stop: "main's locals after line 19:
  # int i = 10;". The line above it in the README says "After `int i =
  # 10;`", or "Before" for the first.
  local shown expected
  shown=$(sed -n '/^## Watch the memory change$/,/^## /p' "$README" | awk '
    /^(Before|After) `/ { where = tolower($1); statement = $0; sub(/^[A-Za-z]+ `/, "", statement); sub(/`.*/, "", statement) }
    /^!\[.*\]\(doc\/memory\/[^/]*\)$/ { path = $0; sub(/^.*\]\(/, "", path); sub(/\)$/, "", path)
      print path ": " where " " statement; where = statement = "" }')
  expected=$(for picture in "$POINTERS_SOURCE_DIR"/doc/memory/*.svg; do
    sed -n "s/^ *<title[^>]*>main's locals \([a-z]*\) line [0-9]*: \(.*\)<\/title>$/doc\/memory\/${picture##*/}: \1 \2/p" "$picture" |
      sed 's/&lt;/</g; s/&gt;/>/g; s/&amp;/\&/g'
  done)
  if [[ $shown != "$expected" ]]; then
    printf 'the README shows:\n%s\nthe pictures are:\n%s\n' "$shown" "$expected"
    return 1
  fi
}

@test "the README's first picture, doc/memory.svg, says of each local what the picture of main's last stop shows" {
  # Both as sentences "i holds 10" and "ptr1 points at i": doc/memory.svg's
  # from each declaration it draws and the value under it, the last stop's
  # from the description the script writes of its record.
  local first last
  first=$(grep -o 'class="code \(declaration\|value\)">[^<]*<' "$POINTERS_SOURCE_DIR/doc/memory.svg" |
    sed 's/^class="code \([a-z]*\)">\(.*\)<$/\1 \2/; s/&amp;/\&/g' | awk '
      $1 == "declaration" { name = $NF; sub(/^\*/, "", name) }
      $1 == "value" && $2 ~ /^&/ { print name " points at " substr($2, 2) }
      $1 == "value" && $2 !~ /^&/ { print name " holds " $2 }' | sort)
  local stops=("$POINTERS_SOURCE_DIR"/doc/memory/*.svg)
  last=$(sed -n 's/^ *<desc[^>]*>\(.*\)\.<\/desc>$/\1/p' "${stops[-1]}" | sed 's/; /\n/g' | sort)
  if [[ -z $first || $first != "$last" ]]; then
    printf 'doc/memory.svg says:\n%s\nthe last stop shows:\n%s\n' "$first" "$last"
    return 1
  fi
}

@test "each edit to try gives the result the README shows" {
  [[ -x $copy/build/pointers ]] || skip "the first command did not build the program"
  run_section "Try it yourself"
}

@test "the machine code of main is as the README shows it: 10 in the instruction, 9.999 a constant, in the optimised build; 10 stored in i and read through ptr1 in the debug build" {
  [[ -x $copy/build-debug/pointers ]] || skip "the tour's command did not build the debug build"
  # The excerpts, on the version the README names, once its own commands
  # have built both again.
  run_section "What the compiler made of it"

  # What the text claims, on whatever compiler version this is.
  local build main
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
  if ! grep -Eq $'^\tmov +DWORD PTR \\[rbp-0x[0-9a-f]+\\],0xa$' <<<"$main" ||
    ! grep -Eq $'^\tmov +eax,DWORD PTR \\[rax\\]$' <<<"$main"; then
    printf 'the debug build does not store 10 on the stack and read an int through a pointer:\n%s\n' "$main"
    return 1
  fi
}

@test "quotes main.cpp as it is" {
  # Each cpp block must be a run of main.cpp's lines, indentation aside; a
  # comment that ends a line in the README and not in main.cpp is the
  # README's own.
  local blocks=$BATS_TEST_TMPDIR/quoted
  awk -v out="$blocks" '/^```cpp$/ { n++; in_block = 1; next } /^```$/ { in_block = 0 }
    in_block { print > (out "." n) }' "$README"
  local quoted found=0
  for quoted in "$blocks".*; do
    [[ -e $quoted ]] || continue
    found=1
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
