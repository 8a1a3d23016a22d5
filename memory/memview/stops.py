# SPDX-FileCopyrightText: 2026 The pointers authors
# SPDX-License-Identifier: CC0-1.0

"""A stop of the source: its identity, its title, and which part of the
head of a loop or an if it follows. Pure Python.

A stop's identity is the function it is in, where it is (before or after),
its line, the part of a head it follows, and which time it comes: the
second pass of a loop's test is another stop than the first. The files of a
run are named by it and the comparison of a run with its pictures goes by
it, so a run with a loop compares with its own pictures."""

import re

from .source import head_parts, statement_lines

# The words for each part of a head.
PART_WORDS = {
    "start": "the start of the loop",
    "test": "the test",
    "step": "the step of the loop",
    "body": "the loop's statement",
    "pass": "a pass of the loop",
}


def identity(record):
    """What makes a stop the one it is, but for which time it comes."""
    part = record.get("part") or {}
    return (record.get("function"), record["where"],
            record.get("line") if record["where"] != "end" else None, part.get("kind"))


def key_text(base, count):
    """The identity as text: "main after 26", "main after 7 test #2"."""
    function, where, line, part = base
    words = [function or "?", where]
    if line is not None:
        words.append(str(line))
    if part:
        words.append(part)
    text = " ".join(words)
    return text if count == 1 else "%s #%d" % (text, count)


def title_of(record):
    """The stop in words: "after line 24: int *ptr3 = &i;"."""
    if record["where"] == "end":
        return "the end: %s" % ended_text(record.get("ended") or {})
    text = "%s line %d: %s" % (record["where"], record["line"], record["statement"])
    if record["where"] == "at":
        text = "at line %d, where gdb stopped: %s" % (record["line"], record["statement"])
    part = record.get("part")
    if part:
        text += ", " + part_words(part)
    if record["function"] != "main":
        text = "in %s, %s" % (record["function"], text)
    return text


def part_words(part):
    words = PART_WORDS.get(part["kind"], part["kind"])
    if part["kind"] == "test" and part.get("of") in ("if", "switch"):
        words = "the test of the %s" % part["of"]
    elif part["kind"] == "test":
        words = "the loop's test"
    elif part["kind"] == "body" and part.get("of") in ("if", "switch"):
        words = "the statement of the %s" % part["of"]
    if part.get("gave") is not None:
        words += ", which gave %s" % ("true" if part["gave"] else "false")
    return words


def ended_text(ended):
    kind = ended.get("kind")
    if kind == "exited":
        return "the program exited with status %s%s" % (
            ended.get("status") if ended.get("status") is not None else 0,
            " during line %d" % ended["line"] if ended.get("line") else "")
    if kind == "signal":
        return "the program received %s during line %s, which ends it" % (
            ended.get("signal"), ended.get("line"))
    if kind == "returned":
        return "main returned"
    if kind == "limit" and ended.get("why"):
        return "the run was cut after %d stops: %s" % (ended.get("stops", 0), ended["why"])
    if kind == "limit":
        return "the run was cut after %d stops, the limit (memory-stop-limit)" % \
            ended.get("stops", 0)
    if kind == "cut":
        seconds = ended.get("seconds")
        return "the run was cut: line %s was still running after %s second%s " \
            "(memory-step-seconds)" % (ended.get("line"), seconds, "" if seconds == 1 else "s")
    if kind == "interrupted":
        return "the run was stopped by %s" % ended.get("signal", "a signal")
    return "the program stopped"


def part_starts(rows, part_at):
    """Where each part of a head starts, told from the columns of the rows
    of its line in the line table: (pc, column, whether its code is only
    jumps) each, in the order of their pcs, and part_at, which gives the
    part at a column (see source.part_at). A part starts where the rows go
    on to another part's code. A row at no part's column, such as the
    keyword's, which compilers give the jumps of a loop, is in the part
    before it, but for one with other code: g++ 12 gives the step of a loop
    the keyword's column, so that such a row starts a part of its own."""
    starts = []
    last = object()
    for pc, column, jumps in rows:
        kind = part_at(column)
        if kind is None:
            kind = last if jumps else "elsewhere"
        if kind != last:
            starts.append(pc)
        last = kind
    return starts


def part_of(statement, facts, line, next_line, code, same_frame=True):
    """Which part of the head of a loop or an if on line ran in the step
    from a stop at the start of an entry with the facts (see
    program.Function.entry_facts) to the next stop, on next_line; with the
    part's text, and for a test, what it gave. None where the line is no
    such head, or the stop was not at one of its parts."""
    head = head_parts(statement)
    if head is None:
        return None
    kind = head["kind"]
    found = {"of": kind}
    if facts is None:
        if kind in ("for", "while", "do") and next_line == line and same_frame:
            found.update(kind="pass", text=" ".join(
                piece for piece in (head.get("body"), head.get("step"), head.get("test")) if piece))
            return found
        if kind in ("if", "while", "switch", "do"):
            found.update(kind="test", text=head.get("test", ""))
        else:
            return None
    elif facts["test"]:
        found.update(kind="test", text=head.get("test", ""))
    elif kind == "for" and facts["first"]:
        found.update(kind="start", text=head.get("start", ""))
    elif kind == "for" and facts["to_test"]:
        found.update(kind="step", text=head.get("step", ""))
    elif head.get("body"):
        found.update(kind="body", text=head["body"])
    else:
        return None
    if found["kind"] == "test" and kind != "switch":
        found["gave"] = gave(kind, line, next_line, code, head, same_frame,
                             alone=facts is not None)
    return found


def gave(kind, line, next_line, code, head, same_frame, alone=True):
    """Whether a test gave true, from where the run went after it: into the
    body of its loop or its if, or on. The statement a head governs on its
    own line comes next on that line; where the test was not a stop of its
    own (alone), that statement ran with it, and where the run went tells
    nothing."""
    if not same_frame:
        return None
    if kind == "do":
        return next_line < line
    if head.get("body"):
        # An else on the line too runs on it whichever way the test went.
        if not alone or re.search(r"\belse\b", head["body"]):
            return None
        return next_line == line
    return line < next_line <= body_end(code, line)


def body_end(code, line):
    """The last line of the statement a head on line governs: the block that
    starts on it or the next line, or the statement on the next line."""
    text = code(line)
    start = line
    if not text.endswith("{"):
        start = line + 1
        if not code(start).startswith("{"):
            return statement_lines(code, start)[-1] if code(start) else line
    depth = 0
    for number in range(start, start + 10000):
        here = code(number)
        if number > start + 1 and not here and number > line + 200:
            break
        depth += here.count("{") - here.count("}")
        if depth <= 0 and number >= start and "}" in here:
            return number
    return line
