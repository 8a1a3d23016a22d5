# SPDX-FileCopyrightText: 2026 The pointers authors
# SPDX-License-Identifier: CC0-1.0

"""The program's source as a reader sees it: the code on a line, the
statement that starts there and the lines it takes, and the parts of the
head of a loop or an if. Pure Python."""

import re

CONTROL = re.compile(r"^(\}\s*)?(if|for|while|switch|else if)\b.*\)$|^(\}\s*)?(else|do)$")
KEYWORD = re.compile(r"^(?:\}\s*)?(?:else\s+)?(for|while|if|switch)\s*\(")
# How many lines a statement may take, its first included.
LONGEST_STATEMENT = 4


def code_line(lines, line):
    """The code on a source line, without its comment or the spaces around."""
    if not 1 <= line <= len(lines):
        return ""
    return re.sub(r"\s*//.*$", "", lines[line - 1]).strip()


def statement_lines(code, line):
    """The lines the statement that starts on a line takes: the line, and
    those after it up to the end of the statement, but for the head of an
    if, a loop or a switch, which is a statement of its own here."""
    text = code(line)
    last = line
    while text and text[-1] not in ";{}" and not CONTROL.match(text) and \
            last < line + LONGEST_STATEMENT - 1:
        last += 1
        text += " " + code(last)
    return range(line, last + 1)


def statement_at(code, line):
    """The statement that starts on a line, on one line."""
    text = " ".join(code(number) for number in statement_lines(code, line))
    return re.sub(r"\s+", " ", text).strip()


def is_control(text):
    """Whether a line is the head of a loop, an if or a switch, whose
    parts are stops of their own."""
    return head_parts(text) is not None or bool(CONTROL.match(text or ""))


def head_parts(text):
    """The parts of the head of a loop or an if, as written: for a for loop,
    its start, test and step; for while, if and switch, its test; and the
    statement the head has on its own line, if any, as in for (...) x += k;
    {"kind": "for", "start", "test", "step", "body"}, or None."""
    match = KEYWORD.match(text or "")
    if not match:
        return None
    kind = match.group(1)
    depth, at = 0, match.end() - 1
    for at in range(match.end() - 1, len(text)):
        depth += {"(": 1, ")": -1}.get(text[at], 0)
        if depth == 0:
            break
    if depth != 0:
        return None
    inside, rest = text[match.end():at], text[at + 1:].strip()
    if rest.startswith("{"):
        rest = rest[1:].strip()
    rest = rest.rstrip("}").strip()
    parts = {"kind": "do" if kind == "while" and rest == ";" and match.group(0).startswith("}")
             else kind, "body": "" if rest in ("", ";") else rest}
    if kind == "for":
        pieces = split_top(inside, ";")
        if len(pieces) == 3:
            parts.update(start=pieces[0].strip(), test=pieces[1].strip(), step=pieces[2].strip())
        else:
            # A range-based for: for (int x : v).
            parts.update(start=inside.strip(), test="", step="")
    else:
        parts["test"] = inside.strip()
    return parts


def part_at(line, column):
    """Which part of the head on a source line, as written with its
    indentation, the code at a column belongs to, as a compiler's line table
    counts them, from 1 in bytes: "start", "test", "step" or "body", the
    statement after the head on its line; None where no head is, or for
    the keyword, a bracket or a semicolon between parts."""
    text = line.lstrip()
    match = KEYWORD.match(text)
    if not match or column < 1:
        return None
    data = line.encode("utf-8", "surrogateescape")
    # The column as an index into the text, which may hold characters of
    # more than one byte.
    at = len(data[:column - 1].decode("utf-8", "surrogateescape")) - (len(line) - len(text))
    depth, close = 0, None
    for index in range(match.end() - 1, len(text)):
        depth += {"(": 1, ")": -1}.get(text[index], 0)
        if depth == 0:
            close = index
            break
    if close is None or at < match.end():
        return None
    if at > close:
        return "body"
    if at == close:
        return None
    if match.group(1) != "for":
        return "test"
    inside, offset = text[match.end():close], at - match.end()
    pieces = split_top(inside, ";")
    if len(pieces) != 3:
        # A range-based for: its variable is given each element as a pass
        # starts, with the statement; the range is taken at the start.
        colon = re.search(r"(?<!:):(?!:)", inside)
        return "body" if colon and offset < colon.start() else "start"
    for piece, kind in zip(pieces, ("start", "test", "step")):
        if offset < len(piece):
            return kind
        if offset == len(piece):
            return None
        offset -= len(piece) + 1
    return None


def split_top(text, separator):
    """text split at each separator outside brackets and quotes."""
    pieces, depth, current, quote = [], 0, "", None
    for char in text:
        if quote:
            current += char
            if char == quote:
                quote = None
            continue
        if char in "\"'":
            quote = char
        elif char in "([{":
            depth += 1
        elif char in ")]}":
            depth -= 1
        if char == separator and depth == 0:
            pieces.append(current)
            current = ""
        else:
            current += char
    pieces.append(current)
    return pieces
