# SPDX-FileCopyrightText: 2026 The pointers authors
# SPDX-License-Identifier: CC0-1.0

# main's locals in memory, stop by stop, as a run of the debug build has them:
#
#   gdb -q -batch -x doc/memory.py build-debug/pointers
#
# It runs the program in gdb and stops before main's first statement and
# after each statement of main. At each stop it reads every local of main,
# those of inner blocks too: its name, type, address and size, its bytes as
# they lie in memory, lowest address first, its value and, for a pointer,
# the local it points at. It prints one table per stop and draws one SVG
# picture per stop, named after the stop (01-before-line-19.svg, ...), into
# memory/ beside the executable; the program's own output goes to a file and
# each table says what the statement wrote.
#
# A local is one of:
#   set      its bytes hold a value: shown with that value
#   not set  its declaration has not run, or ran without giving it a value:
#            its bytes are whatever was there before, and reading it is
#            undefined
#   gone     its block has ended: its bytes are still there, until something
#            else uses them, but the object is not, and a pointer that still
#            holds its address dangles
# Which bytes were given a value is found by running the program a second
# time with every byte of every local flipped at the first stop: a byte that
# is the same in both runs at a stop was written by the program, one that
# differs is still what happened to be there. (A value that differs from one
# run to the next, such as the time, would count as not set.)
#
# Set with -ex before -x:
#   set $memory_dir = "DIR"   draw the pictures into DIR instead; the pictures
#                             a run drew there before are replaced
#   set $compare = "PATH"     draw nothing; compare the run with the pictures
#                             in PATH, one picture or a directory of them,
#                             which must then hold one picture for each stop
#                             of the run and no other. Each picture must be
#                             what this script draws from the record in it,
#                             and each record must be the run's at the stop
#                             the picture names by its statement. Addresses,
#                             and the bytes of a pointer, are compared by the
#                             order in which each first appears, so that the
#                             check holds on any machine; the bytes of a local
#                             that is not set are not compared, and neither
#                             are the order in memory and the unused bytes
#                             between locals when the pictures were drawn by
#                             another compiler than the build's. Exits 1, with
#                             the differences, if any picture does not match.
#   set $redraw = "PATH"      run nothing; draw each picture in PATH, one
#                             picture or a directory of them, again from the
#                             record it holds, as after a change to how
#                             pictures are drawn
#   set $memcheck = 1         also run the program under valgrind's memcheck,
#                             stop at the same places and ask it which bytes
#                             of each local are undefined: exits 1 unless every
#                             local marked not set has only undefined bytes,
#                             and every one marked set only defined ones.
#
# The build must be unoptimised and have debugging information, as the
# debug preset's is (cmake --preset debug, or -DCMAKE_BUILD_TYPE=Debug); the
# script says so and stops on any other. Static locals, which do not live on
# the stack, and references, which are other names for an object, are not
# drawn.

import difflib
import glob
import html
import json
import os
import re
import shutil
import shlex
import subprocess
import sys
import tempfile
import time

import gdb

DEBUG_BUILD = ("use the debug build: cmake -S . -B build-debug -DCMAKE_BUILD_TYPE=Debug && "
               "cmake --build build-debug, "
               "then gdb -q -batch -x doc/memory.py build-debug/pointers")

# A main that loops for ever would make stops for ever.
MOST_STOPS = 500


class Refused(Exception):
    """A reason to stop, said on one line."""


def setting(name):
    """The value of the convenience variable $name, or None."""
    value = gdb.convenience_variable(name)
    if value is None:
        return None
    if value.type.strip_typedefs().code in (gdb.TYPE_CODE_ARRAY, gdb.TYPE_CODE_PTR):
        return value.string()
    return int(value)


# The program: main, its blocks and its locals, as the debugging information
# describes them.

class Local:
    def __init__(self, symbol, block, index):
        self.symbol = symbol
        self.block = block
        self.index = index
        self.name = symbol.name
        self.line = symbol.line
        self.type = str(symbol.type)
        self.pointer = symbol.type.strip_typedefs().code == gdb.TYPE_CODE_PTR
        self.argument = symbol.is_argument


def compiler_of(producer):
    """The compiler named in a compilation unit's producer string."""
    producer = producer or ""
    match = re.search(r"clang version (\d[\w.]*)", producer)
    if match:
        return "clang++ " + match.group(1)
    match = re.match(r"GNU C\+\+\S* (\d[\w.]*)", producer)
    if match:
        return "g++ " + match.group(1)
    return producer.split(" -")[0] or "an unknown compiler"


