# SPDX-FileCopyrightText: 2026 The pointers authors
# SPDX-License-Identifier: CC0-1.0

# What the benchmarks of the memory view share, sourced by them: the view of
# a revision, and numbers written as their tables write them.

# Prints the path of the memory view of the git revision $2 of the checkout
# $1, put under the directory $3, or of the checkout's own files for the
# revision "checkout".
view_of() {
  local top=$1 revision=$2 work=$3
  if [[ $revision == checkout ]]; then
    echo "$top/memory/view.py"
    return
  fi
  mkdir -p "$work/$revision"
  git -C "$top" archive "$revision" memory | tar -x -C "$work/$revision"
  echo "$work/$revision/memory/view.py"
}

# A number with its thousands grouped, as the other tables have them.
grouped() {
  sed -E ':a; s/([0-9])([0-9]{3})($|,)/\1,\2\3/; ta' <<<"$1"
}
