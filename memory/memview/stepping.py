# SPDX-FileCopyrightText: 2026 The pointers authors
# SPDX-License-Identifier: CC0-1.0

"""Stepping a run from one stop of the source to the next.

The lead run goes one instruction at a time through the program's own
code, handing each to its Tracer before it runs, and over each call into
code that is not the program's own with nexti. It stops:

- at the start of the next statement of the same call, where a line-table
  entry starts on a line the statement does not take;
- at the start of each part of the head of a loop or an if (its start, its
  test, its step, and the statement it has on its line, if any), each a
  line-table entry of its own on that line, a place a jump lands, or where
  the rows' columns go on to another part;
- at the first statement of a function of the program's own it calls;
- where a function's frame is about to be undone, once its last statement
  has run, unless the stop was at its closing brace already: so a function
  whose body shares a line with its braces has a stop after its body;
- where a call of its own returns to the start of a line, or an exception
  is caught in a catch block of the program's.

From a stop at a function's closing brace, or where its frame is about to
be undone, it leaves the function with gdb's finish, which gives the value
it returned.

The copy and the memcheck run follow: each is run on to the lead's stop,
the same pc in the same frame, through breakpoints; on the way, each of the
lead's conditional jumps is checked to go the same way in the copy, so that
a copy that took another path is seen even where it comes back to the same
pc later.

The copy is made to differ from the lead wherever memory holds nothing the
program set, so that a byte still the same in both at a stop is one the
program wrote. runs.py flips each local where it first has a place, and
heap.py each block as it is allocated; here the copy is made to differ in
the stack a call of the program's own makes its frame in, and in the stack
a call gives back as it returns:

- at the call's first instruction, before its frame is made: from the
  return address down to where the stack pointer is once the frame is
  made, and the red zone below that, where a function that calls none
  keeps its locals without moving the stack pointer. So the bytes of the
  frame that are no variable's, between its variables or past them, differ
  as its variables do, and what the frame's own code writes there as it
  makes it, the caller's frame base saved, comes out the same in both.
  main's frame is made before the view starts, and the copy is stopped at
  main's first instruction for it (capture.py).
- where the call has returned: the red zone below the stack pointer, which
  holds the return address and the frame of a call that calls none, as
  memcheck has it: memory given back holds nothing set, even where the
  lead still holds a dead local's value. The deeper bytes of a larger frame
  keep what they held: memcheck forbids reading them, and takes a value
  read from them for defined.

Each makes the copy's bytes the complement of the lead's, not of the
copy's own, so that a place made to differ twice, a dead local's bytes
taken by a new frame, still differs. The lead records each where it steps
the call or its return (Target.flips), with its own bytes there, and the
copy stops for each at a breakpoint on the way: two stops a call, and one
write to its memory each. The memcheck run is never changed."""

import time

import gdb

from . import Interrupted, Refused, x86
from .heap import watch_frees
from .objects import flipped
from .program import frame_key
from .session import CATCH, STOP, waits_for_input

# Instructions stepped between looks at the clock.
CLOCK_EVERY = 64
# Stops of a follower at the lead's breakpoints that are not the stop it
# is after, before it is taken to have left the lead's path.
MOST_DETOURS = 100000


class Target:
    """Where the lead stopped: a pc in the frame with the key, at the depth
    of the program's own frames; the conditional jumps it took on the way,
    (pc, rbp, taken) each, for a follower to check; and the memory the copy
    is made to differ in on the way, in the order it comes, (pc, rsp,
    address, data) each: at pc with the stack pointer at rsp, the bytes
    from address are made the complement of data, the lead's bytes there."""

    def __init__(self, pc, key, depth, decisions, flips=()):
        self.pc = pc
        self.key = key
        self.depth = depth
        self.decisions = decisions
        self.flips = list(flips)


class Statement:
    """The statement a step runs: its function, the part of a head it is,
    the lines it takes, and whether its stop is at a closing brace."""

    def __init__(self, function, part, lines, from_closing):
        self.function = function
        self.part = part
        self.lines = lines
        self.from_closing = from_closing


class Step:
    """Where a step stands: the pc, the function whose code it runs, a
    function it called until that one's body starts, and how many calls of
    the program's own it has entered since the stop."""

    def __init__(self, function, pc):
        self.pc = pc
        self.current = function
        self.entering = None
        self.depth = 0


# What a part of a step gives where the step goes on.
GO_ON = object()


