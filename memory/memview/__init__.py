# SPDX-FileCopyrightText: 2026 The pointers authors
# SPDX-License-Identifier: CC0-1.0

"""The memory view: a run of a program's debug build, stop by stop, as
records of its memory, and the table, pictures and page drawn from them.

Only capture.py needs gdb; the rest is plain Python, importable and tested
without it."""

# The version of the records: a picture or a page holds the record it was
# drawn from, and one of another version is drawn again, not compared.
RECORD_VERSION = 3


class Refused(Exception):
    """A reason to stop, said on one line: a build or a program the view
    cannot show, or a setting it cannot take."""


class Interrupted(Exception):
    """The view was told to stop, by SIGINT (Ctrl-C) or the like: the
    signal's name."""
