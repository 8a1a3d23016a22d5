# SPDX-FileCopyrightText: 2026 The pointers authors
# SPDX-License-Identifier: CC0-1.0

# Applies an edit, shown as the lines of a diff without its header, to a
# file, and prints the file edited.
#
#   awk -f tests/apply_edit.awk EDIT FILE
#
# In EDIT a line starting with " " is kept, "-" removed and "+" added; an
# empty line is kept as an empty line. The kept and removed lines, in their
# order, must stand together somewhere in FILE; the first place they do is
# where the edit is made. Exits 1, printing nothing, if there is none.

FNR == NR {
  mark = substr($0, 1, 1)
  text = substr($0, 2)
  if (mark != "+")
    old[++old_lines] = text
  if (mark != "-")
    new[++new_lines] = text
  next
}
{ lines[++file_lines] = $0 }

END {
  for (at = 1; at + old_lines - 1 <= file_lines; at++) {
    for (k = 1; k <= old_lines && lines[at + k - 1] == old[k]; k++)
      ;
    if (k > old_lines)
      break
  }
  if (!old_lines || at + old_lines - 1 > file_lines)
    exit 1
  for (l = 1; l < at; l++)
    print lines[l]
  for (k = 1; k <= new_lines; k++)
    print new[k]
  for (l = at + old_lines; l <= file_lines; l++)
    print lines[l]
}