class Stepper:
    """Runs gdb's stepping commands on one run, bounded in time."""

    def __init__(self, run):
        self.run = run
        self.session = run.session
        self.program = run.program

    def bounded(self, command):
        """Runs a stepping command, cut after the session's step time unless
        the program is waiting for standard input. Returns "cut" if it was
        cut, "ended" if the program ended, "signal" if a signal the program
        handles or ignores stopped it, else None."""
        session, run = self.session, self.run
        pid = gdb.selected_inferior().pid
        cut = session.watchdog.arm(pid, run.kind == "lead" and not run.waiting_hint, run)
        session.events.stops.pop(run.number, None)
        try:
            with STOP.step(pid):
                session.quietly(command)
        except gdb.error as error:
            if run.number not in session.events.exits:
                session.watchdog.disarm()
                raise Refused("gdb could not %s: %s" % (command, error))
        finally:
            session.watchdog.disarm()
        return self.outcome(cut.is_set())

    def outcome(self, was_cut=False):
        # After every step: where the view stops for SIGINT or SIGTERM.
        STOP.check()
        session, run = self.session, self.run
        if run.number in session.events.exits:
            run.end = {"kind": "exited", "status": session.events.exits[run.number]}
            return "ended"
        event = session.events.stops.get(run.number)
        if isinstance(event, gdb.SignalEvent):
            if was_cut and event.stop_signal == "SIGINT":
                return "cut"
            if handles(gdb.selected_inferior().pid, event.stop_signal):
                # Handed on to the program as the run goes on, as it would
                # be without the view; Ctrl-C too, to a program that takes it.
                run.signals.append(event.stop_signal)
                return "signal"
            if event.stop_signal == "SIGINT":
                # Ctrl-C, or SIGINT sent to gdb, which gdb hands to the
                # program it runs: the view is told to stop.
                raise Interrupted("SIGINT")
            run.end = {"kind": "signal", "signal": event.stop_signal}
            return "ended"
        return None

    def instruction(self, pc, function):
        found = function.at.get(pc) if function is not None else None
        if found is None:
            item = gdb.newest_frame().architecture().disassemble(pc)[0]
            found = x86.Instruction(item["addr"], item["length"], item["asm"])
        return found

    def out_of_library(self):
        """Out of library code the run stopped in, to the program's own:
        by finish, or through a signal's trampoline by stepping it."""
        for _ in range(100):
            frame = gdb.newest_frame()
            if self.program.function(frame) is not None:
                return None
            if frame.type() == gdb.SIGTRAMP_FRAME:
                outcome = self.bounded("stepi")
            else:
                outcome = self.bounded("finish")
            if outcome == "signal":
                continue
            if outcome:
                return outcome
        raise Refused("stepping never came back to the program's own code")


def handles(pid, name):
    """Whether the process catches or ignores the signal, or by default
    ignores it: then it goes on once the signal is handed to it."""
    numbers = {"SIGHUP": 1, "SIGINT": 2, "SIGQUIT": 3, "SIGILL": 4, "SIGTRAP": 5,
               "SIGABRT": 6, "SIGBUS": 7, "SIGFPE": 8, "SIGUSR1": 10, "SIGSEGV": 11,
               "SIGUSR2": 12, "SIGPIPE": 13, "SIGALRM": 14, "SIGTERM": 15, "SIGCHLD": 17,
               "SIGCONT": 18, "SIGTSTP": 20, "SIGURG": 23, "SIGWINCH": 28}
    number = numbers.get(name)
    if number is None:
        return False
    if name in ("SIGCHLD", "SIGCONT", "SIGURG", "SIGWINCH"):
        return True
    try:
        with open("/proc/%d/status" % pid) as status:
            fields = dict(line.split(":", 1) for line in status if ":" in line)
    except OSError:
        return False
    bit = 1 << (number - 1)
    caught = int(fields.get("SigCgt", "0").strip(), 16)
    ignored = int(fields.get("SigIgn", "0").strip(), 16)
    if name == "SIGINT":
        # Ctrl-C is the learner's word to the view, unless the program
        # catches it itself: a SIGINT it only ignores, as one started in the
        # background does, stops the view.
        return bool(caught & bit)
    return bool((caught | ignored) & bit)


