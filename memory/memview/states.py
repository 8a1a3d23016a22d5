# SPDX-FileCopyrightText: 2026 The pointers authors
# SPDX-License-Identifier: CC0-1.0

"""What a byte, a part and an object can be at a stop, in the words and
letters a record uses, and the arithmetic of bytes and letters. Pure
Python."""

import hashlib
import math
import struct

# Each byte's letter in a record's "defined": set, not set, not known (the
# flipped copy of the run left its path before the byte changed), freed.
SET, NOT_SET, UNKNOWN, FREED = "s", "n", "u", "f"

# The states of a part or an object, in the words a record uses.
STATE_SET = "set"
STATE_NOT_SET = "not set"
STATE_PARTLY = "partly set"
STATE_UNKNOWN = "not known"
STATE_GONE = "gone"
STATE_FREED = "freed"
STATE_LEAKED = "leaked"
STATE_SPARE = "spare"
# An object whose declaration has not run: its memory is there, kept for it
# in its frame, but it is no variable of the program's yet.
STATE_UNDECLARED = "not declared yet"

# The states drawn without a value: the bytes hold none the program gave.
WITHOUT_VALUE = (STATE_NOT_SET, STATE_GONE, STATE_FREED, STATE_UNKNOWN, STATE_UNDECLARED)


def float_text(data, size):
    """A float or a double as the fewest digits that read back as the same
    value: 9.999, 0.30000000000000004, 0.1 for the float nearest 0.1."""
    if size == 4:
        value = struct.unpack("<f", data)[0]
    elif size == 8:
        value = struct.unpack("<d", data)[0]
    else:
        return "?"
    if math.isnan(value):
        return "nan"
    if math.isinf(value):
        return "inf" if value > 0 else "-inf"
    if size == 8:
        return repr(value)
    for digits in range(1, 10):
        text = "%.*g" % (digits, value)
        try:
            if struct.unpack("<f", struct.pack("<f", float(text)))[0] == value:
                return text
        except OverflowError:
            # Rounded up past the largest float, as 3.403e+38 is from
            # 3.4028235e+38: too few digits.
            continue
    return repr(value)


def bytes_of(chunks):
    """{offset: byte} from a list of [offset, "hex bytes"] chunks."""
    found = {}
    for offset, text in chunks:
        for k, byte in enumerate(text.split()):
            found[offset + k] = int(byte, 16)
    return found


def letters_to_chunks(chunks, letters):
    """The per-byte letters laid out as the chunks are."""
    out = []
    for offset, text in chunks:
        count = len(text.split())
        out.append([offset, "".join(letters.get(offset + k, UNKNOWN) for k in range(count))])
    return out


def part_state(letters):
    """A part's state from the letters of its bytes."""
    kinds = set(letters)
    if not kinds:
        return STATE_SET
    if UNKNOWN in kinds:
        return STATE_UNKNOWN
    if kinds == {SET}:
        return STATE_SET
    if kinds == {NOT_SET}:
        return STATE_NOT_SET
    return STATE_PARTLY


def letters_of(defined):
    letters = {}
    for offset, text in defined:
        for k, letter in enumerate(text):
            letters[offset + k] = letter
    return letters


def object_state(parts):
    states = set(part["state"] for part in parts if part["state"] != STATE_SPARE)
    if not states:
        return STATE_SET
    if len(states) == 1:
        return states.pop()
    if STATE_UNKNOWN in states:
        return STATE_UNKNOWN
    return STATE_PARTLY


def gap_state(raw, theirs):
    """The state of the elements a picture leaves out, from the digests of
    their bytes in both runs: the same bytes are set; the other run's the
    complement of these, none set, as the copy was flipped; else some are."""
    if theirs is None:
        return STATE_PARTLY
    if theirs.get("digest") == raw["digest"]:
        return STATE_SET
    if theirs.get("digest") == raw.get("flipped_digest") or \
            raw["digest"] == theirs.get("flipped_digest"):
        return STATE_NOT_SET
    return STATE_PARTLY


def digest(data):
    """What both runs give of the bytes a picture leaves out, to compare."""
    return hashlib.sha1(data).hexdigest()
