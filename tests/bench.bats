#!/usr/bin/env bats
# SPDX-FileCopyrightText: 2026 The pointers authors
# SPDX-License-Identifier: CC0-1.0

# The start-up study's own arithmetic: bench/median.awk, with which
# bench/startup.sh gives a median, and bench/README.md's figures, whose
# ratios and differences must be what its counts make and whose text must
# give only figures its tables hold or make.

load test_helper

setup() {
  bench_readme=$POINTERS_SOURCE_DIR/bench/README.md
}

@test "gives the median of the numbers in any order, the mean of the middle two for an even count, and the lowest and highest" {
  # Each row: the numbers, the count expected, and what it must print, or
  # nothing where it must fail.
  local rows=(
    "1|1|1 (1–1)"
    "9 1 5 3 7|5|5 (1–9)"
    "2008 2232 2040 2040 2016 2048 2100 2090 2060|9|2048 (2008–2232)"
    "4 1 3 2|4|2.5 (1–4)"
    "1 2 3|4|"
    "|1|"
  )
  local row numbers count expected printed
  for row in "${rows[@]}"; do
    IFS='|' read -r numbers count expected <<<"$row"
    # shellcheck disable=SC2086 # the numbers are words
    printed=$(printf '%s\n' $numbers | sed '/^$/d' | awk -v count="$count" -f "$POINTERS_SOURCE_DIR/bench/median.awk") || printed=
    [[ $printed == "$expected" ]] || { printf 'of %s, counting %s: printed "%s", not "%s"\n' "$numbers" "$count" "$printed" "$expected"; return 1; }
  done
}

# The tables of bench/README.md as lines "TABLE ROW COLUMN CELL", TABLE and
# ROW counted from 1, the header left out, each cell without its padding.
table_cells() {
  awk -F '|' '
    /^[|]/ { if (!in_table) { tables++; rows = 0; in_table = 1 }
      if ($0 ~ /^[|][-:| ]+$/) next
      if (!header_seen[tables]++) next
      rows++
      for (c = 2; c < NF; c++) { cell = $c; gsub(/^ +| +$/, "", cell); print tables, rows, c - 1, cell }
      next }
    { in_table = 0 }' "$bench_readme"
}

# Prints each ratio to the floor, and each difference between the
# instruments, that is not what the counts of its table make, and fails if
# there is one. A table whose third column holds ratios ("2.13x") gives them
# for the counts in its second and fourth; one whose fourth holds
# differences ("+14,210") gives them between its second and third, and its
# second is the table before's.
arithmetic_faults() {
  table_cells | awk '
    {
      table = $1; row = $2; column = $3; cell = $0; sub(/^[0-9]+ [0-9]+ [0-9]+ /, "", cell)
      value[table, row, column] = cell; if (row > rows[table]) rows[table] = row
      if (column == 1 && cell ~ /^floor/) floor_row[table] = row
    }
    function number(text) { gsub(/[,x+]/, "", text); return text + 0 }
    function grouped(n,   text, out) {
      text = sprintf("%d", n < 0 ? -n : n)
      for (out = ""; length(text) > 3; text = substr(text, 1, length(text) - 3))
        out = "," substr(text, length(text) - 2) out
      return text out
    }
    END {
      for (table = 1; table in rows; table++) {
        if (value[table, 1, 3] ~ /x$/) {
          if (!(table in floor_row)) { print "table " table " has ratios and no floor"; failed = 1; continue }
          for (row = 1; row <= rows[table]; row++)
            for (column = 2; column <= 4; column += 2) {
              expected = sprintf("%.2fx", number(value[table, row, column]) / number(value[table, floor_row[table], column]))
              if (value[table, row, column + 1] != expected) {
                print "table " table ", " value[table, row, 1] ": " value[table, row, column + 1] " where the counts make " expected; failed = 1 }
            }
        } else if (value[table, 1, 4] ~ /^[+-]/) {
          for (row = 1; row <= rows[table]; row++) {
            if (value[table, row, 2] != value[table - 1, row, 2] || value[table, row, 1] != value[table - 1, row, 1]) {
              print "table " table ", " value[table, row, 1] ": single-stepped " value[table, row, 2] ", the table before says " value[table - 1, row, 1] ", " value[table - 1, row, 2]; failed = 1 }
            difference = number(value[table, row, 3]) - number(value[table, row, 2])
            expected = (difference < 0 ? "-" : "+") grouped(difference)
            if (value[table, row, 4] != expected) {
              print "table " table ", " value[table, row, 1] ": difference " value[table, row, 4] " where the counts make " expected; failed = 1 }
          }
        }
      }
      exit failed
    }'
}

@test "each ratio to the floor is what the counts make, and each difference between the instruments too" {
  arithmetic_faults
}

@test "gives in its account of the figures only figures its tables hold or make" {
  # The figures the tables make: every number a cell holds, the difference
  # of any two numbers of one column, and the spread of a cell's range.
  local made
  made=$(table_cells | awk '
    { cell = $0; sub(/^[0-9]+ [0-9]+ [0-9]+ /, "", cell); key = $1 " " $3
      gsub(/,/, "", cell); n = split(cell, part, /[^0-9.]+/); first = ""
      for (i = 1; i <= n; i++) if (part[i] ~ /^[0-9]+(\.[0-9]+)?$/) {
        print part[i] + 0; column[key, ++count[key]] = part[i] + 0
        if (first == "") first = part[i] + 0; else last = part[i] + 0 }
      if (cell ~ /–/ && n >= 2) print last - (cell ~ /\(/ ? part[2] : first) }
    END { for (key in count) for (a = 1; a <= count[key]; a++) for (b = 1; b <= count[key]; b++)
      if (column[key, a] > column[key, b]) print column[key, a] - column[key, b] }' | sort -u)
  # The figures of the account, the section "What the figures say", and of
  # the chart's description: numbers grouped in thousands, with two decimals,
  # or of KiB, alone or as "A to B", with "about" before them where they are
  # rounded.
  local number='([0-9]{1,3}(,[0-9]{3})+|[0-9]+\.[0-9]{2}|[0-9]+ KiB)'
  local figures figure value about failed=0
  mapfile -t figures < <(awk '/^## / { inside = ($0 == "## What the figures say") } inside || /^!\[/' "$bench_readme" |
    grep -oE "(about )?$number( to $number)?" | sed -E 's/ KiB//g; s/[^0-9]+$//; s/^(about )(.*) to /\1\2\n\1/; s/ to /\n/')
  ((${#figures[@]})) || { echo "bench/README.md gives no figure in its account"; return 1; }
  for figure in "${figures[@]}"; do
    about=0
    [[ $figure != about* ]] || about=1
    value=${figure#about }
    value=${value%%[^0-9.,]*}
    value=${value//,/}
    if ! awk -v value="$value" -v about="$about" '
      { if (about ? ($1 - value) ^ 2 <= (value / 100) ^ 2 : sprintf("%.2f", $1) == sprintf("%.2f", value)) found = 1 }
      END { exit !found }' <<<"$made"; then
      echo "the account gives $figure, which no table holds or makes"
      failed=1
    fi
  done
  return "$failed"
}