class Lead(Stepper):
    """The run the view shows, stepped and traced."""

    def __init__(self, run):
        super().__init__(run)
        self.target = None
        # The copy's memory made to differ in this step, for Target.flips.
        self.flips = []
        # A call of the program's own just entered, (pc, rsp) at its first
        # instruction, until the stop at its body says how deep its frame is.
        self.entered = None

    def read(self, name):
        return int(gdb.selected_frame().read_register(name)) & (2 ** 64 - 1)

    def lead_bytes(self, pc, stack, address):
        """A flip for the copy: at pc with the stack pointer at stack, the
        bytes from address up to stack, as the lead has them now."""
        data = bytes(gdb.selected_inferior().read_memory(address, stack - address))
        return (pc, stack, address, data)

    def main_frame(self):
        """At main's first stop, the flip that makes main's frame differ in
        the copy, at main's first instruction: main was made before the view
        could step it. The stack pointer there is read from the frame base,
        which main's prologue pushed first; a copy that stops elsewhere does
        not take it."""
        stack = self.read(x86.STACK)
        entry = self.read(x86.FRAME_BASE) + 8
        if not stack < entry:
            return None
        return self.lead_bytes(self.session.main_address, entry, stack - x86.RED_ZONE)

    def given_back(self, pc):
        """Where a call has returned, at pc: the flip of the memory it gave
        back, the red zone below the stack pointer."""
        stack = self.read(x86.STACK)
        self.flips.append(self.lead_bytes(pc, stack, stack - x86.RED_ZONE))

    def step(self):
        """From this stop to the next. Returns None, or "cut" or "ended"."""
        run = self.run
        run.select()
        run.returned = None
        run.threw = False
        run.signals = []
        decisions = []
        self.flips = []
        self.entered = None
        run.heap.fresh.clear()
        frame = gdb.newest_frame()
        function = self.program.function(frame)
        if function is None:
            raise Refused("the run is not in the program's own code")
        outcome = None
        if not function.is_main and self.leaving(function, frame.pc()):
            outcome = self.leave(function)
            if outcome:
                return outcome
            frame = gdb.newest_frame()
            function = self.program.function(frame)
            if function is None:
                outcome = self.out_of_library()
                if outcome:
                    return outcome
                return self.stopped(decisions)
            # On in the caller, from the middle of the statement that made
            # the call: a stop at once if the call returned to the start of
            # the next one.
            outcome = self.walk(function, frame.pc(), decisions, returned=True)
            if outcome:
                return outcome
            return self.stopped(decisions)
        outcome = self.walk(function, frame.pc(), decisions)
        if outcome:
            return outcome
        return self.stopped(decisions)

    def stopped(self, decisions):
        frames = list(self.program.own_frames())
        frame = gdb.newest_frame()
        key = frame_key(frames[0][0]) if frames else None
        if self.entered is not None:
            pc, entry = self.entered
            stack = self.read(x86.STACK)
            if stack < entry:
                # The frame is made: it reaches down to the stack pointer,
                # and below it the red zone.
                self.flips.append(self.lead_bytes(pc, entry, stack - x86.RED_ZONE))
            self.entered = None
        self.target = Target(frame.pc(), key, len(frames), decisions, self.flips)
        return None

    def leaving(self, function, pc):
        """Whether the stop is where a function is about to be left: at its
        closing brace, or where its frame is about to be undone."""
        return pc in function.teardowns or self.at_closing_brace(function, pc)

    def at_closing_brace(self, function, pc):
        """Whether pc is in the code of a function's closing brace, on a line
        of its own."""
        entry = function.entry_of(pc)
        return entry is not None and entry[0] == function.closing_pc and \
            self.session.source.code(function.file, function.closing_line) == "}"

    def leave(self, function):
        """Leaves a function of the program's own by finish, keeping what it
        returned."""
        returns = function.symbol.type.target().strip_typedefs().code != gdb.TYPE_CODE_VOID
        outcome = self.bounded("finish")
        while outcome == "signal":
            outcome = self.bounded("finish")
        if outcome:
            return outcome
        if gdb.newest_frame().name() == CATCH:
            self.run.threw = True
            return self.out_of_library()
        self.given_back(gdb.newest_frame().pc())
        value = None
        if returns:
            try:
                from .objects import value_text
                value = value_text(gdb.history(0))
            except gdb.error:
                value = None
        self.run.returned = {"function": function.name, "value": value}
        self.run.tracer_note({"event": "returned", "function": function.name})
        return None

    def walk(self, function, pc, decisions, returned=False):
        """Steps the instructions of the statement at pc, in function, and of
        the functions it calls, to the next stop. Where a call has just
        returned to pc, the statement is the one that made the call, and pc
        itself may be the next stop."""
        source = self.session.source
        start_entry = function.entry_of(pc - 1 if returned else pc)
        start_line = start_entry[1] if start_entry else gdb.find_pc_line(pc).line
        statement = Statement(
            function, function.part_of(pc - 1 if returned else pc),
            set(source.statement_lines(function.file, start_line)),
            # A stop at a closing brace is left by stepping on without
            # another stop where the frame is undone.
            self.at_closing_brace(function, pc))
        step = Step(function, pc)
        started = time.time()
        count = 0
        while True:
            count += 1
            if count % CLOCK_EVERY == 0 and time.time() - started > self.session.step_seconds \
                    and not waits_for_input(gdb.selected_inferior().pid):
                return "cut"
            if (count > 1 or returned) and self.at_next_stop(statement, step):
                return None
            instruction = self.instruction(step.pc, step.current)
            self.run.tracer.before(instruction, self.read)
            condition = instruction.condition()
            if condition:
                decisions.append((step.pc, self.read(x86.FRAME_BASE),
                                  x86.taken(condition, self.read("eflags"))))
            if instruction.is_call():
                outcome = self.step_call(instruction, step)
            elif instruction.is_return() and not step.current.is_main:
                outcome = self.step_return(step)
            else:
                outcome = self.step_one(step)
            if outcome is not GO_ON:
                return outcome

    @staticmethod
    def at_next_stop(statement, step):
        """Whether the step stands at the next stop: the body of a function
        it called, or, in the statement's own frame, where the frame is
        undone or where another statement, or a part of a head, starts."""
        function, pc = statement.function, step.pc
        if step.entering is not None:
            return pc == step.entering.body_pc
        if step.current is not function or step.depth != 0:
            return False
        if pc in function.teardowns and not statement.from_closing:
            return True
        if pc in function.stop_points and pc != statement.part and \
                not function.only_jumps(pc):
            line = function.entry_of(pc)[1]
            # A statement over several lines, or a line a compiler starts
            # anew after a call, is one stop; a part of a loop's head is one
            # of its own.
            return line not in statement.lines or function.is_head_part(pc)
        return False

    def step_call(self, instruction, step):
        """A call: into a function of the program's own, one instruction,
        or over one of a library's, whole."""
        target = self.call_target(instruction)
        callee = self.program.function_at(target) if target else None
        if callee is None:
            return self.step_over(instruction, target, step)
        outcome = self.bounded("stepi")
        if outcome and outcome != "signal":
            return outcome
        self.entered = (gdb.newest_frame().pc(), self.read(x86.STACK))
        step.entering, step.current = callee, callee
        step.depth += 1
        self.run.tracer_note({"event": "called", "function": callee.name})
        step.pc = gdb.newest_frame().pc()
        return GO_ON

    def step_over(self, instruction, target, step):
        """A call into code that is not the program's own, run whole by
        nexti: its blocks read, and what it returned handed to the tracer."""
        run = self.run
        if target is not None:
            run.heap.scan_template(target)
        run.tracer.handing(instruction.direct_target()[1] or "a function")
        before = run.heap.next_number
        outcome = self.bounded("nexti")
        while outcome == "signal":
            outcome = self.bounded("nexti")
        if outcome:
            return outcome
        frame = gdb.newest_frame()
        if frame.name() == CATCH or self.program.function(frame) is None:
            # An exception thrown in the call, caught in a catch block of
            # the program's: that block is the next stop.
            run.threw = frame.name() == CATCH
            return self.out_of_library() or None
        block = run.heap.next_number - 1 if run.heap.next_number > before else None
        if block is not None:
            watch_frees(self.session)
        run.tracer.returned_from_library(self.read(x86.RETURNED), block)
        step.pc = frame.pc()
        if step.pc != instruction.next_address:
            step.current = self.program.function(frame)
        return GO_ON

    def step_return(self, step):
        """A return the stops did not see coming: the caller goes on, and
        past the statement's own frame the next stop is there."""
        outcome = self.bounded("stepi")
        if outcome and outcome != "signal":
            return outcome
        step.depth -= 1
        frame = gdb.newest_frame()
        self.given_back(frame.pc())
        step.current = self.program.function(frame)
        if step.current is None:
            return self.out_of_library() or None
        step.pc = frame.pc()
        if step.depth < 0:
            return None
        return GO_ON

    def step_one(self, step):
        """Any other instruction, one step."""
        outcome = self.bounded_stepi()
        if outcome == "signal":
            frame = gdb.newest_frame()
            if self.program.function(frame) is None:
                outcome = self.out_of_library()
                if outcome:
                    return outcome
        elif outcome:
            return outcome
        frame = gdb.newest_frame()
        step.pc = frame.pc()
        if step.current is None or not step.current.start <= step.pc < step.current.end:
            step.current = self.program.function(frame)
            if step.current is None:
                return self.out_of_library() or None
        return GO_ON

    def bounded_stepi(self):
        """One instruction: stepi, which cannot run long, without the
        watchdog's cost."""
        session, run = self.session, self.run
        session.events.stops.pop(run.number, None)
        try:
            session.quietly("stepi")
        except gdb.error as error:
            if run.number not in session.events.exits:
                raise Refused("gdb could not stepi: %s" % error)
        return self.outcome()

    def call_target(self, instruction):
        """Where a call goes: its direct target, or the register or memory a
        call through a pointer reads."""
        target, _ = instruction.direct_target()
        if target is not None:
            return target
        operand = instruction.indirect_operand()
        try:
            if isinstance(operand, str):
                return self.read(operand)
            if operand is not None:
                address = operand.address(self.read)
                data = bytes(gdb.selected_inferior().read_memory(address, 8))
                return int.from_bytes(data, "little")
        except (gdb.error, gdb.MemoryError):
            return None
        return None


