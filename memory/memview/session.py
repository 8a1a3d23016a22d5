# SPDX-FileCopyrightText: 2026 The pointers authors
# SPDX-License-Identifier: CC0-1.0

"""gdb set up for the view, and what a run needs around it: gdb's stop and
exit events, a watchdog that cuts a step that runs too long, the session's
standard input handed to each run, what stops the view in batch mode, and
the program's source as read."""

import contextlib
import glob
import os
import re
import select
import shlex
import shutil
import signal
import sys
import tempfile
import threading

import gdb

from . import Interrupted, Refused, x86
from .source import code_line, statement_at, statement_lines
from .names import shown_path
from .program import Program

# Where the C++ library starts every catch block: a step that throws is
# stopped there, and goes on into the catch block of the program's.
CATCH = "__cxa_begin_catch"


class Events:
    """gdb's stop and exit events, kept for the run that had them."""

    def __init__(self):
        self.stops = {}
        self.exits = {}
        gdb.events.stop.connect(self.on_stop)
        gdb.events.exited.connect(self.on_exit)

    def on_stop(self, event):
        self.stops[gdb.selected_inferior().num] = event

    def on_exit(self, event):
        inferior = getattr(event, "inferior", None)
        number = inferior.num if inferior is not None else gdb.selected_inferior().num
        self.exits[number] = getattr(event, "exit_code", None)

    def disconnect(self):
        gdb.events.stop.disconnect(self.on_stop)
        gdb.events.exited.disconnect(self.on_exit)


def environment(shown):
    """NAME -> VALUE from what show environment prints."""
    found = {}
    for line in (shown or "").split("\n"):
        if "=" in line:
            name, value = line.split("=", 1)
            found[name] = value
    return found


class Watchdog:
    """Cuts a step of the source that runs longer than the session's step
    time, by interrupting the program, unless it is waiting for standard
    input: one thread for the whole session, armed for each step."""

    def __init__(self, session):
        self.session = session
        self.ready = threading.Condition()
        self.armed = None          # (pid, the run to tell of waiting for input)
        self.serial = 0
        self.cut = threading.Event()
        start_thread(self.watch)

    def arm(self, pid, hint, run):
        with self.ready:
            self.cut = threading.Event()
            self.armed = (pid, run if hint else None)
            self.serial += 1
            self.ready.notify()
            return self.cut

    def disarm(self):
        with self.ready:
            self.armed = None
            self.serial += 1
            self.ready.notify()

    def watch(self):
        with self.ready:
            while True:
                while self.armed is None:
                    self.ready.wait()
                serial = self.serial
                stdin = self.session.stdin
                if stdin is not None and not stdin.wanted.is_set():
                    # Standard input read only once the program waits for
                    # it: looked at every tenth of a second meanwhile.
                    waited = 0.0
                    while waited < self.session.step_seconds and not self.ready.wait_for(
                            lambda: self.serial != serial, INPUT_TICK):
                        waited += INPUT_TICK
                        if self.armed and waits_for_input(self.armed[0]):
                            stdin.want()
                            break
                    if self.serial != serial:
                        continue
                elif self.ready.wait_for(lambda: self.serial != serial,
                                         self.session.step_seconds):
                    continue
                if self.armed is None:
                    continue
                pid, run = self.armed
                if waits_for_input(pid):
                    if self.session.stdin is not None:
                        self.session.stdin.want()
                    if run is not None and not run.waiting_hint:
                        run.waiting_hint = True
                        self.session.hint("the program waits for standard input: type it, "
                                          "or end it with Ctrl-D")
                    continue
                if pid > 0:
                    self.cut.set()
                    try:
                        os.kill(pid, signal.SIGINT)
                    except OSError:
                        pass
                self.armed = None


# Every signal, as a set of numbers: signal.valid_signals() makes each an
# enum member, which takes longer than a step.
ALL_SIGNALS = set(int(number) for number in signal.valid_signals())


def start_thread(target):
    """Starts a thread with every signal blocked in it, as gdb's own are:
    a SIGCHLD delivered to it instead of to gdb would leave gdb waiting for
    it for ever. A thread takes the signal mask of the one that starts it."""
    old = signal.pthread_sigmask(signal.SIG_BLOCK, ALL_SIGNALS)
    try:
        threading.Thread(target=target, daemon=True).start()
    finally:
        signal.pthread_sigmask(signal.SIG_SETMASK, old)


def waits_for_input(pid):
    """Whether the process is blocked reading its standard input."""
    try:
        with open("/proc/%d/syscall" % pid) as syscall:
            fields = syscall.read().split()
    except OSError:
        return False
    return len(fields) > 1 and fields[0] == "0" and int(fields[1], 16) == 0


