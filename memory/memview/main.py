# SPDX-FileCopyrightText: 2026 The pointers authors
# SPDX-License-Identifier: CC0-1.0

"""The view as gdb runs it: one run of the view, from its settings to the
table it prints and the pictures and page it draws; the batch command,
which runs it and quits gdb; and what is said when it cannot, or when it is
stopped."""

import atexit
import json
import os
import signal
import sys
import traceback

import gdb

from . import Interrupted, Refused
from . import compare as comparing
from . import files, model, settings, table
from .names import shown_path as names_of
from . import text as texts


# The most bytes of pictures a run draws: the run is cut once they are
# written, as it is at the stop limit.
WRITE_LIMIT = 256 << 20


def say(text):
    gdb.flush()
    sys.stdout.write(texts.plain(text, keep="\n") + "\n")
    sys.stdout.flush()


def complain(text):
    sys.stdout.flush()
    sys.stderr.write("memory view: %s\n" % texts.plain(text))
    sys.stderr.flush()


class View:
    """One run of the view, with the settings given(setting) finds."""

    def __init__(self, given, interactive=False):
        self.given = given
        self.interactive = interactive
        self.builder = None
        self.directory = None
        self.session = None
        self.program = None
        self.finished = False
        self.stop_limit = None
        self.written = 0
        self.memcheck = False
        self.drawn = False    # whether the page is written

    def setting(self, name):
        return settings.read(name, self.given)

    def run(self):
        """Does what the settings ask; returns whether it did."""
        if self.setting("redraw") is not None:
            say(files.redraw(os.path.expanduser(self.setting("redraw"))))
            return True
        # The parts above need no running program.
        from . import capture, session as sessions
        self.stop_limit = self.setting("stop_limit")
        step_seconds = self.setting("step_seconds")
        compare_path = self.setting("compare")
        session = self.session = sessions.Session(step_seconds, self.interactive)
        program = self.program = session.program
        source_of = lambda name, line: session.source.code(
            os.path.join(program.source_dir, name), line)
        builder = self.builder = model.Builder(source_of, program.compiler)
        if compare_path is None:
            self.directory = files.prepare(self.setting("memory_dir") or os.path.join(
                os.path.dirname(program.executable), "memory"))
        snapshots = self.setting("snapshots")
        kept = []
        self.memcheck = self.setting("memcheck")

        def on_stop(snapshot, copy):
            if snapshots is not None:
                kept.append([snapshot, copy])
            for record in builder.feed(snapshot, copy):
                self.show(record)

        ended, rest, errors, end_snapshot = capture.run_side_by_side(
            session, on_stop, self.stop_limit, lambda: len(builder.records))
        ended = dict(ended or {"kind": "stopped"})
        if snapshots is not None:
            # What model.py is given, for its tests' fixtures.
            with open(os.path.expanduser(snapshots), "w", encoding="utf-8") as out:
                json.dump({"compiler": program.compiler, "file": os.path.basename(program.source),
                           "source": session.source.lines(program.source), "stops": kept,
                           "ended": ended, "end": end_snapshot}, out, indent=None,
                          separators=(",", ":"))
        if rest and builder.records:
            # What the C library handed on only at the exit: the last stop
            # shows it, as the output so far.
            last = builder.records[-1]
            last["wrote"] = (last.get("wrote") or "") + rest
            last["notes"].append("the program's last output was written at its exit, where "
                                 "the C library flushed what it still held")
            if self.directory is not None:
                files.write_stop(self.directory, last, self.stop_limit)
        if not ended.pop("after_main", False):
            # The run did not end by main's return: a last stop says how.
            self.show(builder.end(end_snapshot, ended))
        if compare_path is not None:
            ok = comparing.compare(builder.records, os.path.expanduser(compare_path),
                                   program.compiler, say)
        else:
            say("")
            if rest:
                say("At its exit, after the last stop, the program printed %s" % texts.quoted(rest))
            if errors:
                say("On standard error, it wrote %s" % texts.quoted(errors))
            text = model.ended_text(ended)
            say(text[0].upper() + text[1:] + ".")
            self.write_page()
            ok = True
        if self.setting("memcheck"):
            from . import memcheck
            ok = memcheck.check(session, builder, say) and ok
        self.finished = True
        return ok

    def moment(self):
        """What is in memory where the program is stopped now, as a table
        and two pictures."""
        inferior = gdb.selected_inferior()
        if not inferior.pid:
            raise Refused("the program is not running: stop it somewhere first (break, then "
                          "run), or type memory run to run it under the view")
        from . import session as sessions
        from .runs import LEAD, Run
        session = self.session = sessions.Session(self.setting("step_seconds"),
                                                  interactive=True, moment=True)
        program = self.program = session.program
        run = Run(session, inferior.num, LEAD)
        run.thread = gdb.selected_thread()
        program.read_sections()
        snapshot = run.snapshot()
        if not snapshot["frames"]:
            raise Refused("the program is stopped outside its own code: finish, or up, to one "
                          "of its own functions, then memory")
        source_of = lambda name, line: session.source.code(
            os.path.join(program.source_dir, name), line)
        self.builder = model.Builder(source_of, program.compiler)
        record = self.builder.moment(snapshot)
        say(table.table(record))
        self.directory = files.prepare(self.setting("memory_dir") or os.path.join(
            os.path.dirname(program.executable), "memory"))
        names = files.write_moment(self.directory, record)
        say("Drawn twice: %s" % ", ".join(os.path.join(
            names_of(self.directory), name) for name in names))
        self.finished = True

    def show(self, record):
        """A stop: its table printed, its pictures drawn."""
        if self.directory is None:
            return
        if record["stop"] == 1:
            # Said once the first stop has been read: a build the view
            # cannot show is refused before it.
            say("%s runs twice, side by side, as the %s debug build: the second run tells "
                "which bytes the program set, and what the program does outside its memory, "
                "such as writing a file, it does twice%s. "
                "What is in memory at each stop: address, declaration, size, bytes, value; %s "
                "marks what changed."
                % (os.path.basename(self.program.source), self.program.compiler,
                   " (and a third time under memcheck)" if self.memcheck else "",
                   table.CHANGED))
        say("")
        say(table.table(record))
        self.written += files.write_stop(self.directory, record, self.stop_limit)
        if self.written > WRITE_LIMIT and self.session is not None:
            self.session.enough = "the pictures reached %d MB, the most the view draws" \
                % (WRITE_LIMIT >> 20)

    def write_page(self):
        source = self.session.source.lines(self.program.source)
        files.write_page(self.directory, self.builder.records,
                         os.path.basename(self.program.source), source, self.stop_limit)
        self.drawn = True
        records = self.builder.records
        ends = bool(records) and records[-1]["where"] == "end"
        say("%d stops%s, each drawn twice, and a page to step through them: %s"
            % (len(records) - ends, " and the end" if ends else "",
               os.path.join(names_of(self.directory), "index.html")))

    def stopped(self, how):
        """The view was stopped: the stops drawn so far are kept, with a page
        to step through them and a last stop that says so, unless the page
        was written already, as when the signal came as it was written or
        memcheck ran."""
        if (self.finished and not self.drawn) or self.builder is None or \
                not self.builder.records or self.directory is None:
            complain("stopped by %s, before it had drawn a stop" % how)
            return
        try:
            if not self.drawn:
                record = self.builder.end(None, {"kind": "interrupted", "signal": how})
                files.write_stop(self.directory, record, self.stop_limit)
                self.write_page()
        except Exception as error:  # drawing what there is is all that is left to do
            complain("stopped by %s, and could not write the page: %s" % (how, error))
            return
        complain("stopped by %s: the page holds the %d stops drawn so far"
                 % (how, len(self.builder.records)))

    def clean_up(self):
        # What a run not drawn to its end staged is taken back.
        files.abandon()
        if self.session is not None:
            self.session.clean_up()


