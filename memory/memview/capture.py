# SPDX-FileCopyrightText: 2026 The pointers authors
# SPDX-License-Identifier: CC0-1.0

"""A run of the program as the view shows it: the lead run and its flipped
copy, started at main side by side, stepped from stop to stop, and read at
each stop as snapshots for model.py.

The parts: program.py reads the program's functions and variables; x86.py
holds the x86-64 facts; objects.py reads objects; heap.py sees the heap's
blocks come and go; trace.py follows each access; stepping.py steps the
runs; runs.py reads a stop; session.py sets gdb up."""

import os
import shlex
import shutil

import gdb

from . import Refused
from . import text as texts
from .runs import COPY, LEAD, Run
from .session import StandardInput
from .stepping import Follower, Lead


def main_line_at_end(snapshot):
    """Whether a stop is main's last: at its epilogue, or at its closing
    brace."""
    frames = snapshot["frames"]
    return len(frames) == 1 and frames[0]["at_end"]


def launcher(session, run, output, stdin):
    """How a run is started: by a shell, with the arguments gdb was given,
    its output to a file of its own."""
    arguments = session.program_arguments

    def launch():
        run.output = output
        session.quietly("run %s > %s 2> %s < %s" % (arguments, shlex.quote(output),
                                                    shlex.quote(output + ".stderr"),
                                                    shlex.quote(stdin)))
    return launch


def run_side_by_side(session, on_stop, stop_limit, records=lambda: 0):
    """Steps the program and its flipped copy together, calling on_stop with
    each stop's two snapshots, the second None once the copy has left the
    lead's path, and returns how the run ended, what the program wrote
    after the last stop, what it wrote on standard error, and a snapshot
    of the memory where a signal ended it, or None."""
    work = session.temporary("memory-view-")
    if session.interactive:
        # At gdb's prompt, the learner's own inferior is left as it is.
        session.set_aside_breakpoints()
        lead = Run(session, session.add_inferior(), LEAD)
    else:
        lead = Run(session, 1, LEAD)
    copy = Run(session, session.add_inferior(), COPY)
    stdin = session.stdin = StandardInput(work, 2, lazy=session.interactive)
    stepper, follower = Lead(lead), Follower(copy)
    following = True
    end_snapshot = None
    returned = False
    try:
        session.start(lead, launcher(session, lead, os.path.join(work, "lead"), stdin.paths[0]))
        session.main_address = int(gdb.parse_and_eval("(long) &main"))
        made = stepper.main_frame()
        copy.lead = lead
        session.start(copy, launcher(session, copy, os.path.join(work, "copy"), stdin.paths[1]),
                      at_entry=(lambda: follower.made_differ(made)) if made else None)
        count = 0
        while True:
            a = lead.snapshot()
            a["wrote"] = lead.wrote()
            b = copy.snapshot() if following else None
            if count == 0 and b is not None and \
                    [frame["key"] for frame in a["frames"]] != [frame["key"] for frame in b["frames"]]:
                raise Refused("the flipped copy of the run is at other addresses than the run, "
                              "so the two cannot be compared")
            count += 1
            on_stop(a, b)
            if main_line_at_end(a):
                returned = True
                break
            if count >= stop_limit or records() >= stop_limit:
                lead.end = {"kind": "limit", "stops": records()}
                break
            if session.enough:
                lead.end = {"kind": "limit", "stops": records(), "why": session.enough}
                break
            outcome = stepper.step()
            if outcome in ("cut", "ended"):
                end_snapshot = ended_at(session, lead, outcome, a)
                break
            session.targets.append(stepper.target)
            if following and follower.follow(stepper.target) is not None:
                session.kill(copy)
                following = False
        if lead.end is None:
            run_to_exit(session, lead, stepper, returned)
        rest = lead.wrote() + lead.decoder.decode(b"", final=True)
        with open(lead.output + ".stderr", "rb") as error:
            errors = texts.decoded(error.read())
        return lead.end, rest, errors, end_snapshot
    finally:
        put_back(session, stdin, (lead, copy), work)


def ended_at(session, lead, outcome, at):
    """Says in lead.end how the step from the stop at ended the run, cut
    or ended, and gives the memory where it ended, where it can still be
    read, or None."""
    if outcome == "cut":
        lead.end = {"kind": "cut", "seconds": session.step_seconds, "line": at["line"]}
        # Memory as it is at the cut, in the middle of the line.
        snapshot = lead.snapshot()
        return snapshot if snapshot["frames"] else None
    lead.end["line"] = at["line"]
    if lead.end["kind"] != "signal":
        return None
    # Stopped where the signal came: its memory can still be read.
    snapshot = lead.snapshot()
    if snapshot["frames"]:
        lead.end["line"] = snapshot["frames"][0]["line"]
    return snapshot


def run_to_exit(session, lead, stepper, returned):
    """The rest of the run, with nothing more to read of it: main's return,
    what runs at exit, and the exit, said in lead.end."""
    lead.select()
    for breakpoint in lead.breakpoints + list(session.points.values()):
        if breakpoint.is_valid():
            breakpoint.enabled = False
    outcome = stepper.bounded("continue")
    while outcome == "signal":
        outcome = stepper.bounded("continue")
    lead.end = lead.end or {"kind": "stopped"}
    if returned and lead.end.get("kind") == "exited":
        lead.end["after_main"] = True


def put_back(session, stdin, runs, work):
    """Ends the runs and their breakpoints, the standard input handed to
    them and their files, and enables again the breakpoints set aside."""
    stdin.stop()
    for run in runs:
        session.kill(run)
        for breakpoint in run.breakpoints:
            if breakpoint.is_valid():
                breakpoint.delete()
    for breakpoint in session.points.values():
        if breakpoint.is_valid():
            breakpoint.enabled = True
    shutil.rmtree(work, ignore_errors=True)
