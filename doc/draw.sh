#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The pointers authors
# SPDX-License-Identifier: CC0-1.0

# Draws the README's pictures again from runs: doc/memory/ from main.cpp,
# doc/memory/edits/ from main.cpp with each edit of the README in place,
# and doc/memory/examples/ from the programs in doc/examples/. Each picture
# of an edit or an example is the stop its record names (its key: the
# function, where, line, part and which time), drawn again by a debug build
# of what it shows, with the build's compiler, g++ unless CXX says.
#
#   doc/draw.sh
#
# Run it from anywhere; it works in a directory of its own and changes
# only the pictures, and main.cpp not at all.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cxx=${CXX:-g++}

# Runs the memory view on the source $1, built unoptimised with debugging
# information, drawing into the directory $2.
draw() {
  local source=$1 into=$2 extra=()
  [[ ${source##*/} != main.cpp ]] || extra=("$top/close_stdout.cpp")
  "$cxx" -std=c++17 -O0 -g -o "$into.exe" "$source" "${extra[@]}"
  # In an environment of its own, so that the stack's addresses, which move
  # with the size of the environment, are the same whoever draws them.
  env -i PATH="$PATH" LANG=C.UTF-8 \
    gdb -q -batch -ex "set \$memory_dir = \"$into\"" -x "$top/memory/view.py" "$into.exe" \
    </dev/null >"$into.log" 2>&1 || { cat "$into.log"; return 1; }
}

# The key of the stop a picture $1 holds.
key_of() {
  /usr/bin/python3 - "$1" <<'EOF'
import html, json, re, sys
text = open(sys.argv[1], encoding="utf-8").read()
match = re.search(r'<metadata id="record" data-view="\w+">(.*?)</metadata>', text, re.S)
print(json.loads(html.unescape(match.group(1)))["key"])
EOF
}

# Copies the picture of the stop with the key of the picture $2 from the
# run drawn in $1 over $2, the bytes view where $2 is one.
copy_stop() {
  local run=$1 picture=$2 key found view=values
  key=$(key_of "$picture")
  [[ $picture != *-bytes.svg ]] || view=bytes
  for found in "$run"/[0-9]*.svg; do
    if [[ $view == bytes && $found != *-bytes.svg ]] || [[ $view == values && $found == *-bytes.svg ]]; then
      continue
    fi
    if [[ $(key_of "$found") == "$key" ]]; then
      cp "$found" "$picture"
      return
    fi
  done
  echo "no stop $key in the run for $picture" >&2
  return 1
}

# main.cpp, into doc/memory/ itself.
draw "$top/main.cpp" "$work/main"
cp "$work/main"/[0-9]*.svg "$work/main/index.html" "$top/doc/memory/"

# Each edit: main.cpp with the edit's diff blocks in place, by its heading.
mapfile -t headings < <(sed -n '/^## Try it yourself$/,/^## /s/^### //p' "$top/README.md")
for picture in "$top"/doc/memory/edits/*.svg; do
  heading=
  for candidate in "${headings[@]}"; do
    awk -v heading="### $candidate" '/^### / { inside = ($0 == heading) } inside' "$top/README.md" |
      grep -qF "(doc/memory/edits/${picture##*/})" && heading=$candidate
  done
  [[ -n $heading ]] || { echo "no edit shows ${picture##*/}" >&2; exit 1; }
  run=$work/edit-${heading%%.*}
  if [[ ! -d $run ]]; then
    mkdir -p "$run.src"
    cp "$top/main.cpp" "$run.src/main.cpp"
    # The diffs under the heading, before the picture: an answer may edit
    # the file again before it shows one.
    awk -v heading="### $heading" -v shown="(doc/memory/edits/${picture##*/})" '
      /^### / { inside = ($0 == heading) } inside && index($0, shown) { inside = 0 }
      inside && /^```diff$/ { in_block = 1; next } in_block && /^```$/ { in_block = 0; printf "%c", 0; next }
      in_block { print }' "$top/README.md" |
      while IFS= read -r -d '' diff; do
        printf '%s' "$diff" >"$run.diff"
        awk -f "$top/tests/apply_edit.awk" "$run.diff" "$run.src/main.cpp" >"$run.next"
        mv "$run.next" "$run.src/main.cpp"
      done
    draw "$run.src/main.cpp" "$run"
  fi
  copy_stop "$run" "$picture"
done

# Each example program, by the name its pictures start with.
for picture in "$top"/doc/memory/examples/*.svg; do
  name=${picture##*/}
  name=${name%%-*}
  run=$work/example-$name
  [[ -d $run ]] || draw "$top/doc/examples/$name.cpp" "$run"
  copy_stop "$run" "$picture"
done
echo "drawn again: doc/memory/, $(find "$top/doc/memory/edits" "$top/doc/memory/examples" -name '*.svg' | wc -l) pictures of edits and examples"
