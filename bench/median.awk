# SPDX-FileCopyrightText: 2026 The pointers authors
# SPDX-License-Identifier: CC0-1.0

# Prints the median of the numbers on its input, one a line, in any order,
# with the lowest and the highest beside it: "MEDIAN (LOWEST–HIGHEST)". The
# median of an even count of numbers is the mean of the two in the middle.
# Exits 1, printing nothing, unless the input holds COUNT numbers.
#
#   awk -v count=COUNT -f bench/median.awk

{ value[NR] = $1 + 0 }

END {
  if (NR == 0 || NR != count)
    exit 1
  for (i = 2; i <= NR; i++) {
    v = value[i]
    for (j = i - 1; j >= 1 && value[j] > v; j--)
      value[j + 1] = value[j]
    value[j + 1] = v
  }
  if (NR % 2)
    median = value[(NR + 1) / 2]
  else
    median = (value[NR / 2] + value[NR / 2 + 1]) / 2
  printf "%s (%s–%s)\n", median, value[1], value[NR]
}