def run(view):
    """Runs the view, saying in one line why where it cannot; its status."""
    try:
        return 0 if view.run() else 1
    except Refused as refused:
        if not stopped_by_signal(view):
            complain(refused)
    except (Interrupted, KeyboardInterrupt) as interrupted:
        if isinstance(interrupted, Interrupted):
            hold_signals()
            view.stopped(str(interrupted))
        elif not stopped_by_signal(view):
            view.stopped("an interrupt, SIGINT or SIGTERM")
    except Exception as error:  # a fault of the view's own, said in one line
        if stopped_by_signal(view):
            return 1
        if view.setting("debug"):
            traceback.print_exc()
        complain("failed: %s: %s (set $debug = 1 to see where)"
                 % (type(error).__name__, texts.plain(error)))
    finally:
        view.clean_up()
    return 1


def stopped_by_signal(view):
    """Stops the view, if a signal taken came, whatever it failed with
    then: gdb sees SIGINT too, and fails the command it is running with
    Quit, or raises KeyboardInterrupt. Whether one came."""
    from .session import STOP
    name = STOP.came()
    if name is None:
        return False
    hold_signals()
    view.stopped(name)
    return True


def run_moment(view):
    """The memory command at a stop: what is in memory there, or one line
    saying why it cannot be shown."""
    try:
        view.moment()
    except Refused as refused:
        complain(refused)
    except Exception as error:  # a fault of the view's own, said in one line
        if view.setting("debug"):
            traceback.print_exc()
        complain("failed: %s: %s (set memory-debug on to see where)"
                 % (type(error).__name__, texts.plain(error)))
    finally:
        view.clean_up()