class Program:
    def __init__(self):
        self.executable = gdb.current_progspace().filename
        if not self.executable:
            raise Refused("no program to run: gdb -q -batch -x doc/memory.py build-debug/pointers")
        main = gdb.lookup_global_symbol("main")
        if main is None or main.symtab is None:
            raise Refused("%s has no debugging information for main: %s"
                          % (shown_path(self.executable), DEBUG_BUILD))
        producer = main.symtab.producer or ""
        levels = re.findall(r"(?:^| )-O(\S*)", producer)
        if levels and levels[-1] not in ("0", ""):
            raise Refused("%s is optimised (-O%s): %s"
                          % (shown_path(self.executable), levels[-1], DEBUG_BUILD))
        self.compiler = compiler_of(producer)
        self.family = self.compiler.split(" ")[0]
        self.source = main.symtab.fullname()
        if not os.path.exists(self.source):
            raise Refused("the source of main, %s, is not there" % self.source)
        if os.path.getmtime(self.source) > os.path.getmtime(self.executable):
            raise Refused("%s has changed since %s was built: build it again"
                          % (os.path.basename(self.source), shown_path(self.executable)))
        with open(self.source, encoding="utf-8", errors="replace") as source:
            self.lines = source.read().split("\n")

        self.main = main
        self.locals = []
        self.references = []
        self.teardowns = set()

    def resolve(self):
        """Finds main's blocks and locals where the running program has them:
        the executable is loaded at an address of its own in each run."""
        main = self.main
        block = gdb.block_for_pc(int(main.value().address))
        while block.function is None:
            block = block.superblock
        self.function = block
        self.start, self.end = block.start, block.end

        # Every block of main, found from the pcs of its lines: a block that
        # does not hold the pc at a stop is found all the same.
        self.line_pcs = sorted((entry.pc, entry.line) for entry in main.symtab.linetable()
                               if self.start <= entry.pc < self.end and entry.line > 0)
        blocks = {self.key(block): block}
        for pc, _ in self.line_pcs:
            inner = gdb.block_for_pc(pc)
            while inner is not None and self.key(inner) not in blocks:
                blocks[self.key(inner)] = inner
                inner = inner.superblock
        self.locals = []
        self.references = []
        for key in sorted(blocks, key=lambda key: (key[0], -key[1])):
            for symbol in blocks[key]:
                if not (symbol.is_variable or symbol.is_argument):
                    continue
                if symbol.addr_class == gdb.SYMBOL_LOC_STATIC:
                    continue
                code = symbol.type.strip_typedefs().code
                if code in (gdb.TYPE_CODE_REF, gdb.TYPE_CODE_RVALUE_REF):
                    self.references.append(symbol)
                    continue
                self.locals.append(Local(symbol, key, len(self.locals)))
        names = [local.name for local in self.locals]
        for local in self.locals:
            unique = names.count(local.name) == 1
            local.id = local.name if unique else "%s@%d" % (local.name, local.line)
        # The lines whose code is main's closing brace.
        last_line = self.line_pcs[-1][1] if self.line_pcs else 0
        self.closing_line = last_line if self.code(last_line) == "}" else None

    @staticmethod
    def key(block):
        return (block.start, block.end)

    def code(self, line):
        """The code on the source line, without its comment or spaces around."""
        if not 1 <= line <= len(self.lines):
            return ""
        return re.sub(r"\s*//.*$", "", self.lines[line - 1]).strip()

    def statement(self, line):
        """The statement that starts on the line, on one line."""
        text = self.code(line)
        following = line
        while text and text[-1] not in ";{}" and following < line + 3:
            following += 1
            text += " " + self.code(following)
        text = re.sub(r"\s+", " ", text).strip()
        return text if len(text) <= 60 else text[:59] + "…"

    def teardown_pcs(self, architecture):
        """The first instruction of each of main's epilogues: from there on
        the stack pointer moves back over the locals, so the last stop is
        made there, with the locals still in the frame."""
        instructions = architecture.disassemble(self.start, self.end - 1)
        pcs = []
        undoing = re.compile(r"(leave|pop|add\s+rsp,|lea\s+rsp,|mov\s+rsp,)")
        for at, instruction in enumerate(instructions):
            if not instruction["asm"].startswith("ret"):
                continue
            first = at
            while first > 0 and undoing.match(instructions[first - 1]["asm"]):
                first -= 1
            pcs.append(instructions[first]["addr"])
        return pcs


# Running it: one physical stop after another, by gdb's next.

class PhysicalStop:
    def __init__(self, pc, line, live, memory, values, wrote):
        self.pc = pc
        self.line = line
        self.live = live          # keys of the blocks that hold the pc
        self.memory = memory      # local index -> (address, bytes)
        self.values = values      # local index -> value as shown
        self.wrote = wrote        # what the program wrote since the stop before


class Events:
    def __init__(self):
        self.stop = None
        self.exit_code = None
        self.exited = False
        gdb.events.stop.connect(self.on_stop)
        gdb.events.exited.connect(self.on_exit)

    def reset(self):
        self.stop = None

    def on_stop(self, event):
        self.stop = event

    def on_exit(self, event):
        self.exited = True
        self.exit_code = getattr(event, "exit_code", None)


def value_text(value):
    """A local's value as a reader of the source would write it."""
    kind = value.type.strip_typedefs()
    if kind.code == gdb.TYPE_CODE_PTR:
        return "0x%x" % int(value)
    if kind.code == gdb.TYPE_CODE_FLT and kind.sizeof == 8:
        return repr(float(value))
    text = value.format_string(max_elements=8, repeat_threshold=100, styling=False)
    text = re.sub(r"\s+", " ", text)
    return text if len(text) <= 24 else text[:23] + "…"