class Follower(Stepper):
    """A run that follows the lead: the copy, at the lead's addresses, or
    the run under memcheck, whose code valgrind loads elsewhere, by offset,
    and whose stack is its own, so that its frames are told by function."""

    def __init__(self, run, offset=0):
        super().__init__(run)
        self.offset = offset

    def follow(self, target, check_decisions=True):
        """Runs on to the lead's stop. Returns None there, or "left" where
        the run took another path or ended first."""
        run = self.run
        run.select()
        run.returned = None
        run.threw = False
        run.signals = []
        for address in self.session.templates:
            run.heap.scan_template(address + self.offset)
        expected = list(target.decisions) if check_decisions else []
        flips = list(target.flips) if self.run.flips else []
        goal = target.pc + self.offset
        pcs = set([goal] + [pc for pc, _, _ in expected] + [pc for pc, _, _, _ in flips])
        points = [gdb.Breakpoint("*0x%x" % pc, internal=True) for pc in sorted(pcs)]
        try:
            for _ in range(MOST_DETOURS):
                outcome = self.bounded("continue")
                if outcome == "signal":
                    continue
                if outcome:
                    return "left"
                frame = gdb.newest_frame()
                if frame.name() == CATCH:
                    continue
                pc = frame.pc()
                if flips and self.made_differ(flips[0]):
                    flips.pop(0)
                if expected and pc == expected[0][0]:
                    rbp = int(frame.read_register(x86.FRAME_BASE)) & (2 ** 64 - 1)
                    if rbp == expected[0][1]:
                        instruction = self.instruction(pc, self.program.function(frame))
                        taken = x86.taken(instruction.condition(),
                                          int(frame.read_register("eflags")))
                        if taken != expected[0][2]:
                            return "left"
                        expected.pop(0)
                        if pc != goal:
                            continue
                if pc == goal and not expected:
                    frames = list(self.program.own_frames())
                    if frames and len(frames) == target.depth and self.same_frame(
                            frames[0][0], target.key):
                        return None
            return "left"
        finally:
            for point in points:
                if point.is_valid():
                    point.delete()

    def made_differ(self, flip):
        """Makes the copy's bytes of a flip the complement of the lead's, if
        it is at the flip's pc with its stack pointer. Returns whether it
        was."""
        pc, stack, address, data = flip
        frame = gdb.newest_frame()
        if frame.pc() != pc or int(frame.read_register(x86.STACK)) & (2 ** 64 - 1) != stack:
            return False
        gdb.selected_inferior().write_memory(address, flipped(data))
        return True

    def same_frame(self, frame, key):
        if self.offset == 0:
            return frame_key(frame) == key
        return frame_key(frame).split("@")[0] == key.split("@")[0]
