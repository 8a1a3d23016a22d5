# SPDX-FileCopyrightText: 2026 The pointers authors
# SPDX-License-Identifier: CC0-1.0

"""What the tests share: the fixtures, and the records a fixture makes."""

import copy
import importlib
import json
import os
import sys
import types
import unicodedata

from memview import model

FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures")


def fixture(name):
    with open(os.path.join(FIXTURES, name + ".json"), encoding="utf-8") as source:
        return json.load(source)


def records_of(name, without_copy_from=None):
    """The records the view makes of a fixture's stops; from the stop
    without_copy_from on, as if the flipped copy had left the path there."""
    data = fixture(name)
    builder = model.Builder(lambda file, line: model.code_line(data["source"], line),
                            data["compiler"])
    for index, (snapshot, copy) in enumerate(data["stops"]):
        if without_copy_from is not None and index >= without_copy_from:
            copy = None
        builder.feed(snapshot, copy)
    return builder


class StandIn(types.ModuleType):
    """A stand-in for gdb's own module, which only Python inside gdb has:
    each of its names an empty class, for a module that subclasses them or
    names them where it is loaded."""

    def __getattr__(self, name):
        value = type(name, (), {})
        setattr(self, name, value)
        return value


def with_stand_in_gdb(name):
    """A module of the view that needs gdb, loaded with the stand-in; a test
    replaces each function of it that would ask gdb."""
    real = sys.modules.get("gdb")
    sys.modules["gdb"] = StandIn("gdb")
    try:
        return importlib.import_module("memview." + name)
    finally:
        if real is None:
            del sys.modules["gdb"]
        else:
            sys.modules["gdb"] = real


def by_name(record, name, region=None):
    """The object of a record with the name, in the region kind if given."""
    for part in record["regions"]:
        if region is None or part["kind"] == region:
            for obj in part["objects"]:
                if obj["name"] == name:
                    return obj
    raise KeyError(name)


def stop(builder, title):
    for record in builder.records:
        if record["title"] == title:
            return record
    raise KeyError("no stop %r among %s" % (title, [r["title"] for r in builder.records]))


# Every byte value, as a record holds bytes: each that is not part of UTF-8
# a lone surrogate.
EVERY_BYTE = bytes(range(256)).decode("utf-8", errors="surrogateescape") + \
    "\u0085\u009b\u2028\u202e\ufffe\uffff\U0010ffff"


def with_every_byte(record):
    """A copy of a record with every byte value, and every other character
    that is no printable text, in each text a run puts in it: the source
    line, the function's name, an object's name and value, and what the
    statement wrote."""
    out = copy.deepcopy(record)
    out["statement"] = "s = " + EVERY_BYTE
    out["title"] = "%s line %d: %s" % (out["where"], out["line"], out["statement"])
    out["regions"][0]["label"] += EVERY_BYTE
    obj = out["regions"][0]["objects"][0]
    obj["name"] += EVERY_BYTE
    obj["parts"][0].update(value=EVERY_BYTE, state="set")
    out["wrote"] = EVERY_BYTE
    return out


def raw(text, keep="\n"):
    """The characters of text that must never be raw where the view writes
    them: the control characters, the surrogates, the noncharacters, the
    separators and the marks that reorder right-to-left text."""
    return [char for char in text if char not in keep and (
        unicodedata.category(char) in ("Cc", "Cs", "Zl", "Zp") or
        0xfdd0 <= ord(char) <= 0xfdef or ord(char) & 0xfffe == 0xfffe or
        char in "\u061c\u200e\u200f\u202a\u202b\u202c\u202d\u202e\u2066\u2067\u2068\u2069")]
