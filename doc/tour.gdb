# SPDX-FileCopyrightText: 2026 The pointers authors
# SPDX-License-Identifier: CC0-1.0

# A tour of pointers' locals in gdb, on a build with debugging information:
#
#   gdb -q -batch -x doc/tour.gdb build-debug/pointers
#
# It stops in main on line 26, which prints the first value, once the three
# pointers hold their addresses, and shows what they hold, what they point
# at, where each object is and how big, and the bytes of i; then it lets the
# program run on.

set filename-display basename
set trace-commands on
break 26
run

print &i
print &d
print ptr1
print ptr2
print ptr3
print ptr1 == &i && ptr3 == &i
print &ptr1
print *ptr1
print *ptr2
print *ptr3
print sizeof(i)
print sizeof(d)
print sizeof(ptr1)
print sizeof(ptr2)
x/4xb &i
continue
