# SPDX-FileCopyrightText: 2026 The pointers authors
# SPDX-License-Identifier: CC0-1.0

# The memory view, run by gdb on a debug build:
#
#   gdb -q -batch -x memory/view.py build-debug/pointers
#
# It runs the program and stops before main's first statement, after each
# statement, and before the first statement of each of the program's own
# functions it calls. At each stop it prints a table of what is in memory:
# every frame of the program's own functions, the heap blocks its code
# allocated, its globals and static locals, and the string literals its
# pointers reach; what the statement read and wrote, through which
# pointers, and any rule of the language it broke; and it draws the stop
# twice, as values with boxes and arrows and as the bytes they are, into
# memory/ beside the executable, with a page, index.html, to step through
# them. The program runs twice, side by side, and a third time under
# $memcheck: what it does outside memory, it does as many times. HACKING.md
# says where each part of the view lives and how it is checked.
#
# Settings, with -ex before -x (memview/settings.py holds each default):
#   set $memory_dir = "DIR"   draw into DIR instead; what a run drew there
#                             before is replaced
#   set $stop_limit = N       stop after N stops (500 unless set), saying so
#   set $step_seconds = N     cut the run when one step of the source runs
#                             longer than N seconds (3 unless set), unless
#                             the program is waiting for standard input
#   set $compare = "PATH"     draw nothing; compare the run with the pictures
#                             and the page in PATH, or with one picture
#   set $redraw = "PATH"      run nothing; draw the pictures and the page in
#                             PATH again from the records they hold
#   set $memcheck = 1         also run the program under valgrind's memcheck
#                             and check every mark of set, not set, freed,
#                             leaked and undefined against what it finds
#   set $snapshots = "FILE"   also write what gdb read at each stop to FILE, as
#                             JSON: the fixtures of the view's own tests
#   set $debug = 1            show Python's traceback of a failure
#
# At gdb's prompt, `source memory/view.py` gives the command `memory`: at
# any stop, `memory` prints and draws what is in memory there, and `memory
# run` does what the batch command does. The same settings are gdb
# parameters there: `help set memory-stop-limit`, `show memory-stop-limit`.
#
# It exits 0 when it did what it was asked, 1 when it could not, with one
# line that says why. Stopped by Ctrl-C or a signal, it keeps the stops it
# has drawn, with their page, says so, and exits 1.

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from memview import command  # noqa: E402 -- the package lives beside this file

command.load()
