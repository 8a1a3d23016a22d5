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
# pointers reach; and it draws the stop twice, as values with boxes and
# arrows and as the bytes they are, into memory/ beside the executable, with
# a page, index.html, to step through them. memview/__init__.py says where
# each part of that lives; HACKING.md says how it is checked.
#
# Settings, with -ex before -x:
#   set $memory_dir = "DIR"   draw into DIR instead (~/ is the home
#                             directory's); what a run drew there before is
#                             replaced once this run is drawn whole, and
#                             nothing else: a file there under one of the
#                             view's names that it did not draw, or another
#                             run drawing there, stops it before the program
#                             runs
#   set $stop_limit = N       stop after N stops (500 unless set), saying so
#   set $step_seconds = N     cut the run when one step of the source runs
#                             longer than N seconds (3 unless set), unless
#                             the program is waiting for standard input
#   set $compare = "PATH"     draw nothing; compare the run with the pictures
#                             and the page in PATH, or with one picture
#   set $redraw = "PATH"      run nothing; draw the pictures and the page in
#                             PATH again from the records they hold
#   set $memcheck = 1         also run the program under valgrind's memcheck
#                             and check every mark of set, not set, freed
#                             and leaked against what memcheck tracks
#   set $snapshots = "FILE"   also write what gdb read at each stop to FILE, as
#                             JSON: the fixtures of the view's own tests
#   set $debug = 1            show Python's traceback of a failure
#
# It exits 0 when it did what it was asked, 1 when it could not, with one
# line that says why.

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from memview import main  # noqa: E402 -- the package lives beside this file

main.main()
