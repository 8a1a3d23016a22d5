# SPDX-FileCopyrightText: 2026 The pointers authors
# SPDX-License-Identifier: CC0-1.0

"""Names and texts the capture makes of what gdb gives it: a function's
short name, the compiler's, a path as short as it can be said, bytes as
hexadecimal, a character and a string as C++ writes them. Pure Python."""

import os
import re

from . import text as texts


def short_name(name):
    """A function's name without its parameters: add_one(int) -> add_one."""
    depth = 0
    for at, char in enumerate(name or ""):
        if char == "<":
            depth += 1
        elif char == ">":
            depth -= 1
        elif char == "(" and depth == 0 and not name[:at].endswith("operator"):
            return name[:at]
    return name or "?"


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


def shown_path(path):
    """The path as short as it can be said from here."""
    relative = os.path.relpath(path)
    return path if relative.startswith("..") else relative


def hexes(data):
    return " ".join("%02x" % byte for byte in data)


COMPLEMENT = bytes(range(255, -1, -1))


def flipped(data):
    """Each byte's complement."""
    return bytes(data).translate(COMPLEMENT)


def char_text(value):
    """A char's value as C++ writes it: 'a', '\\n', '\\xff'."""
    return texts.quoted(bytes([value & 0xff]), "'")


def literal_text(data):
    """A string literal's bytes, up to its NUL, as C++ writes it."""
    return texts.quoted(data.rstrip(b"\0"))
