# SPDX-FileCopyrightText: 2026 The pointers authors
# SPDX-License-Identifier: CC0-1.0

"""The memory view: a run of a program's debug build, stop by stop, as
records of its memory, and the table, pictures and page drawn from them.

The modules that read the run import gdb (program, objects, heap, stepping,
runs, session, capture, memcheck, main, command); the rest are plain Python,
importable and tested without it. HACKING.md says what each part does."""

# The version of the records: a picture or a page holds the record it was
# drawn from, and one of another version is drawn again, not compared.
RECORD_VERSION = 4


class Refused(Exception):
    """A reason to stop, said on one line: a build or a program the view
    cannot show, or a setting it cannot take."""


class Interrupted(Exception):
    """The view was told to stop, by SIGINT (Ctrl-C) or the like: the
    signal's name."""