class Run:
    """One run of the program under gdb, started by start(), with a stop
    before main's first statement and after each of its statements."""

    def __init__(self, program, events, output=None, flip_from=None, vbits=False):
        self.program = program
        self.events = events
        self.output = output
        self.flip_from = flip_from
        self.want_vbits = vbits
        self.stops = []
        self.vbits = []
        self.breakpoints = []
        self.end = None       # ("exited", code) or ("signal", name, line)
        self.written = 0

    def wrote(self):
        if self.output is None or not os.path.exists(self.output):
            return ""
        with open(self.output, "rb") as output:
            output.seek(self.written)
            data = output.read()
        self.written += len(data)
        return data.decode("utf-8", errors="backslashreplace")

    def execute(self, command):
        """Runs a gdb command with whatever gdb says about it sent nowhere:
        some of it, such as the news that the program exited, goes straight to
        gdb's standard output, past to_string."""
        self.events.reset()
        self.events.exited = False
        gdb.flush()
        sys.stdout.flush()
        saved = os.dup(1)
        nowhere = os.open(os.devnull, os.O_WRONLY)
        os.dup2(nowhere, 1)
        try:
            gdb.execute(command, to_string=True)
        finally:
            gdb.flush()
            os.dup2(saved, 1)
            os.close(saved)
            os.close(nowhere)

    def in_main(self, frame):
        return self.program.start <= frame.pc() < self.program.end

    def record(self, frame):
        inferior = gdb.selected_inferior()
        memory, values = {}, {}
        for local in self.program.locals:
            value = local.symbol.value(frame)
            if value.address is None or value.is_optimized_out:
                raise Refused("%s is optimised: %s is not kept in memory; %s"
                              % (shown_path(self.program.executable), local.name, DEBUG_BUILD))
            address = int(value.address)
            memory[local.index] = (address, bytes(inferior.read_memory(address, value.type.sizeof)))
            if self.flip_from is None and not self.want_vbits:
                try:
                    values[local.index] = value_text(value)
                except gdb.error:
                    values[local.index] = "?"
        live = set()
        block = frame.block()
        while block is not None and not block.is_global and not block.is_static:
            live.add(Program.key(block))
            if block.function is not None:
                break
            block = block.superblock
        stop = PhysicalStop(frame.pc(), frame.find_sal().line, live, memory, values, self.wrote())
        if self.want_vbits:
            self.vbits.append({index: vbits(address, len(data))
                               for index, (address, data) in memory.items()})
        return stop

    def go(self, start):
        """Runs the program from start() to the end of main."""
        program = self.program
        self.breakpoints.append(gdb.Breakpoint("main", internal=True))
        start()
        if self.events.exited:
            raise Refused("the program ended before main")
        program.resolve()
        frame = gdb.selected_frame()
        if not self.in_main(frame):
            raise Refused("the program did not stop in main")
        program.teardowns = set(program.teardown_pcs(frame.architecture()))
        for pc in program.teardowns:
            self.breakpoints.append(gdb.Breakpoint("*0x%x" % pc, internal=True))
        while True:
            frame = gdb.selected_frame()
            stop = self.record(frame)
            if not self.stops and self.flip_from is not None:
                inferior = gdb.selected_inferior()
                for index, (_, data) in self.flip_from.items():
                    address = stop.memory[index][0]
                    inferior.write_memory(address, bytes(255 - byte for byte in data))
                stop = self.record(frame)
            self.stops.append(stop)
            if stop.line == program.closing_line or stop.pc in program.teardowns:
                break
            if len(self.stops) == MOST_STOPS:
                raise Refused("main had not returned after %d stops" % MOST_STOPS)
            self.execute("next")
            if self.events.exited:
                self.end = ("exited", self.events.exit_code, stop.line)
                return
            event = self.events.stop
            if isinstance(event, gdb.SignalEvent):
                self.end = ("signal", event.stop_signal, stop.line)
                return
            if not self.in_main(gdb.selected_frame()):
                self.end = ("left", None, stop.line)
                return
        self.execute("continue")
        event = self.events.stop
        if self.events.exited:
            self.end = ("exited", self.events.exit_code, None)
        elif isinstance(event, gdb.SignalEvent):
            self.end = ("signal", event.stop_signal, None)
        else:
            self.end = ("stopped", None, None)

    def finish(self):
        try:
            gdb.execute("kill", to_string=True)
        except gdb.error:
            pass
        for breakpoint in self.breakpoints:
            if breakpoint.is_valid():
                breakpoint.delete()
        self.breakpoints = []


def vbits(address, size):
    """Memcheck's word on each byte at address: True where it is defined."""
    answer = gdb.execute("monitor get_vbits 0x%x %d" % (address, size), to_string=True)
    digits = re.sub(r"\s", "", answer)
    pairs = [digits[at:at + 2] for at in range(0, len(digits), 2)]
    if len(pairs) != size or "__" in pairs:
        raise Refused("memcheck gave no definedness for 0x%x: %s" % (address, answer.strip()))
    return [pair == "00" for pair in pairs]


def run_native(program, events, output, flip_from=None):
    run = Run(program, events, output, flip_from)

    def start():
        error = output + ".stderr"
        run.execute("run > %s 2> %s < /dev/null" % (shlex.quote(output), shlex.quote(error)))

    try:
        run.go(start)
    finally:
        run.finish()
    return run


# From physical stops to the stops a reader of the source sees.

class Stop:
    def __init__(self, where, line, physical, scope, gone, declared, wrote):
        self.where = where          # "before" or "after"
        self.line = line
        self.physical = physical    # index of the physical stop whose memory it shows
        self.scope = scope          # keys of the blocks whose locals exist
        self.gone = gone            # keys of the blocks that have ended
        self.declared = declared    # indices of the locals whose declaration ran
        self.wrote = wrote


def logical_stops(program, stops):
    """The stops of the run as the source has them. A stop after a statement
    shows the memory at the physical stop that follows it; a declaration
    without code, or the closing brace of a block, has a stop of its own
    with the same memory, the brace's with the block's locals gone."""
    result = []
    locals_of = {}
    for local in program.locals:
        locals_of.setdefault(local.block, []).append(local)
    ever = set(stops[0].live)
    declared = set(local.index for local in program.locals if local.argument)
    result.append(Stop("before", stops[0].line, 0, set(stops[0].live), set(), set(declared), ""))
    for k in range(1, len(stops)):
        before, now = stops[k - 1], stops[k]
        ran = before.line
        for local in program.locals:
            if local.block in before.live and local.line <= ran:
                declared.add(local.index)
        for key in now.live - before.live:
            for local in locals_of.get(key, []):
                if not local.argument:
                    declared.discard(local.index)
        ended = sorted(before.live - now.live, key=lambda key: key[1] - key[0])
        events = []
        if ran < now.line:
            for local in program.locals:
                if (ran < local.line < now.line and local.index not in declared
                        and local.block in (before.live | now.live)):
                    events.append((local.line, "declared", local))
            braces = [line for line in range(ran + 1, now.line) if "}" in program.code(line)]
            for key, line in zip(ended, braces):
                events.append((line, "ended", key))
        closed = set(key for _, kind, key in events if kind == "ended")
        scope = (before.live | now.live) - (set(ended) - closed)
        ever |= now.live
        gone = (ever - scope)
        result.append(Stop("after", ran, k, set(scope), set(gone), set(declared), now.wrote))
        for line, kind, what in sorted(events, key=lambda event: event[0]):
            if kind == "declared":
                declared.add(what.index)
            else:
                scope.discard(what)
                gone.add(what)
            result.append(Stop("after", line, k, set(scope), set(gone), set(declared), ""))
    return result