class Stop:
    """SIGINT and SIGTERM, once batch mode has taken them from gdb
    (main.take_signals), from the pipe Python writes each one's number to
    as it comes: the first is noted, the step the program is running is cut
    short, and the view stops at the end of that step, or before the next,
    with Interrupted. So it stops between two steps, with every stop it read
    drawn whole, never inside its own work, as between making a file and
    noting it, which would leave the file behind. The pipe is read under
    the lock by whoever asks first, the thread that cuts the step or the
    view asking whether a signal came (came), so that the answer never
    waits on the thread."""

    def __init__(self):
        self.lock = threading.Lock()
        self.pipe = None      # the pipe's reading end, once the signals are taken
        self.signal = None    # the name of the first that came
        self.pid = None       # the process running a step, while it runs

    def take(self, pipe):
        self.pipe = pipe
        start_thread(self.watch)

    def watch(self):
        while True:
            select.select([self.pipe], [], [])
            with self.lock:
                self.collect()
                if self.signal is not None and self.pid:
                    try:
                        os.kill(self.pid, signal.SIGINT)
                    except OSError:
                        pass

    def collect(self):
        """Notes what the pipe holds, with the lock held."""
        if self.pipe is None:
            return
        try:
            numbers = os.read(self.pipe, 64)
        except BlockingIOError:
            return
        for number in numbers:
            self.signal = self.signal or signal.Signals(number).name

    def came(self):
        """The name of the signal that stopped the view, or None."""
        with self.lock:
            self.collect()
            return self.signal

    def check(self):
        """After a step: the signal the thread has noted, if any, as
        Interrupted; one it has not noted yet stops the view a step later."""
        if self.signal is not None:
            raise Interrupted(self.signal)

    @contextlib.contextmanager
    def step(self, pid):
        """Around a step the process pid runs, which a signal that comes
        meanwhile cuts short; one that came before it stops the view
        instead. Under the lock, a signal comes either before the step
        starts or while it runs."""
        with self.lock:
            self.check()
            self.pid = pid
        try:
            yield
        finally:
            with self.lock:
                self.pid = None


STOP = Stop()


# The session: both runs, side by side.

class Source:
    """The program's source files, as read."""

    def __init__(self):
        self.files = {}

    def lines(self, path):
        if path not in self.files:
            try:
                with open(path, encoding="utf-8", errors="surrogateescape") as source:
                    self.files[path] = source.read().split("\n")
            except OSError:
                self.files[path] = []
        return self.files[path]

    def code(self, path, line):
        return code_line(self.lines(path), line)

    def statement(self, path, line):
        return statement_at(lambda number: self.code(path, number), line)

    def statement_lines(self, path, line):
        return statement_lines(lambda number: self.code(path, number), line)


class StandardInput:
    """The session's standard input, handed to each run through a FIFO of
    its own: both read the same bytes, whether they come from a terminal or a
    redirect."""

    def __init__(self, work, count, lazy=False):
        self.paths = []
        self.queues = []
        # At gdb's prompt, standard input is also where the learner's next
        # commands come from: it is read only once the program waits for
        # it, and no more once the view's run has ended.
        self.wanted = threading.Event()
        if not lazy:
            self.wanted.set()
        self.stop_read, self.stop_write = os.pipe()
        for number in range(count):
            path = os.path.join(work, "stdin-%d" % number)
            os.mkfifo(path)
            self.paths.append(path)
            self.queues.append(QueueWriter(path))
        start_thread(self.read)

    def want(self):
        self.wanted.set()

    def stop(self):
        os.write(self.stop_write, b"x")
        self.wanted.set()

    def read(self):
        while True:
            self.wanted.wait()
            try:
                ready, _, _ = select.select([0, self.stop_read], [], [])
            except (OSError, ValueError):
                ready = [0]
            if self.stop_read in ready:
                return
            try:
                data = os.read(0, 65536)
            except OSError:
                data = b""
            for queue in self.queues:
                queue.put(data)
            if not data:
                return


class QueueWriter:
    def __init__(self, path):
        self.path = path
        self.items = []
        self.ready = threading.Condition()
        start_thread(self.write)

    def put(self, data):
        with self.ready:
            self.items.append(data)
            self.ready.notify()

    def write(self):
        try:
            descriptor = os.open(self.path, os.O_WRONLY)
        except OSError:
            return
        while True:
            with self.ready:
                while not self.items:
                    self.ready.wait()
                data = self.items.pop(0)
            if not data:
                os.close(descriptor)
                return
            try:
                os.write(descriptor, data)
            except OSError:
                return


PRINTERS_LOADED = False
# How often the watchdog looks whether the program waits for input, where
# standard input is read only once it does.
INPUT_TICK = 0.1

