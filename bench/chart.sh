#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The pointers authors
# SPDX-License-Identifier: CC0-1.0

# Draws the instructions of each row of a start-up run against the floor's,
# as a bar chart in SVG, with gnuplot.
#
#   bench/chart.sh <bench/README.md >bench/startup.svg
#
# It reads the first table that bench/startup.sh prints, wherever it stands
# in its input, and takes each row's name, its instructions in the empty
# environment and their ratio to the floor's. The axis reaches a little
# past the longest row within five times the floor, so that the rows near
# the floor can be told apart; a longer row runs off its edge, and its label
# says so. The same table draws the same chart, byte for byte, with one
# version of gnuplot, which names itself in the chart's <desc>.
set -euo pipefail

# name, instructions, the length of its bar and its label, tab-separated,
# one line per row, top row first; then the end of the axis on a line of its
# own.
table=$(awk -F ' *[|] *' '
  /^[|] program [|] instructions, empty environment [|]/ { in_table = 1; next }
  in_table && /^[|]---/ { next }
  in_table && /^[|]/ {
    rows++; name[rows] = $2; shown[rows] = $3; ratio[rows] = $4
    gsub(",", "", $3); count[rows] = $3 + 0
    if ($2 ~ /^floor/) floor = count[rows]
    next
  }
  in_table { exit }
  END {
    if (!rows || !floor) exit 1
    for (r = 1; r <= rows; r++) if (count[r] <= 5 * floor && count[r] > longest) longest = count[r]
    end = longest * 1.15
    for (r = 1; r <= rows; r++) {
      label = count[r] > end ? ratio[r] ", " shown[r] ", cut short" : ratio[r]
      printf "%s\t%d\t%d\t%s\n", name[r], count[r], (count[r] > end ? end : count[r]), label
    }
    printf "%d\n", end
  }') || { echo "chart.sh: no table of start-up figures with a floor row in the input" >&2; exit 1; }
command -v gnuplot >/dev/null || { echo "chart.sh: needs gnuplot" >&2; exit 1; }
rows=$(sed '$d' <<<"$table")
axis_end=$(tail -n 1 <<<"$table")
floor=$(awk -F '\t' '$1 ~ /^floor/ { print $2 }' <<<"$rows")
count=$(wc -l <<<"$rows")

# The C.UTF-8 locale lets gnuplot write its labels in UTF-8 whatever the
# caller's locale.
LC_ALL=C.UTF-8 gnuplot <<EOF
set terminal svg size 900,$((80 + 34 * count)) noenhanced font "DejaVu Sans,12" background "#ffffff"
set encoding utf8
set datafile separator "\t"
set title "Instructions from exec to exit, in an empty environment, against the floor" font ",14"
set border 3
set xtics nomirror format "%.0s%c" scale 0.5
set ytics nomirror scale 0
set grid xtics lc rgb "#d0d7de"
set xrange [0:$axis_end]
set yrange [$count - 0.4:-0.9]
set lmargin 44
set rmargin 22
set style fill solid 1.0 noborder
set key off
set arrow from $floor, graph 0 to $floor, graph 1 nohead lc rgb "#57606a" dashtype 2 lw 1.5
set label "floor, 1.00x" at $floor, -0.75 center textcolor rgb "#57606a"
\$rows << END
$rows
END
plot \$rows using (\$3 / 2):0:(\$3 / 2):(0.32):yticlabels(1) with boxxyerror lc rgb "#1d4ed8", \
     \$rows using 3:0:(" " . stringcolumn(4)) with labels left offset 0.3, 0 textcolor rgb "#1f2328"
EOF