def records_of(program, first, second, stops):
    """The record of each stop: all a picture shows."""
    records = []
    previous = None
    for number, stop in enumerate(stops, 1):
        physical = first.stops[stop.physical]
        other = second.stops[stop.physical] if stop.physical < len(second.stops) else None
        if other is not None and other.line != physical.line:
            other = None
        objects = []
        for local in program.locals:
            address, data = physical.memory[local.index]
            if local.block in stop.gone:
                state = "gone"
            elif local.block not in stop.scope or local.index not in stop.declared:
                state = "not set"
            elif other is not None:
                state = "set" if other.memory[local.index][1] == data else "not set"
            else:
                state = "set"
            item = {"name": local.name, "id": local.id, "type": local.type, "line": local.line,
                    "address": "0x%x" % address, "size": len(data),
                    "bytes": " ".join("%02x" % byte for byte in data),
                    "pointer": local.pointer, "state": state}
            if state == "set":
                item["value"] = physical.values.get(local.index)
            objects.append(item)
        objects.sort(key=lambda item: int(item["address"], 16))
        for item in objects:
            if item["pointer"] and item["state"] == "set":
                item["target"] = target_of(int(item["value"], 16), objects)
        if previous is not None:
            before = {item["id"]: item for item in previous["objects"]}
            for item in objects:
                old = before.get(item["id"])
                item["changed"] = old is not None and (old["state"] != item["state"] or
                                                       old["bytes"] != item["bytes"])
        else:
            for item in objects:
                item["changed"] = False
        record = {"stop": number, "where": stop.where, "line": stop.line,
                  "statement": program.statement(stop.line),
                  "source": os.path.basename(program.source), "compiler": program.compiler,
                  "objects": objects, "unused": unused_between(objects), "wrote": stop.wrote}
        records.append(record)
        previous = record
    return records


def target_of(address, objects):
    if address == 0:
        return {"kind": "null"}
    for item in objects:
        start = int(item["address"], 16)
        if start <= address < start + item["size"]:
            target = {"kind": "local", "id": item["id"]}
            if address != start:
                target["offset"] = address - start
            return target
    return {"kind": "elsewhere"}


def unused_between(objects):
    """The gaps between the locals, in address order."""
    gaps = []
    for first, second in zip(objects, objects[1:]):
        end = int(first["address"], 16) + first["size"]
        start = int(second["address"], 16)
        if start > end:
            gaps.append({"address": "0x%x" % end, "size": start - end})
    return gaps


def shown_path(path):
    """The path as short as it can be said from here."""
    relative = os.path.relpath(path)
    return path if relative.startswith("..") else relative


def file_name(record):
    return "%02d-%s-line-%d.svg" % (record["stop"], record["where"], record["line"])


def said(record):
    """The stop in a sentence."""
    return "%s line %d (%s)" % (record["where"], record["line"], record["statement"])


def title_of(record):
    return "%s line %d: %s" % (record["where"], record["line"], record["statement"])


# The terminal's view: one short table per stop.

def declaration(item):
    kind, name = item["type"], item["name"]
    if "[" in kind:
        at = kind.index("[")
        return kind[:at].rstrip() + " " + name + kind[at:]
    if kind.endswith("*") or kind.endswith("&"):
        return kind + name
    return kind + " " + name


def shown_value(item, by_id):
    if item["state"] != "set":
        return item["state"]
    if not item["pointer"]:
        return item["value"]
    target = item["target"]
    if target["kind"] == "null":
        return item["value"] + ", null"
    if target["kind"] == "elsewhere":
        return item["value"] + ", not a local of main"
    pointee = by_id[target["id"]]
    text = item["value"] + " -> " + pointee["name"]
    if "offset" in target:
        text += " + %d bytes" % target["offset"]
    if pointee["state"] == "gone":
        text += ", which is gone: dangling"
    return text


def table(record):
    by_id = {item["id"]: item for item in record["objects"]}
    rows = []
    width = max([len(declaration(item)) for item in record["objects"]] + [4])
    bytes_width = max([len(item["bytes"]) for item in record["objects"]] + [5])
    for item in record["objects"]:
        rows.append("%s %s  %-*s  %2d  %-*s  %s" % (
            "*" if item["changed"] else " ", item["address"], width, declaration(item),
            item["size"], bytes_width, item["bytes"], shown_value(item, by_id)))
    lines = ["%d. %s" % (record["stop"], title_of(record))] + rows
    if record["wrote"]:
        lines.append("  the program wrote %s" % json.dumps(record["wrote"], ensure_ascii=False))
    return "\n".join(lines)


# The picture: a pure function of the record, so that a picture can be
# checked against the record it carries.

WIDTH = 640
GRID_X = 210          # the left edge of the byte grid
CELL = 26             # the width of one byte
LABEL_X = 432         # where the labels start
ROW = 44              # the height of a row of 8 bytes with one label
INSET = 6             # the space between a row's edge and its boxes

STYLE = """
    text { font-family: "DejaVu Sans", Verdana, Arial, sans-serif; fill: #1f2328; }
    .code { font-family: "DejaVu Sans Mono", Menlo, Consolas, monospace; }
    .title { font-size: 15px; }
    .where { font-size: 14px; fill: #57606a; }
    .note { font-size: 12px; fill: #57606a; }
    .address { font-size: 11px; fill: #57606a; }
    .offset { font-size: 10px; fill: #8c959f; }
    .byte { font-size: 12px; }
    .faint { fill: #6e7781; }
    .declaration { font-size: 13px; }
    .value { font-size: 15px; font-weight: bold; }
    .aside { font-size: 11px; font-weight: normal; fill: #57606a; }
    .mark { font-size: 13px; font-style: italic; fill: #57606a; }
    .dangling-text { fill: #cf222e; }
    .aside.dangling-text { font-size: 13px; }
    .object { fill: #dbeafe; stroke: #1d4ed8; stroke-width: 1.5; }
    .pointer { fill: #ffedd5; stroke: #9a3412; stroke-width: 1.5; }
    .not-set { fill: url(#hatch); stroke: #6e7781; stroke-width: 1.5; stroke-dasharray: 5 3; }
    .gone { fill: #eaeef2; stroke: #6e7781; stroke-width: 1.5; stroke-dasharray: 1.5 3; }
    .changed { stroke-width: 3; }
    .unused { fill: none; stroke: #d0d7de; stroke-width: 1; stroke-dasharray: 2 2; }
    .cell { stroke: #ffffff; stroke-width: 1; stroke-opacity: 0.7; }
    .arrow { stroke: #9a3412; stroke-width: 2; fill: none; }
    .dangling { stroke: #cf222e; stroke-width: 2; fill: none; stroke-dasharray: 6 3; }
    .leader { stroke: #8c959f; stroke-width: 1; stroke-dasharray: 2 2; }
    .new { fill: #fff8c5; stroke: #d4a72c; stroke-width: 1; }
    .pointing { fill: #9a3412; }
"""


