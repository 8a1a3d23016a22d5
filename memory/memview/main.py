# SPDX-FileCopyrightText: 2026 The pointers authors
# SPDX-License-Identifier: CC0-1.0

"""The view as gdb runs it: settings, the run, and what it writes."""

import json
import os
import re
import sys
import traceback

import gdb

from . import Refused
from . import compare as comparing
from . import files, model, page, svg, table

STOP_LIMIT = 500
STEP_SECONDS = 3


def setting(name, default=None):
    """The value of the convenience variable $name, or the default."""
    value = gdb.convenience_variable(name)
    if value is None:
        return default
    if value.type.strip_typedefs().code in (gdb.TYPE_CODE_ARRAY, gdb.TYPE_CODE_PTR):
        return value.string()
    return int(value)


def positive(name, default):
    value = setting(name, default)
    if isinstance(value, str) and value.isdigit():
        value = int(value)
    if not isinstance(value, int) or value < 1:
        raise Refused("$%s must be a whole number of 1 or more, not %r" % (name, value))
    return value


def say(text):
    gdb.flush()
    sys.stdout.write(text + "\n")
    sys.stdout.flush()


def run_view():
    if setting("redraw") is not None:
        say(files.redraw(setting("redraw")))
        return True
    from . import capture  # the parts above need no running program
    stop_limit = positive("stop_limit", STOP_LIMIT)
    step_seconds = positive("step_seconds", STEP_SECONDS)
    compare_path = setting("compare")
    session = capture.Session(step_seconds)
    program = session.program
    source_of = lambda name, line: session.source.code(os.path.join(program.source_dir, name),
                                                       line)
    builder = model.Builder(source_of, program.compiler)
    directory = None
    if compare_path is None:
        directory = setting("memory_dir") or os.path.join(os.path.dirname(program.executable),
                                                          "memory")
        directory = files.prepare(directory)
    snapshots = setting("snapshots")
    kept = []

    def on_stop(snapshot, copy):
        if snapshots is not None:
            kept.append([snapshot, copy])
        for record in builder.feed(snapshot, copy):
            if directory is not None:
                if record["stop"] == 1:
                    # Said once the first stop has been read: a build the view
                    # cannot show is refused before it.
                    say("What is in memory at each stop of %s, as the %s debug build runs it: "
                        "address, declaration, size, bytes, value; * marks what changed."
                        % (os.path.basename(program.source), program.compiler))
                say("")
                say(table.table(record))
                files.write_stop(directory, record, stop_limit)

    ended, rest, errors, end_snapshot = capture.run_side_by_side(session, on_stop, stop_limit)
    ended = dict(ended or {"kind": "stopped"})
    if snapshots is not None:
        # What model.py is given, for its tests' fixtures.
        with open(snapshots, "w", encoding="utf-8") as out:
            json.dump({"compiler": program.compiler, "file": os.path.basename(program.source),
                       "source": session.source.lines(program.source), "stops": kept,
                       "ended": ended, "end": end_snapshot}, out, indent=None,
                       separators=(",", ":"))
    if not ended.pop("after_main", False):
        # The run did not end by main's return: a last stop says how.
        record = builder.end(end_snapshot, ended)
        if directory is not None:
            say("")
            say(table.table(record))
            files.write_stop(directory, record, stop_limit)
    source_text = session.source.lines(program.source)
    if compare_path is not None:
        ok = comparing.compare(builder.records, compare_path, program.compiler, say)
    else:
        say("")
        if rest:
            say("After the last stop, the program wrote %s" % json.dumps(rest, ensure_ascii=False))
        if errors:
            say("On standard error, it wrote %s" % json.dumps(errors, ensure_ascii=False))
        text = model.ended_text(ended)
        say(text[0].upper() + text[1:] + ".")
        files.write_page(directory, builder.records, os.path.basename(program.source),
                         source_text, stop_limit)
        say("%d stops, each drawn twice, and a page to step through them: %s"
            % (len(builder.records), os.path.join(capture.shown_path(directory), "index.html")))
        ok = True
    if setting("memcheck"):
        from . import memcheck
        ok = memcheck.check(session, builder, say) and ok
    return ok


def main():
    status = 1
    try:
        status = 0 if run_view() else 1
    except Refused as refused:
        sys.stdout.flush()
        sys.stderr.write("memory view: %s\n" % refused)
    except KeyboardInterrupt:
        sys.stderr.write("memory view: interrupted\n")
    except Exception as error:  # a fault of the view's own, said in one line
        if setting("debug"):
            traceback.print_exc()
        sys.stderr.write("memory view: failed: %s: %s (set $debug = 1 to see where)\n"
                         % (type(error).__name__, error))
    files.abandon()
    sys.stderr.flush()
    try:
        gdb.execute("kill inferiors %s" % " ".join(str(inferior.num) for inferior in
                                                   gdb.inferiors() if inferior.pid),
                    to_string=True)
    except gdb.error:
        pass
    gdb.execute("quit %d" % status)
