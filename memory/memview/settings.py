# SPDX-FileCopyrightText: 2026 The pointers authors
# SPDX-License-Identifier: CC0-1.0

"""The view's settings, each with its default, in one table: gdb's
parameters are made from it (memory-stop-limit and the rest), the batch
command reads the same settings from convenience variables set before
view.py ($stop_limit), and HACKING.md and the view's header are held to it
by the suite. Pure Python."""

from . import Refused


class Setting:
    """One setting: its name in the batch form ($NAME) and as gdb's
    parameter (memory-...), its kind ("text", "path", "count" or "switch"),
    its default, and what it does, as `help set` says it."""

    def __init__(self, name, kind, default, doc):
        self.name = name
        self.parameter = "memory-" + name.replace("memory_", "").replace("_", "-")
        self.kind = kind
        self.default = default
        self.doc = doc

    def parse(self, value):
        """The setting's value from what was given, or Refused in one line."""
        if value is None or value == "":
            return self.default
        if self.kind == "count":
            if isinstance(value, str) and value.strip().isdigit():
                value = int(value)
            if isinstance(value, bool) or not isinstance(value, int) or value < 1:
                raise Refused("%s must be a whole number of 1 or more, not %r"
                              % (self.shown(), value))
            return value
        if self.kind == "switch":
            if isinstance(value, str):
                if value.lower() in ("1", "on", "yes", "true"):
                    return True
                if value.lower() in ("0", "off", "no", "false"):
                    return False
                raise Refused("%s is on or off, not %r" % (self.shown(), value))
            return bool(value)
        return str(value)

    def shown(self):
        return "$%s" % self.name


SETTINGS = [
    Setting("memory_dir", "path", None,
            "The directory the view draws into: memory/ beside the executable unless set. "
            "What a run of the view drew there before is replaced; nothing else is."),
    Setting("stop_limit", "count", 500,
            "Stop after this many stops, saying so."),
    Setting("step_seconds", "count", 3,
            "Cut the run when one step of the source runs longer than this many seconds, "
            "unless the program is waiting for standard input."),
    Setting("compare", "path", None,
            "Draw nothing; compare the run with the pictures and the page in this directory, "
            "or with one picture."),
    Setting("redraw", "path", None,
            "Run nothing; draw the pictures and the page in this directory again from the "
            "records they hold."),
    Setting("memcheck", "switch", False,
            "Also run the program under valgrind's memcheck, and check every mark of set, "
            "not set, freed, leaked and undefined behaviour against what memcheck finds."),
    Setting("snapshots", "path", None,
            "Also write what gdb read at each stop to this file, as JSON: the fixtures of "
            "the view's own tests."),
    Setting("debug", "switch", False,
            "Show Python's traceback of a failure of the view's own."),
]

BY_NAME = {setting.name: setting for setting in SETTINGS}


def default(name):
    return BY_NAME[name].default


def read(name, given):
    """The value of the setting name, from what given(setting) finds of it
    (a convenience variable's, a parameter's, or None)."""
    setting = BY_NAME[name]
    return setting.parse(given(setting))
