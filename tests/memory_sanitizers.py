# SPDX-FileCopyrightText: 2026 The pointers authors
# SPDX-License-Identifier: CC0-1.0

"""A program run under AddressSanitizer and under valgrind's memcheck, stop
by stop, and the memory view's verdicts held to what they report.

    python3 tests/memory_sanitizers.py asan PROGRAM SOURCE REPORT
    python3 tests/memory_sanitizers.py memcheck PROGRAM SOURCE REPORT
    python3 tests/memory_sanitizers.py stops ROW ASAN MEMCHECK TABLE DIRECTORY TABLE DIRECTORY
    python3 tests/memory_sanitizers.py leaks ROW ASAN MEMCHECK TABLE DIRECTORY TABLE DIRECTORY

asan runs PROGRAM, built with AddressSanitizer, as a reader would, and again
in gdb, where a breakpoint on each line of its source counts how many times
each line has started, to learn which time the line of each report was
running. memcheck runs PROGRAM under memcheck with gdb attached through
valgrind's gdbserver, stopped at each line, and asks memcheck at each stop
for the errors it has found so far: memcheck prints an error that repeats
another only once, and counts the rest. Each writes REPORT, JSON: each
error as the tool reported it, with the first frame of its stack in
PROGRAM's own source (the line, and which time that line had started), and
each block lost at the exit, by the line that allocated it.

stops and leaks hold the view to the two reports: the table it printed
(TABLE) and the pictures it drew (DIRECTORY), of a run and of a run with
$memcheck. stops: each stop where a tool reported an error is marked, with
a rule of the kind reported and a rule the view says that tool would see,
and no other is, and the run with $memcheck marks the same and agrees with
memcheck; leaks: the blocks the last stop marks leaked are those memcheck
finds lost. A stop is told by its identity, the line and which time that
line's stop came, never by an address, which the sanitizer's build moves.
ROW is the row of the suite's table: the program, the stops where it
breaks a rule, and the lines whose blocks are lost at the exit (see
memory_sanitizers.bats). Each prints a line for each fault it finds and
exits 1 if it found one.

What the view marks is read as a reader reads it: a line of the table under
the stop that ends "undefined behaviour", the same words in the picture, and
a red arrow there from the pointer the statement went through; the records
the pictures carry give each stop's identity."""

import html
import json
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ElementTree

# Go on after each error, report each one, not only the first made at one
# place, and keep the locals of a call that returned apart, so that a read
# of one is seen. addr2line, which comes with the compilers, names each
# frame's line, where LLVM's own symbolizer may not be installed.
ASAN_OPTIONS = "halt_on_error=0:suppress_equal_pcs=0:detect_stack_use_after_return=1"

SVG = "{http://www.w3.org/2000/svg}"


# In gdb: count the lines, catch the reports.

def in_gdb():
    """Runs the program of MEMORY_SANITIZERS_PROGRAM under the tool of
    MEMORY_SANITIZERS_TOOL and writes where each error came to
    MEMORY_SANITIZERS_OUTPUT."""
    import gdb

    tool = os.environ["MEMORY_SANITIZERS_TOOL"]
    program = os.environ["MEMORY_SANITIZERS_PROGRAM"]
    output = os.environ["MEMORY_SANITIZERS_OUTPUT"]
    for setting in ("pagination off", "confirm off", "breakpoint pending on",
                    "print thread-events off"):
        gdb.execute("set " + setting)
    gdb.execute("file " + quoted(program), to_string=True)
    main = gdb.lookup_global_symbol("main")
    source = main.symtab.fullname()
    counts = {}

    class Line(gdb.Breakpoint):
        """A line of the source: how many times it has started."""

        def __init__(self, line, stops):
            super().__init__(source=source, line=line, internal=True)
            self.line, self.stops = line, stops

        def stop(self):
            counts[self.line] = counts.get(self.line, 0) + 1
            return self.stops

    def first_own_frame():
        frame = gdb.newest_frame()
        while frame is not None:
            place = frame.find_sal()
            if place.symtab is not None and place.symtab.fullname() == source:
                return place.line
            frame = frame.older()
        return None

    found = []
    if tool == "asan":
        class Report(gdb.Breakpoint):
            """AddressSanitizer calls __asan_on_error as it starts each report."""

            def stop(self):
                line = first_own_frame()
                found.append({"line": line, "pass": counts.get(line, 0)})
                return False

        for line in sorted(main.symtab.linetable().source_lines()):
            Line(line, False)
        Report("__asan_on_error", internal=True)
        # AddressSanitizer's own handler reports a SIGSEGV.
        gdb.execute("handle SIGSEGV SIGBUS SIGFPE nostop noprint pass", to_string=True)
        gdb.execute("run >/dev/null 2>/dev/null </dev/null", to_string=True)
    else:
        found = memcheck_in_gdb(gdb, program, source, counts, Line)
    with open(output, "w", encoding="utf-8") as out:
        json.dump(found, out)