def escape(text):
    return html.escape(text, quote=True)


def describe(record):
    """The picture in words, for its description and alt text."""
    by_id = {item["id"]: item for item in record["objects"]}
    parts = []
    for item in record["objects"]:
        if item["state"] != "set":
            parts.append("%s is %s" % (item["name"], item["state"]))
        elif not item["pointer"]:
            parts.append("%s holds %s" % (item["name"], item["value"]))
        elif item["target"]["kind"] == "null":
            parts.append("%s is null" % item["name"])
        elif item["target"]["kind"] == "elsewhere":
            parts.append("%s holds an address that is no local of main" % item["name"])
        else:
            pointee = by_id[item["target"]["id"]]
            if pointee["state"] == "gone":
                parts.append("%s still holds the address of %s, which is gone: %s dangles"
                             % (item["name"], pointee["name"], item["name"]))
            else:
                parts.append("%s points at %s" % (item["name"], pointee["name"]))
    text = "; ".join(parts) + "."
    if record["wrote"]:
        text += " The statement wrote %s." % json.dumps(record["wrote"], ensure_ascii=False)
    return text


def draw(record):
    objects = record["objects"]
    by_id = {item["id"]: item for item in objects}
    starts = [int(item["address"], 16) for item in objects]
    base = min(starts) // 8 * 8 if objects else 0
    end = max(start + item["size"] for start, item in zip(starts, objects)) if objects else base
    rows = max(1, (end - base + 7) // 8)
    taken = set()
    for start, item in zip(starts, objects):
        taken.update(range(start, start + item["size"]))

    # Each object's first row carries its label; a row with more labels is
    # taller.
    labels = [0] * rows
    for start in starts:
        labels[(start - base) // 8] += 1
    heights = [max(ROW, 38 * count + 6) for count in labels]
    top = 88
    row_y = []
    for height in heights:
        row_y.append(top)
        top += height
    grid_bottom = top

    def segments(start, size):
        """The parts of [start, start + size) in each row: (row, first cell, cells)."""
        parts = []
        at = start
        while at < start + size:
            row, cell = (at - base) // 8, (at - base) % 8
            cells = min(8 - cell, start + size - at)
            parts.append((row, cell, cells))
            at += cells
        return parts

    # Where each object's box starts: its first row and cell.
    first_box = {}
    for start, item in zip(starts, objects):
        row, cell, cells = segments(start, item["size"])[0]
        first_box[item["id"]] = (row, cell, GRID_X + cell * CELL + 1.5, row_y[row] + INSET)

    # The arrows, from each pointer that is set to what it points at, each
    # in a lane of its own left of the grid. One reaches its target's left
    # edge, over the unused bytes left of it in its row, or else comes down
    # into its top edge.
    arrows = []
    crossed = set()
    pointed = {}
    pointers = [item for item in objects if item["pointer"] and item["state"] == "set"]
    for item in pointers:
        if item["target"]["kind"] == "local":
            pointed[item["target"]["id"]] = pointed.get(item["target"]["id"], 0) + 1
    into = {}
    for lane, item in enumerate(pointers):
        row, cell, x, _ = first_box[item["id"]]
        y = row_y[row] + heights[row] // 2
        lane_x = GRID_X - 14 - 11 * lane
        target = item["target"]
        if target["kind"] != "local":
            arrows.append(('  <path d="M %.1f %d H %d M %d %d V %d" class="arrow"/>'
                           % (x, y, lane_x, lane_x, y - 7, y + 7)))
            arrows.append('  <text x="%d" y="%d" text-anchor="end" class="code value pointing">'
                          '%s</text>' % (lane_x - 4, y + 5,
                                         "null" if target["kind"] == "null" else "?"))
            continue
        style, head = ("dangling", "dangling-head") if by_id[target["id"]]["state"] == "gone" \
            else ("arrow", "head")
        t_row, t_cell, t_x, t_top = first_box[target["id"]]
        count = into.get(target["id"], 0)
        into[target["id"]] = count + 1
        if all(base + 8 * t_row + c not in taken for c in range(t_cell)):
            t_y = row_y[t_row] + heights[t_row] // 2
            if pointed[target["id"]] > 1:
                t_y += 12 * count - 6
            path = "M %.1f %d H %d V %d H %.1f" % (x, y, lane_x, t_y, t_x - 1)
            if t_cell:
                crossed.add(t_row)
        else:
            down_x = t_x + 10 + 14 * count
            path = "M %.1f %d H %d V %d H %.1f V %d" % (x, y, lane_x, row_y[t_row],
                                                        down_x, t_top - 1)
        arrows.append('  <path d="%s" class="%s" marker-end="url(#%s)"/>' % (path, style, head))

    footer = []
    if record["wrote"]:
        footer.append("the statement wrote " + json.dumps(record["wrote"], ensure_ascii=False))
    states = set(item["state"] for item in objects)
    if "not set" in states:
        footer.append("not set (hatched): no value given to it yet; its bytes are whatever "
                      "was there")
    if "gone" in states:
        footer.append("gone (dotted): its block has ended, and the object with it; "
                      "nothing promises what its bytes hold")
    footer.append("drawn from a run of the %s debug build; lowest address at the top"
                  % record["compiler"])
    height = grid_bottom + 14 + 20 * len(footer)

    out = []
    add = out.append
    add('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d" '
        'role="img" aria-labelledby="title description">' % (WIDTH, height, WIDTH, height))
    add("  <!-- SPDX-FileCopyrightText: 2026 The pointers authors -->")
    add("  <!-- SPDX-License-Identifier: CC0-1.0 -->")
    add('  <title id="title">main\'s locals %s</title>' % escape(title_of(record)))
    add('  <desc id="description">%s</desc>' % escape(describe(record)))
    add("  <!-- What the picture shows, as the script that drew it recorded it. -->")
    add('  <metadata id="record">\n%s\n  </metadata>'
        % html.escape(json.dumps(record, sort_keys=True, indent=1, ensure_ascii=False),
                      quote=False))
    add("  <defs>")
    for name, colour in (("head", "#9a3412"), ("dangling-head", "#cf222e")):
        add('    <marker id="%s" viewBox="0 0 10 10" refX="9" refY="5" markerWidth="7" '
            'markerHeight="7" orient="auto-start-reverse"><path d="M 0 0 L 10 5 L 0 10 z" '
            'fill="%s"/></marker>' % (name, colour))
    add('    <pattern id="hatch" width="8" height="8" patternUnits="userSpaceOnUse" '
        'patternTransform="rotate(45)"><rect width="8" height="8" fill="#f6f8fa"/>'
        '<rect width="3" height="8" fill="#d8dee4"/></pattern>')
    add("  </defs>")
    add("  <style>%s  </style>" % STYLE)
    add("  <!-- An opaque card, so that the picture reads the same on a light or a dark page. -->")
    add('  <rect x="1" y="1" width="%d" height="%d" rx="10" fill="#ffffff" stroke="#d0d7de" '
        'stroke-width="2"/>' % (WIDTH - 2, height - 2))
    ended = [item["name"] for item in objects if item["changed"] and item["state"] == "gone"]
    after = ""
    if ended:
        after = (' <tspan class="where">the end of the block of %s</tspan>'
                 % escape(", ".join(ended)))
    add('  <text x="20" y="32" class="title"><tspan class="where">%s line %d:</tspan> '
        '<tspan class="code">%s</tspan>%s</text>'
        % (record["where"], record["line"], escape(record["statement"]), after))
    add('  <text x="20" y="54" class="note">main\'s locals in memory, lowest address first; '
        'each cell is one byte</text>')
    for cell in range(8):
        add('  <text x="%d" y="80" text-anchor="middle" class="code offset">+%d</text>'
            % (GRID_X + cell * CELL + CELL // 2, cell))

    # Each row's address, and the bytes between the locals that none of them
    # takes.
    for row in range(rows):
        y = row_y[row]
        add('  <text x="124" y="%d" text-anchor="end" class="code address">0x%x</text>'
            % (y + heights[row] // 2 + 4, base + 8 * row))
        cell = 0
        while cell < 8:
            if base + 8 * row + cell in taken:
                cell += 1
                continue
            first = cell
            while cell < 8 and base + 8 * row + cell not in taken:
                cell += 1
            add('  <rect x="%.1f" y="%d" width="%d" height="%d" rx="3" class="unused"/>'
                % (GRID_X + first * CELL + 1.5, y + INSET, (cell - first) * CELL - 3,
                   heights[row] - 2 * INSET))
            if cell - first >= 3 and row not in crossed:
                add('  <text x="%d" y="%d" text-anchor="middle" class="note">no local</text>'
                    % (GRID_X + (first + cell) * CELL // 2, y + heights[row] // 2 + 4))

    # The objects: a box over their bytes in each row they take, and a label
    # right of the grid.
    slots = [0] * rows
    for start, item in zip(starts, objects):
        state = item["state"]
        if state == "set":
            kind = "pointer" if item["pointer"] else "object"
        else:
            kind = state.replace(" ", "-")
        classes = kind + (" changed" if item["changed"] else "")
        data = item["bytes"].split()
        offset = 0
        right = 0
        for row, cell, cells in segments(start, item["size"]):
            y = row_y[row]
            add('  <rect x="%.1f" y="%d" width="%d" height="%d" rx="4" class="%s"/>'
                % (GRID_X + cell * CELL + 1.5, y + INSET, cells * CELL - 3,
                   heights[row] - 2 * INSET, classes))
            for k in range(cells):
                x = GRID_X + (cell + k) * CELL
                if k:
                    add('  <line x1="%d" y1="%d" x2="%d" y2="%d" class="cell"/>'
                        % (x, y + INSET + 4, x, y + heights[row] - INSET - 4))
                add('  <text x="%d" y="%d" text-anchor="middle" class="code byte%s">%s</text>'
                    % (x + CELL // 2, y + heights[row] // 2 + 4,
                       "" if state == "set" else " faint", data[offset + k]))
            offset += cells
            if not right:
                right = GRID_X + (cell + cells) * CELL - 1.5
        row, cell, _, _ = first_box[item["id"]]
        slot = slots[row]
        slots[row] += 1
        y = row_y[row] + INSET + 14 + 38 * slot
        if right < GRID_X + 8 * CELL - 2 or slot:
            add('  <path d="M %.1f %d H %d" class="leader"/>'
                % (right, row_y[row] + heights[row] // 2 if not slot else y - 4, LABEL_X - 6))
        add('  <text x="%d" y="%d" class="code declaration">%s</text>'
            % (LABEL_X, y, escape(declaration(item))))
        # Its own address, where it is not the row's.
        if start != base + 8 * row:
            add('  <text x="%d" y="%d" text-anchor="end" class="code offset">%s</text>'
                % (WIDTH - 16, y, item["address"]))
        add(value_label(item, by_id, LABEL_X, y + 18))

    out.extend(arrows)
    for k, line in enumerate(footer):
        add('  <text x="20" y="%d" class="note">%s</text>'
            % (grid_bottom + 24 + 20 * k, escape(line)))
    add("</svg>")
    return "\n".join(out) + "\n"


def value_label(item, by_id, x, y):
    """The value line of an object's label: its value, a pointer's as the
    address of what it points at, with the address itself beside it."""
    state = item["state"]
    if state in ("not set", "gone"):
        return '  <text x="%d" y="%d" class="mark">%s</text>' % (x, y, state)
    text, aside, css = item["value"], "", "value"
    if item["pointer"]:
        target = item["target"]
        if target["kind"] == "null":
            text, aside = "null", "0x0"
        elif target["kind"] == "elsewhere":
            aside = "no local"
        else:
            pointee = by_id[target["id"]]
            text = "&" + pointee["name"]
            if "offset" in target:
                text += " + %d" % target["offset"]
            aside = item["value"]
            if pointee["state"] == "gone":
                css = "value dangling-text"
                aside = "dangling"
    mark = ""
    if item["changed"]:
        mark = ('  <rect x="%d" y="%d" width="%d" height="20" rx="3" class="new"/>\n'
                % (x - 4, y - 15, 9 * len(text) + 8))
    if aside:
        aside = ' <tspan class="aside%s">%s</tspan>' % (" dangling-text" if css != "value" else "",
                                                        escape(aside))
    return mark + ('  <text x="%d" y="%d" class="code %s">%s%s</text>'
                   % (x, y, css, escape(text), aside))


# Comparing a run with pictures.

def record_in(path):
    with open(path, encoding="utf-8") as picture:
        text = picture.read()
    match = re.search(r'<metadata id="record">(.*?)</metadata>', text, re.S)
    if not match:
        return text, None
    try:
        return text, json.loads(html.unescape(match.group(1)))
    except ValueError:
        return text, None


ADDRESS = re.compile(r"0x[0-9a-f]{4,}")


def normalised(record, layout):
    """The record as lines to compare, with each address written as the order
    in which it first appears."""
    seen = {}

    def token(address):
        if address == 0:
            return "0x0"
        if address not in seen:
            seen[address] = "@%d" % (len(seen) + 1)
        return seen[address]

    objects = record["objects"]
    if not layout:
        objects = sorted(objects, key=lambda item: (item["name"], item["line"]))
    by_id = {item["id"]: item for item in objects}
    gaps = {int(gap["address"], 16): gap["size"] for gap in record.get("unused", [])}
    lines = ["stop %d, %s line %d: %s" % (record["stop"], record["where"], record["line"],
                                          record["statement"])]
    for item in objects:
        address = int(item["address"], 16)
        line = "%s: %s, declared on line %d, %d bytes at %s, %s" % (
            item["id"], item["type"], item["line"], item["size"], token(address), item["state"])
        if item["state"] != "not set":
            data = bytes(int(byte, 16) for byte in item["bytes"].split())
            if item["pointer"]:
                line += ", bytes of the address %s" % token(int.from_bytes(data, "little"))
            else:
                line += ", bytes %s" % item["bytes"]
        if item["state"] == "set":
            value = item["value"]
            if item["pointer"]:
                value = token(int(value, 16))
                target = item["target"]
                if target["kind"] == "local":
                    value += ", points at %s%s%s" % (
                        target["id"], " + %d" % target["offset"] if "offset" in target else "",
                        " (gone: dangling)" if by_id[target["id"]]["state"] == "gone" else "")
                else:
                    value += ", " + {"null": "null", "elsewhere": "at no local"}[target["kind"]]
            line += ", value %s" % value
        if item["changed"]:
            line += ", changed"
        if layout and address + item["size"] in gaps:
            line += "; then %d bytes unused" % gaps[address + item["size"]]
        lines.append(line)
    wrote = ADDRESS.sub(lambda match: token(int(match.group(0), 16)), record["wrote"])
    lines.append("wrote %s" % json.dumps(wrote, ensure_ascii=False))
    return lines


def pictures_at(path):
    """The pictures at path, a picture or a directory of them."""
    if os.path.isdir(path):
        return sorted(glob.glob(os.path.join(path, "*.svg")))
    if os.path.exists(path):
        return [path]
    raise Refused("no picture or directory of pictures at %s" % path)


def drawn_from(record):
    """The picture the record draws, or None if it is no record this script
    wrote."""
    try:
        return draw(record)
    except (KeyError, TypeError, ValueError, AttributeError, IndexError):
        return None


def redraw(path):
    """Draws each picture at path again from the record in it."""
    pictures = pictures_at(path)
    for picture in pictures:
        _, record = record_in(picture)
        drawn = drawn_from(record) if record is not None else None
        if drawn is None:
            raise Refused("%s holds no record that can be drawn" % shown_path(picture))
        with open(picture, "w", encoding="utf-8") as out:
            out.write(drawn)
    print("%d picture%s drawn again from %s record%s" % (
        len(pictures), "" if len(pictures) == 1 else "s",
        "its" if len(pictures) == 1 else "their", "" if len(pictures) == 1 else "s"))


def compare(program, records, path):
    """Compares the run's records with the pictures at path; says what
    differs, and returns whether all matched."""
    pictures = pictures_at(path)
    whole = os.path.isdir(path)
    by_title = {}
    for record in records:
        by_title.setdefault(title_of(record), record)
    failures = []
    shown = set()
    notes = set()
    unmatched = False
    for picture in pictures:
        name = shown_path(picture)
        text, record = record_in(picture)
        if record is None:
            failures.append("%s: has no record of a stop in it" % name)
            continue
        drawn = drawn_from(record)
        if drawn is None:
            failures.append("%s: holds a record that cannot be drawn" % name)
            continue
        if drawn != text:
            diff = list(difflib.unified_diff(text.split("\n"), drawn.split("\n"),
                                             "%s as committed" % name,
                                             "%s as its record draws it" % name, lineterm="", n=0))
            failures.append("%s: is not the picture its record draws:\n%s"
                            % (name, "\n".join(diff[:24])))
        title = title_of(record)
        run = by_title.get(title)
        if run is None:
            failures.append("%s: the run has no stop %s" % (name, said(record)))
            unmatched = True
            continue
        shown.add(title)
        same_compiler = record.get("compiler", "").split(" ")[0] == program.family
        if not same_compiler:
            notes.add("%s drew the pictures and %s built this: the order of the locals in "
                      "memory and the unused bytes between them are not compared"
                      % (record.get("compiler", "?"), program.compiler))
        expected = normalised(record, same_compiler)
        got = normalised(run, same_compiler)
        if expected != got:
            diff = difflib.unified_diff(expected, got, "%s shows" % name,
                                        "the run has, at that stop", lineterm="", n=1)
            failures.append("%s: differs from the run:\n%s" % (name, "\n".join(diff)))
    if whole:
        missing = [said(record) for record in records if title_of(record) not in shown]
        if missing:
            failures.append("%s: has no picture of these stops of the run:\n  %s"
                            % (shown_path(path), "\n  ".join(missing)))
    elif unmatched:
        failures.append("the stops of the run:\n  %s" % "\n  ".join(said(r) for r in records))
    for note in sorted(notes):
        print(note)
    for failure in failures:
        print(failure)
    if not failures:
        print("%d picture%s match%s the run of %s" % (
            len(pictures), "" if len(pictures) == 1 else "s", "es" if len(pictures) == 1 else "",
            shown_path(program.executable)))
    return not failures


# Memcheck's view of the same stops.

def memcheck(program, events, native, stops, records):
    """Runs the program under valgrind's memcheck, stops where the native run
    stopped, and checks each mark against the definedness memcheck tracks.
    Returns whether they all agree."""
    work = tempfile.mkdtemp(prefix="memory-memcheck-")
    prefix = os.path.join(work, "vgdb")
    log = os.path.join(work, "valgrind.log")
    try:
        process = subprocess.Popen(
            ["valgrind", "--vgdb=full", "--vgdb-error=0", "--vgdb-prefix=" + prefix,
             "--log-file=" + log, program.executable],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    except FileNotFoundError:
        raise Refused("valgrind is not installed (Debian's package valgrind)")
    try:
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
        run = Run(program, events, vbits=True)

        def start():
            run.execute("target remote | vgdb --vgdb-prefix=%s --pid=%d"
                        % (shlex.quote(prefix), process.pid))
            run.execute("continue")

        try:
            run.go(start)
        finally:
            run.finish()
    finally:
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
    shutil.rmtree(work)
    lines = [stop.line for stop in run.stops]
    if lines != [stop.line for stop in native.stops[:len(lines)]]:
        print("memcheck: the run under valgrind stopped on lines %s, the native run on %s"
              % (lines, [stop.line for stop in native.stops]))
        return False
    disagreements = []
    for stop, record in zip(stops, records):
        if stop.physical >= len(run.vbits):
            disagreements.append("%s: the run under valgrind ended before it" % said(record))
            continue
        items = {item["id"]: item for item in record["objects"]}
        for local in program.locals:
            item = items[local.id]
            defined = run.vbits[stop.physical][local.index]
            if item["state"] == "set" and not all(defined):
                disagreements.append("%s: %s is marked set, and memcheck has %d of its %d bytes "
                                     "undefined" % (said(record), item["name"],
                                                    defined.count(False), len(defined)))
            elif item["state"] == "not set" and any(defined):
                disagreements.append("%s: %s is marked not set, and memcheck has %d of its %d "
                                     "bytes defined" % (said(record), item["name"],
                                                        defined.count(True), len(defined)))
    for disagreement in disagreements:
        print("memcheck: " + disagreement)
    if not disagreements:
        print("memcheck agrees with the mark of every local at all %d stops" % len(records))
    return not disagreements


# The whole.

def ending(program, run):
    kind, detail, line = run.end
    if kind == "exited":
        where = " during line %d: %s" % (line, program.statement(line)) if line else ""
        return "the program exited%s with status %s" % (where, 0 if detail is None else detail)
    if kind == "signal":
        if line:
            return ("the program received %s during line %d (%s), which ends it; the stops "
                    "end before that line" % (detail, line, program.statement(line)))
        return "the program was stopped by %s after main returned" % detail
    if kind == "left":
        return "the program left main during line %d: %s" % (line, program.statement(line))
    return "the program stopped after main returned"


def main():
    compare_path = setting("compare")
    memory_dir = setting("memory_dir")
    want_memcheck = setting("memcheck")
    if setting("redraw") is not None:
        redraw(setting("redraw"))
        return True
    # The program is started by a shell, which sends its output to a file:
    # a POSIX one, whatever the reader's login shell, which the program still
    # finds in its environment.
    os.environ["SHELL"] = "/bin/sh"
    gdb.execute("set suppress-cli-notifications on")
    gdb.execute("set pagination off")
    gdb.execute("set print inferior-events off")
    gdb.execute("set confirm off")
    gdb.execute("set disassembly-flavor intel")
    try:
        gdb.execute("set debuginfod enabled off", to_string=True)
    except gdb.error:
        pass
    program = Program()
    events = Events()
    work = tempfile.mkdtemp(prefix="memory-")
    try:
        first = run_native(program, events, os.path.join(work, "output"))
        initial = first.stops[0].memory
        second = run_native(program, events, os.path.join(work, "second"), flip_from=initial)
        stops = logical_stops(program, first.stops)
        records = records_of(program, first, second, stops)
        rest = first.wrote()
        with open(os.path.join(work, "output.stderr"), "rb") as error:
            errors = error.read().decode("utf-8", errors="backslashreplace")
    finally:
        shutil.rmtree(work)

    ok = True
    if compare_path is not None:
        ok = compare(program, records, compare_path)
    else:
        print("main's locals at each stop of %s, as the %s debug build runs it:\n"
              "address, declaration, size, bytes in memory order, value; * marks what changed"
              % (os.path.basename(program.source), program.compiler))
        for record in records:
            print()
            print(table(record))
        for symbol in program.references:
            print("(%s %s is a reference, another name for an object: not drawn)"
                  % (symbol.type, symbol.name))
        print()
        if rest:
            print("after the last stop, the program wrote %s"
                  % json.dumps(rest, ensure_ascii=False))
        if errors:
            print("on standard error, it wrote %s" % json.dumps(errors, ensure_ascii=False))
        print(ending(program, first))
        directory = memory_dir or os.path.join(os.path.dirname(program.executable), "memory")
        os.makedirs(directory, exist_ok=True)
        for stale in os.listdir(directory):
            if re.match(r"\d+-(before|after)-line-\d+\.svg$", stale):
                os.remove(os.path.join(directory, stale))
        for record in records:
            with open(os.path.join(directory, file_name(record)), "w", encoding="utf-8") as picture:
                picture.write(draw(record))
        print("%d pictures, one per stop, in %s/" % (len(records), shown_path(directory)))
    if want_memcheck:
        ok = memcheck(program, events, first, stops, records) and ok
    return ok


try:
    if not main():
        gdb.execute("quit 1")
except Refused as refused:
    sys.stdout.flush()
    sys.stderr.write("memory.py: %s\n" % refused)
    sys.stderr.flush()
    try:
        gdb.execute("kill", to_string=True)
    except gdb.error:
        pass
    gdb.execute("quit 1")
