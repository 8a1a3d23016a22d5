# SPDX-FileCopyrightText: 2026 The pointers authors
# SPDX-License-Identifier: CC0-1.0

"""The view at gdb's prompt, as gdb's own commands are: each setting a gdb
parameter (help set memory-stop-limit, show memory-stop-limit), and the
command memory. In batch mode, view.py runs the view at once and quits,
with its settings from convenience variables set before it ($stop_limit).

Flat names, memory-stop-limit and not a prefix, "set memory": a prefix made
in Python crashes gdb 13.1 as it exits in batch mode."""

import os

import gdb

from . import Refused, main, settings


def batch_mode():
    """Whether gdb was started with -batch, where no prompt will come."""
    try:
        with open("/proc/self/cmdline", "rb") as source:
            words = source.read().split(b"\0")
    except OSError:
        return False
    return any(word in (b"-batch", b"--batch", b"-batch-silent", b"--batch-silent")
               for word in words)


KINDS = {"count": gdb.PARAM_ZUINTEGER, "switch": gdb.PARAM_BOOLEAN,
         "path": gdb.PARAM_OPTIONAL_FILENAME, "text": gdb.PARAM_STRING}


def parameter_class(setting):
    """A gdb.Parameter class for one setting, its help its doc."""

    class MemoryParameter(gdb.Parameter):
        __doc__ = setting.doc
        first = setting.doc.split(". ")[0].rstrip(".")
        set_doc = "Set: %s%s." % (first[0].lower(), first[1:])
        show_doc = "Show: %s%s." % (first[0].lower(), first[1:])

        def __init__(self):
            super().__init__(setting.parameter, gdb.COMMAND_DATA, KINDS[setting.kind])
            self.value = setting.default if setting.default is not None else (
                "" if setting.kind in ("path", "text") else 0)
            self.last = self.value

        def get_set_string(self):
            try:
                setting.parse(self.value)
            except Refused as refused:
                self.value = self.last
                raise gdb.GdbError("%s: %s" % (setting.parameter,
                                               str(refused).replace(setting.shown(),
                                                                    "it")))
            self.last = self.value
            return ""

        def get_show_string(self, value):
            if setting.kind == "path" and not value:
                return "%s is not set%s." % (setting.parameter, "; the view draws into memory/ "
                                             "beside the executable" if setting.name ==
                                             "memory_dir" else "")
            return "%s is %s." % (setting.parameter, value)

    return MemoryParameter


PARAMETERS = {}


def parameter(setting):
    """A setting as the prompt gives it: its parameter's value."""
    found = PARAMETERS.get(setting.name)
    if found is None:
        return None
    value = found.value
    if setting.kind == "path":
        return value or None
    return value


class Memory(gdb.Command):
    """Show what is in memory, as the memory view draws it.

memory: at a stop of the program, print a table of what is in memory there
and draw it, into the directory memory-dir says; a stop the view did not
step to cannot say which bytes were ever set, or which blocks on the heap
were allocated before.
memory run: run the program from the start under the view, as the batch
command does, stopping after each statement and drawing each stop, with a
page to step through them; gdb's settings and your breakpoints are as they
were after it, and Ctrl-C stops it and keeps what it drew."""

    def __init__(self):
        super().__init__("memory", gdb.COMMAND_DATA)

    def invoke(self, argument, from_tty):
        words = argument.split()
        view = main.View(parameter, interactive=True)
        if words == ["run"]:
            main.run(view)
        elif not words:
            main.run_moment(view)
        else:
            raise gdb.GdbError("memory: say memory, at a stop, or memory run, not %s"
                               % argument.strip())

    def complete(self, text, word):
        return [choice for choice in ("run",) if choice.startswith(text.strip())]


def load():
    """What view.py does as gdb reads it."""
    if batch_mode():
        main.batch()
        return
    for setting in settings.SETTINGS:
        if setting.name not in PARAMETERS:
            PARAMETERS[setting.name] = parameter_class(setting)()
    Memory()
    print("The memory view is loaded: type memory at a stop to see what is in memory there, "
          "or memory run to run %s under the view."
          % (os.path.basename(gdb.current_progspace().filename or "") or "the program"))