def memcheck_in_gdb(gdb, program, source, counts, Line):
    work = os.environ["MEMORY_SANITIZERS_WORK"]
    prefix = os.path.join(work, "vgdb")
    process = subprocess.Popen(
        ["valgrind", "--vgdb=yes", "--vgdb-error=0", "--vgdb-prefix=" + prefix,
         "--error-limit=no", "--leak-check=full", "--xml=yes",
         "--xml-file=" + os.path.join(work, "memcheck.xml"),
         "--log-file=" + os.path.join(work, "memcheck.log"), program],
        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    deadline = time.time() + 60
    while not any(name.startswith("vgdb-from-vgdb-to-%d-" % process.pid)
                  for name in os.listdir(work)):
        if process.poll() is not None or time.time() > deadline:
            raise RuntimeError("valgrind did not start its gdbserver")
        time.sleep(0.02)
    gdb.execute("target remote | vgdb --vgdb-prefix=%s --pid=%d"
                % (shlex.quote(prefix), process.pid), to_string=True)
    for line in sorted(gdb.lookup_global_symbol("main").symtab.linetable().source_lines()):
        Line(line, True)
    # The last statement's errors are asked for as the program exits.
    gdb.Breakpoint("_exit", internal=True)
    gdb.execute("handle SIGSEGV SIGBUS SIGFPE SIGABRT stop noprint pass", to_string=True)
    seen = {}
    found = []
    during = dict(counts)
    while True:
        # Each context memcheck has found, by its text, and how many times.
        try:
            text = gdb.execute("monitor v.info all_errors", to_string=True)
        except gdb.error:
            break
        for count, context in contexts(text):
            for _ in range(count - seen.get(context, 0)):
                line = first_source_line(context, source)
                found.append({"line": line, "pass": during.get(line, 0),
                              "kind": context.split("\n", 1)[0], "text": context})
            seen[context] = count
        during = dict(counts)
        try:
            gdb.execute("continue", to_string=True)
        except gdb.error:
            break
        if not gdb.selected_inferior().pid:
            break
    process.wait(timeout=60)
    return {"errors": found, "xml": os.path.join(work, "memcheck.xml")}


def quoted(path):
    """A path as a gdb command takes it whatever it holds: spaces, quotes."""
    return '"%s"' % path.replace("\\", "\\\\").replace('"', '\\"')


def contexts(text):
    """The errors of memcheck's v.info all_errors: (count, the context's
    text without its process number), the leaks aside."""
    lines = [re.sub(r"^==\d+== ?", "", line) for line in text.splitlines()]
    found, current, count = [], None, 0
    for line in lines + [""]:
        match = re.match(r"(\d+) errors? in context \d+ of \d+:$", line)
        if match:
            current, count = [], int(match.group(1))
            continue
        if current is None:
            continue
        if line.strip() == "" or line.startswith("ERROR SUMMARY"):
            if current:
                found.append((count, "\n".join(current)))
            current = None
            continue
        current.append(line.strip())
    return found


def first_source_line(context, source):
    """The line of the first frame of a memcheck error in the source. It
    names the file by the last parts of its path, as many as the debugging
    information gives apart from the directory: "main (leak.cpp:7)", or
    compiled elsewhere, "main (memory/tests/programs/leak.cpp:7)"."""
    for line in context.split("\n")[1:]:
        if not line.startswith(("at ", "by ")):
            break
        match = re.search(r" \(([^()]+):(\d+)\)$", line)
        if match and source.endswith("/" + match.group(1)):
            return int(match.group(2))
    return None


# Outside gdb: the runs, and the check.

def run_gdb(tool, program, output, work, options=None):
    environment = dict(os.environ, MEMORY_SANITIZERS_TOOL=tool,
                       MEMORY_SANITIZERS_PROGRAM=program, MEMORY_SANITIZERS_OUTPUT=output,
                       MEMORY_SANITIZERS_WORK=work)
    if options is not None:
        environment["ASAN_OPTIONS"] = options
    done = subprocess.run(["gdb", "-q", "-batch", "-nx", "-x", os.path.abspath(__file__)],
                          env=environment, stdin=subprocess.DEVNULL, capture_output=True,
                          text=True, errors="replace", timeout=600)
    if not os.path.exists(output):
        raise RuntimeError("gdb found nothing: %s" % (done.stderr or done.stdout)[-2000:])
    with open(output, encoding="utf-8") as source:
        return json.load(source)


def asan_reports(text, source):
    """Each report of AddressSanitizer's, in order: its kind and the line
    of the first frame of its first stack in the source; and each leak
    LeakSanitizer reports, by the line that allocated it."""
    errors, leaks = [], []
    lines = text.splitlines()
    for k, line in enumerate(lines):
        match = re.match(r"==\d+==ERROR: AddressSanitizer: (\S+)", line)
        if match:
            errors.append({"kind": match.group(1), "line": first_frame(lines[k + 1:], source),
                           "text": line.split(": ", 1)[1]})
        match = re.match(r"(Direct|Indirect) leak of \d+ byte\(s\) in (\d+) object", line)
        if match:
            leaks.extend([first_frame(lines[k + 1:], source)] * int(match.group(2)))
    return errors, leaks


def first_frame(lines, source):
    """The line of the first frame in the source of the stack that starts
    the lines: "#0 0x... in main /path/program.cpp:4:11", the file as the
    program was compiled with it, whole or from some directory down. Names
    and paths may hold spaces."""
    started = False
    for line in lines:
        if re.match(r"\s*#\d+ ", line):
            started = True
            match = re.search(r":(\d+)(?::\d+)?$", line)
            before = line[:match.start()] if match else ""
            if any(source == os.path.normpath(before[at + 1:]) or
                   source.endswith("/" + os.path.normpath(before[at + 1:]))
                   for at in range(len(before)) if before[at] == " "):
                return int(match.group(1))
        elif started:
            break
    return None


def run_asan(program, source, report):
    options = ASAN_OPTIONS + ":external_symbolizer_path=" + shutil.which("addr2line")
    # As a reader runs it, with the leak check at the exit...
    done = subprocess.run([program], env=dict(os.environ, ASAN_OPTIONS=options + ":detect_leaks=1"),
                          stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                          stderr=subprocess.PIPE, text=True, errors="replace", timeout=600)
    errors, leaks = asan_reports(done.stderr, source)
    # ... and in gdb, for which time each line had started; LeakSanitizer
    # cannot run under ptrace.
    with tempfile.TemporaryDirectory() as work:
        passes = run_gdb("asan", program, os.path.join(work, "passes.json"), work,
                         options + ":detect_leaks=0")
    problems = []
    lines, in_gdb_lines = [error["line"] for error in errors], [found["line"] for found in passes]
    if lines != in_gdb_lines:
        problems.append("AddressSanitizer reported at lines %s, and at lines %s in gdb"
                        % (lines, in_gdb_lines))
    for error, found in zip(errors, passes):
        error["pass"] = found["pass"]
    write(report, {"errors": errors, "leaks": leaks, "problems": problems,
                   "output": done.stderr[-4000:]})


def run_memcheck(program, source, report):
    with tempfile.TemporaryDirectory() as work:
        found = run_gdb("memcheck", program, os.path.join(work, "passes.json"), work)
        errors, leaks, counted = memcheck_xml(found["xml"], source)
        with open(os.path.join(work, "memcheck.log"), errors="replace") as log:
            output = log.read()
    problems = []
    if counted != len(found["errors"]):
        problems.append("memcheck counted %d errors, and %d were found stop by stop"
                        % (counted, len(found["errors"])))
    kinds = sorted(set(error["kind"] for error in found["errors"]))
    if kinds != sorted(set(errors)):
        problems.append("memcheck's errors were %s, and %s stop by stop"
                        % (sorted(set(errors)), kinds))
    write(report, {"errors": found["errors"], "leaks": leaks, "problems": problems,
                   "output": output[-4000:]})


def memcheck_xml(path, source):
    """From memcheck's XML: the words of each error it found (leaks aside),
    each block lost at the exit by the line that allocated it, and how many
    errors it counted."""
    root = ElementTree.parse(path).getroot()
    errors, leaks = [], []
    for error in root.iter("error"):
        kind = error.findtext("kind")
        if kind.startswith("Leak_"):
            if kind in ("Leak_DefinitelyLost", "Leak_IndirectlyLost"):
                lines = [int(frame.findtext("line")) for frame in error.find("stack").iter("frame")
                         if os.path.realpath(os.path.join(frame.findtext("dir") or "",
                                                          frame.findtext("file") or "")) == source]
                line = lines[0] if lines else None
                leaks.extend([line] * int(error.find("xwhat").findtext("leakedblocks")))
            continue
        errors.append(error.findtext("what") or error.find("xwhat").findtext("text"))
    counted = sum(int(pair.findtext("count")) for pair in root.find("errorcounts").iter("pair"))
    return errors, leaks, counted


def write(path, data):
    with open(path, "w", encoding="utf-8") as out:
        json.dump(data, out, indent=1)


# The view's verdicts, as its table and its pictures show them.

class View:
    """One run of the view: its stops by number, each with its record, what
    the table says under it and what the picture shows."""

    def __init__(self, table, directory, label):
        self.label = label
        with open(table, encoding="utf-8", errors="replace") as source:
            self.output = source.read()
        self.records = {}
        self.pictures = {}
        for name in sorted(os.listdir(directory)):
            if name.endswith(".svg") and not name.endswith("-bytes.svg"):
                path = os.path.join(directory, name)
                record = record_in(path)
                self.records[record["stop"]] = record
                self.pictures[record["stop"]] = picture_marks(path)
        self.table = table_stops(self.output)

    def marked(self):
        return [record for _, record in sorted(self.records.items()) if record.get("undefined")]


def record_in(path):
    with open(path, encoding="utf-8") as source:
        text = source.read()
    match = re.search(r'<metadata id="record" data-view="values">\n(.*?)\n  </metadata>', text,
                      re.S)
    return json.loads(html.unescape(match.group(1)))


def picture_marks(path):
    """What the picture shows of rules broken: the red words, joined as a
    reader reads the wrapped lines, and each red arrow's two ends."""
    root = ElementTree.parse(path).getroot()
    words = ["".join(element.itertext()) for element in root.iter(SVG + "text")
             if "undefined-text" in (element.get("class") or "").split()]
    arrows = [(element.get("data-from"), element.get("data-to"))
              for element in root.iter(SVG + "path")
              if "undefined" in (element.get("class") or "").split()]
    drawn = set(element.get("data-object").split("|")[0] for element in root.iter()
                if element.get("data-object"))
    return {"words": " ".join(words), "arrows": arrows, "drawn": drawn}


def table_stops(output):
    """Each stop of the table by its number: its title and the lines under
    it that say a rule was broken."""
    stops, current = {}, None
    for line in output.splitlines():
        match = re.match(r"(\d+)\. (.*)$", line)
        if match:
            current = int(match.group(1))
            stops[current] = {"title": match.group(2), "undefined": []}
        elif not line:
            current = None
        elif current is not None and line.endswith("undefined behaviour"):
            stops[current]["undefined"].append(line.strip())
    return stops


def identity(record):
    """A stop's line and which time that line's stop came, from its key:
    "main after 4 #4", "set_to after 1 #2". Each part of the head of a loop
    or an if counts its own times: "main after 7 test #2"."""
    match = re.match(r"\S+ after (\d+)(?: [a-z]+)?(?: #(\d+))?$", record.get("key", ""))
    if match:
        return int(match.group(1)), int(match.group(2) or 1)
    return None


# Which rules of the view's each kind of report is.
ASAN_RULES = {
    "heap-use-after-free": {"dangling"},
    "stack-use-after-scope": {"dangling"},
    "stack-use-after-return": {"dangling"},
    "heap-buffer-overflow": {"outside"},
    "stack-buffer-overflow": {"outside"},
    "global-buffer-overflow": {"outside"},
    "SEGV": {"null"},
}


def memcheck_rules(error):
    kind = error["kind"]
    if kind.startswith(("Invalid read", "Invalid write")):
        if re.search(r"Address 0x[0-9a-f]{1,3} is not stack'd", error["text"]):
            return {"null"}
        if re.search(r"inside a block of size \d+ free'd|below stack pointer", error["text"]):
            return {"dangling"}
        return {"outside"}
    if kind.startswith("Conditional jump"):
        return {"branch", "no value"}
    if kind.startswith(("Use of uninitialised", "Syscall param")):
        return {"no value"}
    return set()


def parse_row(row):
    """The program's row: its name, the stops where it breaks a rule ("4",
    "4 #4"), those the view alone can see, and the lines whose blocks are
    lost at the exit."""
    name, stops, leaks = [field.strip() for field in row.split("|")]
    wanted, alone = [], []
    for stop in filter(None, (stop.strip() for stop in stops.split(","))):
        match = re.match(r"(\d+)(?: #(\d+))?( alone)?$", stop)
        wanted.append((int(match.group(1)), int(match.group(2) or 1)))
        if match.group(3):
            alone.append(wanted[-1])
    return name, wanted, alone, sorted(int(line) for line in leaks.split(",") if line.strip())


def shown(stop):
    return "line %d" % stop[0] if stop[1] == 1 else "line %d #%d" % stop


faults = []


def fault(what):
    faults.append(what)
    print("not ok: %s" % what)


def check_view(view):
    """The table, the records and the pictures say the same of each stop."""
    label = view.label
    for number, record in sorted(view.records.items()):
        # Each rule in words, and where the run showed what came of it, a
        # line on that.
        texts, lines = [], []
        for found in record.get("undefined", []):
            if found["text"] not in texts:
                texts.append(found["text"])
                lines.append(found["text"])
            if found.get("seen"):
                lines.append(found["seen"])
        said = view.table.get(number)
        if said is None:
            fault("%s: the table has no stop %d, %s" % (label, number, record["title"]))
            continue
        if not said["title"].startswith(record["title"]):
            fault("%s: the table's stop %d is %s, and its picture's %s"
                  % (label, number, said["title"], record["title"]))
        if said["undefined"] != texts:
            fault("%s: at stop %d, %s, the table says %s, and the record %s"
                  % (label, number, record["title"], said["undefined"], texts))
        picture = view.pictures[number]
        if picture["words"] != " ".join(lines):
            fault("%s: the picture of stop %d, %s, says %r, and the record %s"
                  % (label, number, record["title"], picture["words"], lines))
        # A read or write through a pointer that broke a rule is a red
        # arrow from the pointer to the object it reached, where the picture
        # draws that object.
        ends = [(start.split("|")[0], end.split("|")[0]) for start, end in picture["arrows"]
                if start and end]
        for access in record.get("accesses", []):
            if not access.get("undefined") or not access.get("pointer_object") or \
                    access.get("object") not in picture["drawn"]:
                continue
            if (access["pointer_object"], access["object"]) not in ends:
                fault("%s: the picture of stop %d, %s, draws no red arrow from %s to %s, only %s"
                      % (label, number, record["title"], access["pointer_object"],
                         access["object"], picture["arrows"]))
    if len(view.table) != len(view.records):
        fault("%s: the table has %d stops, the pictures %d" % (label, len(view.table),
                                                              len(view.records)))


def stops_at(view, line, time):
    """The view's stops of the line at that time, one for each part of a
    head; where the program ended during the line, the end."""
    found = [record for record in view.records.values() if identity(record) == (line, time) or
             (record.get("called") and stop_of(view, record) == (line, time))]
    last = view.records[max(view.records)] if view.records else {}
    if not found and last.get("where") == "end" and stop_of(view, last) == (line, time):
        found = [last]
    return found


def reports_of(asan, memcheck):
    """Each error the two tools reported: (tool, its stop, its kind, the
    rules of the view's it may be), and the blocks each finds leaked."""
    reports, leaks = [], {}
    for tool, path in (("AddressSanitizer", asan), ("memcheck", memcheck)):
        with open(path, encoding="utf-8") as source:
            data = json.load(source)
        for problem in data["problems"]:
            fault("%s: %s" % (tool, problem))
        for error in data["errors"]:
            if error["line"] is None:
                fault("%s reported %s in no line of the program:\n%s"
                      % (tool, error["kind"], data["output"]))
                continue
            rules = ASAN_RULES.get(error["kind"], set()) if tool == "AddressSanitizer" else \
                memcheck_rules(error)
            reports.append((tool, (error["line"], error["pass"]), error["kind"], rules))
        leaks[tool] = sorted(data["leaks"])
    return reports, leaks


def stop_of(view, record):
    """The line and the time of a stop; of the end, those of the line it
    ended during; of a call's first, those of the caller's statement, whose
    part before the call the step to it ran."""
    if record["where"] == "before" and (record.get("called") or {}).get("line"):
        line = record["called"]["line"]
        return next((identity(other) for number, other in sorted(view.records.items())
                     if number > record["stop"] and identity(other) and
                     identity(other)[0] == line), None)
    if record["where"] == "end" and (record.get("ended") or {}).get("line"):
        line = record["ended"]["line"]
        return line, 1 + max([identity(other)[1] for other in view.records.values()
                              if identity(other) and identity(other)[0] == line] or [0])
    return identity(record)


def check_stops(row, reports, views):
    _, wanted, alone, _ = parse_row(row)
    reported = sorted(set(stop for _, stop, _, _ in reports))
    if sorted(set(reported) | set(alone)) != sorted(wanted):
        fault("the tools reported errors at %s, and the table of programs says %s"
              % ([shown(stop) for stop in reported] or "no stop",
                 [shown(stop) for stop in wanted] or "none"))
    for view in views:
        check_view(view)
        for tool, stop, kind, rules in reports:
            records = stops_at(view, *stop)
            marked = [found for record in records for found in record.get("undefined", [])]
            if not records:
                fault("%s: %s reported %s at %s, where the view has no stop"
                      % (view.label, tool, kind, shown(stop)))
            elif not marked:
                fault("%s: %s reported %s at %s, and the view marks no rule broken at %s"
                      % (view.label, tool, kind, shown(stop),
                         " nor ".join("stop %d, %s" % (record["stop"], record["title"])
                                      for record in records)))
            elif rules and not rules & set(found["rule"] for found in marked):
                fault("%s: %s reported %s at %s, and the view marks there %s"
                      % (view.label, tool, kind, shown(stop), [found["text"] for found in marked]))
            elif not any(tool in found.get("seen_by", ()) for found in marked):
                fault("%s: %s reported %s at %s, and the view says it would report none of %s"
                      % (view.label, tool, kind, shown(stop), [found["text"] for found in marked]))
        for stop in alone:
            if not any(record.get("undefined") for record in stops_at(view, *stop)):
                fault("%s: marks no rule broken at %s, where only the view can see one"
                      % (view.label, shown(stop)))
        for record in view.marked():
            stop = stop_of(view, record)
            tools = set(tool for tool, at, _, _ in reports if at == stop)
            for found in record["undefined"]:
                missing = set(found.get("seen_by", ())) - tools
                if missing:
                    fault("%s: stop %d, %s, says %s would report %r, and %s did not"
                          % (view.label, record["stop"], record["title"],
                             " and ".join(sorted(found["seen_by"])), found["text"],
                             " and ".join(sorted(missing))))
            if tools or stop in alone:
                continue
            fault("%s: stop %d, %s, marks %s, and neither tool reported an error there"
                  % (view.label, record["stop"], record["title"],
                     [found["text"] for found in record["undefined"]]))
    first, second = views
    if [(record["key"], record["undefined"]) for record in first.marked()] != \
            [(record["key"], record["undefined"]) for record in second.marked()]:
        fault("the run with $memcheck marks other stops than the run without it")
    if not re.search(r"^memcheck agrees with every mark at all \d+ stops$", second.output, re.M):
        fault("%s: memcheck does not agree with the marks:\n%s" % (second.label, "\n".join(
            line for line in second.output.splitlines() if line.startswith("memcheck")) or
            second.output[-2000:]))


def check_leaks(row, leaks, views):
    _, _, _, wanted = parse_row(row)
    lost = leaks["memcheck"]
    if lost != wanted:
        fault("memcheck finds lost at the exit the blocks of lines %s, and the table of programs "
              "says %s" % (lost or "none", wanted or "none"))
    for view in views:
        last = view.records[max(view.records)]
        leaked = sorted(obj.get("line") for region in last["regions"] for obj in region["objects"]
                        if obj["state"] == "leaked")
        if leaked != lost:
            fault("%s: the last stop marks leaked the blocks of lines %s; memcheck finds lost at "
                  "the exit those of lines %s" % (view.label, leaked or "none", lost or "none"))
        if set(leaks["AddressSanitizer"]) - set(leaked):
            fault("%s: LeakSanitizer finds leaked the blocks of lines %s, and the last stop marks "
                  "those of lines %s" % (view.label, leaks["AddressSanitizer"], leaked or "none"))


def main(arguments):
    if arguments[:1] in (["asan"], ["memcheck"]) and len(arguments) == 4:
        program, source, report = arguments[1:]
        source = os.path.realpath(source)
        (run_asan if arguments[0] == "asan" else run_memcheck)(program, source, report)
        return 0
    if arguments[:1] in (["stops"], ["leaks"]) and len(arguments) == 8:
        views = []
        for table, directory, label in ((arguments[4], arguments[5], "the view"),
                                        (arguments[6], arguments[7], "the view with $memcheck")):
            views.append(View(table, directory, label))
        reports, leaks = reports_of(arguments[2], arguments[3])
        if arguments[0] == "stops":
            check_stops(arguments[1], reports, views)
        else:
            check_leaks(arguments[1], leaks, views)
        return 1 if faults else 0
    sys.stderr.write(__doc__)
    return 2


if "gdb" in sys.modules and os.environ.get("MEMORY_SANITIZERS_TOOL"):
    in_gdb()
elif __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