def convenience(setting):
    """A setting as the batch command gives it: a convenience variable set
    before view.py, such as $stop_limit."""
    value = gdb.convenience_variable(setting.name)
    if value is None:
        return None
    if value.type.strip_typedefs().code in (gdb.TYPE_CODE_ARRAY, gdb.TYPE_CODE_PTR):
        return value.string()
    return int(value)


def batch():
    """The batch command: gdb -q -batch -x memory/view.py PROGRAM."""
    view = View(convenience)

    def at_exit():
        # gdb ends itself on SIGHUP and the like, and runs this as it goes:
        # the quit it was given is raised as KeyboardInterrupt at the first
        # line of Python run, the one before this.
        if not view.finished:
            view.stopped("a signal that ended gdb")
            view.clean_up()
            os._exit(1)

    sys.unraisablehook = quiet_interrupt(sys.unraisablehook)
    atexit.register(at_exit)
    atexit.register(lambda: None)
    take_signals()
    status = run(view)
    view.finished = True
    # The run is over: a signal from now on is held and goes unheeded, and
    # one that came since the view last looked, as it wrote the page, stops
    # it all the same.
    hold_signals()
    if status == 0 and stopped_by_signal(view):
        status = 1
    try:
        gdb.execute("kill inferiors %s" % " ".join(str(inferior.num) for inferior in
                                                   gdb.inferiors() if inferior.pid),
                    to_string=True)
    except gdb.error:
        pass
    gdb.execute("quit %d" % status)


# The signals that stop the view in batch mode.
TAKEN = (signal.SIGINT, signal.SIGTERM)


def take_signals():
    """Makes SIGINT and SIGTERM stop the view between two steps, cutting
    short the one running (session.STOP), never in the middle of its own
    work. Left to gdb, SIGTERM ends gdb inside whatever command it is
    running, and the view's exit handler runs there, its words kept as
    that command's output; so Python's handler takes it. SIGINT gdb keeps
    handling (it puts its own handler back whenever it calls Python) and
    hands to Python's, whose default raises KeyboardInterrupt at whatever
    line of the view runs next. Python's handler writes each signal's
    number to the wakeup pipe as it comes, whatever gdb is doing; the
    view's handler, which Python runs between two lines, only holds the
    signals from then on."""
    from .session import STOP
    reader, writer = os.pipe2(os.O_NONBLOCK | os.O_CLOEXEC)
    signal.set_wakeup_fd(writer)
    for number in TAKEN:
        signal.signal(number, lambda number, frame: hold_signals())
        # What the signal interrupts goes on, as with gdb's own handlers.
        signal.siginterrupt(number, False)
    STOP.take(reader)


def hold_signals():
    """Blocks the signals taken, once one has come or the run is over: a
    second would stop the view again as it stops, and as gdb quits, it
    hands SIGINT to a Python it has already ended, and crashes. gdb's own
    threads and the view's block them already; the programs gdb starts
    begin with none blocked."""
    from .session import STOP
    if STOP.pipe is not None:
        signal.pthread_sigmask(signal.SIG_BLOCK, TAKEN)


def quiet_interrupt(hook):
    """An unraisable-exception hook that says nothing of the interrupt gdb
    raises as it ends."""
    def quiet(unraisable):
        if not isinstance(unraisable.exc_value, KeyboardInterrupt):
            hook(unraisable)
    return quiet


# What the view's file calls, in batch mode.
main = batch
