# SPDX-FileCopyrightText: 2026 The pointers authors
# SPDX-License-Identifier: CC0-1.0

# Compares a transcript a run printed with the one the README shows.
#
#   awk -f tests/transcript.awk SHOWN PRINTED
#
# Exits 0 if they match, 1 if they do not. A line "…" in SHOWN stands for
# any number of lines of PRINTED. Every other line must match the next line
# of PRINTED once the parts that vary from run to run are masked: a process
# number, as "==1234==" or "process 1234", and each address, a hexadecimal
# number of four digits or more, in either case. A shorter one, such as an
# immediate operand or a small offset, is compared as it stands, but for an
# offset from a symbol, as objdump names a place in the executable
# (<_fini+0x70>), which moves with the code around it. Then the
# addresses of the lines matched are compared by the order in which each
# first appears: two lines that show one address in SHOWN must show one
# address, any address, in PRINTED, and two that show different ones must
# show different ones.

function without_pids_or_offsets(line) {
  gsub(/==[0-9]+==/, "==PID==", line)
  gsub(/process [0-9]+/, "process PID", line)
  gsub(/\+0x[0-9a-fA-F]+>/, "+0x?>", line)
  return line
}

# mawk, Debian's awk, has no bounded repetition, so four digits are spelled
# out.
function masked(line) {
  line = without_pids_or_offsets(line)
  gsub(/0x[0-9a-fA-F][0-9a-fA-F][0-9a-fA-F][0-9a-fA-F]+/, "0x?", line)
  return line
}

# The line with its process numbers masked and each address replaced by its
# order of first appearance in the lines of its side, whose addresses seen so
# far are in the array seen.
function numbered(line, seen,    out, address) {
  line = without_pids_or_offsets(line)
  out = ""
  while (match(line, /0x[0-9a-fA-F][0-9a-fA-F][0-9a-fA-F][0-9a-fA-F]+/)) {
    address = substr(line, RSTART, RLENGTH)
    if (!(address in seen))
      seen[address] = ++seen[""]
    out = out substr(line, 1, RSTART - 1) "@" seen[address]
    line = substr(line, RSTART + RLENGTH)
  }
  return out line
}

FNR == NR { shown[++shown_lines] = $0; next }
{ printed[++printed_lines] = $0 }

END {
  next_line = 1
  gap = 0
  for (s = 1; s <= shown_lines; s++) {
    if (shown[s] == "…") {
      gap = 1
      continue
    }
    while (next_line <= printed_lines && gap && masked(printed[next_line]) != masked(shown[s]))
      next_line++
    if (next_line > printed_lines || masked(printed[next_line]) != masked(shown[s]))
      exit 1
    if (numbered(shown[s], shown_seen) != numbered(printed[next_line], printed_seen))
      exit 1
    next_line++
    gap = 0
  }
  exit !(gap || next_line > printed_lines)
}