# What the view sets in gdb for its run, each put back as it was after it.
GDB_SETTINGS = [
    ("suppress-cli-notifications", "on"), ("pagination", "off"),
    ("print inferior-events", "off"), ("confirm", "off"),
    ("disassembly-flavor", x86.DISASSEMBLY_FLAVOR), ("inferior-tty", "/dev/null"),
    ("width", "0"), ("print thread-events", "off"),
    # Each step resumes both inferiors' breakpoints; kept inserted, they
    # are not taken out and put back at every stop, which halves the time
    # of a step.
    ("breakpoint always-inserted", "on"),
    ("debuginfod enabled", "off"),
]


class Session:
    """gdb set up for the view, and the runs it steps. Interactive, at gdb's
    prompt, its runs are inferiors of their own, which go once it ends."""

    def __init__(self, step_seconds, interactive=False, moment=False):
        self.step_seconds = step_seconds
        self.interactive = interactive
        self.saved = {}
        for name, value in GDB_SETTINGS:
            try:
                self.saved[name] = gdb.parameter(name)
                gdb.execute("set %s %s" % (name, value), to_string=True)
            except (gdb.error, RuntimeError):
                pass
        # The program is started by a shell, which sends its output to a file:
        # a POSIX one, whatever the reader's login shell. The program's own
        # environment keeps the reader's: gdb took it when it started.
        self.shell = os.environ.get("SHELL")
        os.environ["SHELL"] = "/bin/sh"
        self.temporaries = []         # directories to remove once the view ends
        self.processes = []           # processes to end once the view ends
        self.added = []               # inferiors the view added
        self.stdin = None             # the program's standard input, once it runs
        self.runs = {}                # inferior number -> Run
        self.points = {}              # the view's breakpoints, by pc or function
        self.enough = None            # why the run is to be cut, once it is
        self.own_breakpoints = []     # the learner's, disabled while the view runs
        self.source = Source()
        # The program's arguments, read before a run sets gdb's to the
        # redirections of its own.
        self.program_arguments = self.arguments()
        self.events = Events()
        try:
            self.program = Program(self.source, moment)
        except BaseException:
            self.clean_up()
            raise
        # Where the lead stopped after each step, for a run that follows it,
        # and the library templates whose allocations it watches.
        self.targets = []
        self.templates = []
        self.watchdog = Watchdog(self)
        self.printers()

    def printers(self):
        """The libstdc++ pretty-printers, which gdb loads only beside the
        shared library: the debug build links it statically. Once a gdb."""
        global PRINTERS_LOADED
        if PRINTERS_LOADED:
            return
        PRINTERS_LOADED = True
        for directory in sorted(glob.glob("/usr/share/gcc*/python")):
            if os.path.isdir(os.path.join(directory, "libstdcxx")):
                if directory not in sys.path:
                    sys.path.insert(0, directory)
                try:
                    from libstdcxx.v6.printers import register_libstdcxx_printers
                    register_libstdcxx_printers(None)
                except Exception:  # a library's printers are its own affair
                    pass
                return

    def quietly(self, command):
        """Runs a gdb command with whatever gdb says about it sent nowhere:
        some of it goes straight to gdb's standard output, past to_string."""
        gdb.flush()
        sys.stdout.flush()
        saved = os.dup(1)
        nowhere = os.open(os.devnull, os.O_WRONLY)
        os.dup2(nowhere, 1)
        try:
            return gdb.execute(command, to_string=True)
        finally:
            gdb.flush()
            os.dup2(saved, 1)
            os.close(saved)
            os.close(nowhere)

    def hint(self, text):
        os.write(1, ("(%s)\n" % text).encode())

    def heap_of(self, number):
        """The heap of the run in the inferior number, or None."""
        run = self.runs.get(number)
        return run.heap if run is not None else None

    def set_aside_breakpoints(self):
        """The learner's own breakpoints, disabled while the view runs, so
        that none stops it where it does not look; put back after."""
        for breakpoint in gdb.breakpoints() or ():
            if breakpoint.is_valid() and breakpoint.enabled and not getattr(
                    breakpoint, "internal", False) and breakpoint.number > 0:
                self.own_breakpoints.append((breakpoint, True))
                breakpoint.enabled = False

    def start(self, run, launch, at_entry=None):
        """Brings the run's inferior to main: launch() starts it, or attaches
        to it, and runs it on until main's breakpoint stops it. The one way a
        run of the view starts, whichever kind of run it is. at_entry, if
        given, is called at main's first instruction, before main has made
        its frame, where a breakpoint stops the run on the way."""
        run.select()
        main = gdb.Breakpoint("main", internal=True)
        run.breakpoints.append(main)
        entry = None
        if at_entry is not None and all(location.address != self.main_address
                                        for location in main.locations):
            entry = gdb.Breakpoint("*0x%x" % self.main_address, internal=True)
        self.events.stops.pop(run.number, None)
        self.events.exits.pop(run.number, None)
        try:
            launch()
            if entry is not None and run.number not in self.events.exits and \
                    gdb.newest_frame().pc() == self.main_address:
                at_entry()
                entry.delete()
                self.quietly("continue")
        finally:
            if entry is not None and entry.is_valid():
                entry.delete()
        if run.number in self.events.exits:
            raise Refused("the program ended before main")
        frame = gdb.newest_frame()
        if self.program.function(frame) is None or not self.program.function(frame).is_main:
            raise Refused("the program did not stop in main")
        architecture = frame.architecture().name()
        if architecture != "i386:x86-64":
            raise Refused("the memory view reads x86-64 programs only, and %s is %s"
                          % (shown_path(self.program.executable), architecture))
        self.program.read_sections()
        self.runs[run.number] = run
        if CATCH not in self.points:
            # For every run: where the C++ library starts a catch block. A
            # program with no exceptions has none, and the breakpoint no
            # location.
            try:
                self.points[CATCH] = gdb.Breakpoint(CATCH, internal=True)
            except (gdb.error, RuntimeError):
                pass
        self.past_closing_code()

    def past_closing_code(self):
        """At main's breakpoint, on past code of its closing brace that runs
        first, as g++ puts some for a variable-length array, to the first
        statement."""
        frame = gdb.newest_frame()
        main = self.program.function(frame)
        if frame.find_sal().line == main.closing_line and frame.pc() != main.closing_pc:
            self.quietly("step")

    def add_inferior(self):
        """A second inferior of the same program, with the same environment
        as the first, so that both have the same addresses."""
        text = self.quietly("add-inferior -exec %s" % shlex.quote(self.program.executable))
        match = re.search(r"inferior (\d+)", text or "")
        number = int(match.group(1)) if match else max(i.num for i in gdb.inferiors())
        first = environment(self.quietly("show environment"))
        self.quietly("inferior %d" % number)
        second = environment(self.quietly("show environment"))
        # gdb takes each inferior's environment from its own as it is then,
        # and since the first was made, the view has set SHELL and gdb's
        # Python LC_CTYPE where the reader had none.
        for name in sorted(set(second) - set(first)):
            self.quietly("unset environment %s" % name)
        for name, value in sorted(first.items()):
            if second.get(name) != value:
                self.quietly("set environment %s %s" % (name, value))
        self.quietly("inferior 1")
        self.added.append(number)
        return number

    def kill(self, run):
        try:
            run.select()
            self.quietly("kill")
        except gdb.error:
            pass

    def arguments(self):
        """The program's arguments, as gdb was given them (gdb --args), from
        what show args says: gdb's Python does not give them."""
        try:
            shown = gdb.execute("show args", to_string=True)
        except gdb.error:
            return ""
        match = re.search(r'"(.*)"\.\s*$', shown, re.S)
        return match.group(1) if match else ""

    def temporary(self, prefix):
        """A new directory of the view's own, removed once it ends."""
        path = tempfile.mkdtemp(prefix=prefix)
        self.temporaries.append(path)
        return path

    def clean_up(self):
        """Leaves gdb as the view found it: no process of its run left, no
        file of its own, its breakpoints and inferiors gone, gdb's settings
        and the learner's breakpoints as they were. Each step is taken
        whatever the one before met: this runs too as gdb ends itself."""
        for path in self.temporaries:
            shutil.rmtree(path, ignore_errors=True)
        for process in self.processes:
            try:
                if process.poll() is None:
                    process.kill()
                    process.wait()
            except OSError:
                pass
        try:
            self.restore()
        except BaseException:  # gdb may be ending, and interrupting: what is
            pass               # left to undo goes with it

    def restore(self):
        for inferior in gdb.inferiors():
            if inferior.pid and (not self.interactive or inferior.num in self.added):
                try:
                    self.quietly("inferior %d" % inferior.num)
                    self.quietly("kill")
                except gdb.error:
                    pass
        for path in self.temporaries:
            shutil.rmtree(path, ignore_errors=True)
        self.temporaries = []
        for point in self.points.values():
            if point.is_valid():
                point.delete()
        self.points = {}
        self.events.disconnect()
        if self.interactive:
            try:
                self.quietly("inferior 1")
                for number in self.added:
                    self.quietly("remove-inferiors %d" % number)
            except gdb.error:
                pass
            for breakpoint, enabled in self.own_breakpoints:
                if breakpoint.is_valid():
                    breakpoint.enabled = enabled
        for name, value in self.saved.items():
            try:
                gdb.execute("set %s %s" % (name, shown_value(value)), to_string=True)
            except (gdb.error, RuntimeError):
                pass
        if self.shell is None:
            os.environ.pop("SHELL", None)
        else:
            os.environ["SHELL"] = self.shell


def shown_value(value):
    """A parameter's value as `set` takes it back."""
    if value is True:
        return "on"
    if value is False:
        return "off"
    if value is None:
        return "unlimited"
    return str(value)
