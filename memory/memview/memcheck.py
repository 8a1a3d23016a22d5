# SPDX-FileCopyrightText: 2026 The pointers authors
# SPDX-License-Identifier: CC0-1.0

"""The run again under valgrind's memcheck, stopped at the same places,
asked which bytes of each object are defined, which blocks are freed and
which are leaked: the judge of the marks the view draws."""

import glob
import os
import re
import shlex
import shutil
import subprocess
import tempfile
import time

import gdb

from . import Refused
from .compare import memcheck_disagreements
from .names import shown_path
from .heap import FreeCall
from .runs import MEMCHECK, Run
from .stepping import Follower


def start_valgrind(program, work):
    prefix = os.path.join(work, "vgdb")
    log = os.path.join(work, "valgrind.log")
    try:
        process = subprocess.Popen(
            ["valgrind", "--vgdb=full", "--vgdb-error=0", "--vgdb-prefix=" + prefix,
             "--log-file=" + log, program.executable],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    except FileNotFoundError:
        raise Refused("valgrind is not installed (Debian's package valgrind)")
    deadline = time.time() + 30
    while not glob.glob("%s-from-vgdb-to-%d-*" % (prefix, process.pid)):
        if process.poll() is not None or time.time() > deadline:
            with open(log, errors="replace") as valgrind_log:
                if "debuginfo reader" in valgrind_log.read():
                    raise Refused("this valgrind cannot read the debugging information of %s: "
                                  "for memcheck, build it with -gdwarf-4"
                                  % shown_path(program.executable))
            raise Refused("valgrind did not start its gdbserver; its log is %s" % log)
        time.sleep(0.02)
    return process, prefix


def vbits(address, size):
    """Memcheck's word on each byte at address: True where it is defined,
    False where not, None where the byte cannot be addressed (freed)."""
    found = []
    at = 0
    while at < size:
        count = min(size - at, 1024)
        answer = gdb.execute("monitor get_vbits 0x%x %d" % (address + at, count), to_string=True)
        if "unaddressable" in answer or "Error" in answer:
            found.extend([None] * count)
        else:
            digits = re.sub(r"\s", "", answer)
            pairs = [digits[k:k + 2] for k in range(0, len(digits), 2)][:count]
            if len(pairs) != count:
                raise Refused("memcheck gave no definedness for 0x%x: %s"
                              % (address + at, answer.strip()))
            found.extend(None if pair == "__" else pair == "00" for pair in pairs)
        at += count
    return found


def definitely_lost():
    """The addresses of the blocks memcheck finds definitely lost now."""
    text = gdb.execute("monitor leak_check full definiteleak any", to_string=True)
    addresses = set()
    for record in re.findall(r"are definitely lost in loss record (\d+) of", text):
        listed = gdb.execute("monitor block_list %s" % record, to_string=True)
        addresses.update(int(address, 16) for address in
                         re.findall(r"^=*\d*=*\s*(0x[0-9A-Fa-f]+)\[", listed, re.M))
    return addresses


def object_id(frames, position, key):
    """An object's id as the model gives it: its function's name, and which
    call of it, counted from the first, where it is on the stack more than
    once."""
    function = frames[position]["function"]
    same = [k for k, frame in enumerate(frames) if frame["function"] == function]
    label = function if len(same) == 1 else "%s#%d" % (function, len(same) - same.index(position))
    return "%s:%s" % (label, key)


def lost_at_exit(log):
    """How many blocks memcheck's leak check at the exit finds definitely
    lost, from its log."""
    try:
        with open(log, errors="replace") as source:
            text = source.read()
    except OSError:
        return None
    match = re.search(r"definitely lost: [\d,]+ bytes in ([\d,]+) blocks", text)
    if match:
        return int(match.group(1).replace(",", ""))
    return 0 if "no leaks are possible" in text or "LEAK SUMMARY" in text else None


def errors_found():
    """How many errors memcheck has found so far."""
    text = gdb.execute("monitor v.info n_errs_found", to_string=True)
    match = re.search(r"n_errs_found (\d+)", text)
    return int(match.group(1)) if match else 0


def definedness(snapshot, run):
    """Memcheck's definedness of every byte the snapshot has of each
    object, by the ids the records give them."""
    found = {}

    def ask(object_id, item):
        if "address" not in item or "chunks" not in item:
            return
        bits = {}
        for offset, text in item["chunks"]:
            count = len(text.split())
            for k, bit in enumerate(vbits(item["address"] + offset, count)):
                bits[offset + k] = bit
        found[object_id] = bits

    for position, frame in enumerate(snapshot["frames"]):
        for item in frame["objects"]:
            ask(object_id(snapshot["frames"], position, item["key"]), item)
    for item in snapshot["heap"] + snapshot["statics"]:
        ask(item["id"], item)
    lost = set()
    for address in definitely_lost():
        block = run.heap.live_at(address)
        if block is not None:
            lost.add("heap:%d" % block.number)
    return found, lost, errors_found()


def check(session, builder, say):
    """Runs the program under memcheck to the same stops and says where it
    disagrees with a mark of the records. Returns whether it agreed."""
    program = session.program
    work = session.temporary("memory-memcheck-")
    process, prefix = start_valgrind(program, work)
    session.processes.append(process)
    run = Run(session, 1, MEMCHECK)
    snapshots = []
    exit_lost = None

    def launch():
        session.quietly("target remote | vgdb --vgdb-prefix=%s --pid=%d"
                        % (shlex.quote(prefix), process.pid))
        session.quietly("continue")

    try:
        session.start(run, launch)
        # Its own breakpoint on free, at valgrind's addresses.
        run.breakpoints.append(FreeCall(session))
        # valgrind loads the program at an address of its own.
        offset = int(gdb.parse_and_eval("(long) &main")) - session.main_address
        follower = Follower(run, offset)
        for target in [None] + session.targets:
            if target is not None and follower.follow(target, check_decisions=False) is not None:
                break
            snapshot = run.snapshot()
            snapshots.append(definedness(snapshot, run))
            if len(snapshots) >= builder.count:
                break
        if len(snapshots) == builder.count and builder.records[-1].get("where") != "end":
            # On to the exit, for memcheck's own leak check there.
            for breakpoint in run.breakpoints + list(session.points.values()):
                if breakpoint.is_valid():
                    breakpoint.enabled = False
            follower.bounded("continue")
            try:
                process.wait(timeout=30)
            except subprocess.TimeoutExpired:
                pass
            exit_lost = lost_at_exit(os.path.join(work, "valgrind.log"))
    finally:
        try:
            session.quietly("kill")
        except gdb.error:
            pass
        for breakpoint in run.breakpoints:
            if breakpoint.is_valid():
                breakpoint.delete()
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
        shutil.rmtree(work, ignore_errors=True)
    problems = memcheck_disagreements(builder.records, builder.physical, snapshots)
    if exit_lost is not None:
        leaked = [obj for region in builder.records[-1]["regions"] for obj in region["objects"]
                  if obj["state"] == "leaked"]
        if len(leaked) != exit_lost:
            problems.append("at the exit, memcheck finds %d block%s definitely lost, and the "
                            "last stop marks %d leaked" % (exit_lost, "" if exit_lost == 1 else
                                                           "s", len(leaked)))
    for problem in problems:
        say("memcheck: " + problem)
    if not problems:
        say("memcheck agrees with every mark at all %d stops" % len(builder.records))
    return not problems
