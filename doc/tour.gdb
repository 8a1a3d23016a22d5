# SPDX-FileCopyrightText: 2026 The pointers authors
# SPDX-License-Identifier: CC0-1.0

# A tour of pointers' locals in gdb, on a build with debugging information:
#
#   gdb -q -batch -x doc/tour.gdb build-debug/pointers
#
# It stops in main on the line that prints the first value, once the three
# pointers hold their addresses, shows what they hold and what they point
# at, writes 42 through ptr3, and lets the program run on.

set filename-display basename

# The stop is the line that writes the value read through ptr1, found in the
# source rather than given by number, so that an edit above it cannot move
# the stop to another line. If the line is gone, the tour stops here.
python
import gdb, os, re
main = gdb.lookup_global_symbol("main")
if main is None or main.symtab is None:
    raise gdb.GdbError("main has no debugging information: build with "
                       "-DCMAKE_BUILD_TYPE=Debug")
source = main.symtab.fullname()
with open(source) as lines:
    number = next((n for n, text in enumerate(lines, 1)
                   if re.search(r"cout << \*ptr1 << ", text)), None)
if number is None:
    raise gdb.GdbError("no line of %s prints *ptr1" % source)
gdb.Breakpoint("%s:%d" % (os.path.basename(source), number))
end

set trace-commands on
run

print &i
print &d
print ptr1
print ptr2
print ptr3
print ptr1 == &i && ptr3 == &i
print ptr2 == &d
print *ptr1
print *ptr2
print *ptr3
print sizeof(i)
print sizeof(d)
print sizeof(ptr1)
print sizeof(ptr2)

set var *ptr3 = 42
print i
print *ptr1
continue
