# SPDX-FileCopyrightText: 2026 The pointers authors
# SPDX-License-Identifier: CC0-1.0

"""How each state and each mark looks, in one table that the pictures, the
table and the page all read: its CSS class, the words of its legend,
whether a box in that state shows a value and whether an arrow leaves it.
Pure Python.

The colours keep to one meaning each: blue boxes are objects, orange ones
pointers, and their arrows orange; green marks what the statement read,
blue rings what it wrote, yellow what changed; red is undefined behaviour
and nothing else."""

from .states import (STATE_FREED, STATE_GONE, STATE_LEAKED, STATE_NOT_SET, STATE_PARTLY,
                     STATE_SET, STATE_SPARE, STATE_UNDECLARED, STATE_UNKNOWN)


class Look:
    """One state's or mark's look."""

    def __init__(self, css, legend, shows_value=True, arrows=True, table=None):
        self.css = css
        self.legend = legend
        self.shows_value = shows_value
        self.arrows = arrows
        # How the terminal's table writes an object in this state, where it
        # writes no value.
        self.table = table


STATES = {
    STATE_SET: Look("object", "blue box: an object that is not a pointer, with its value "
                              "in it"),
    STATE_NOT_SET: Look("not-set", "not set (hatched, ?): no value given to it yet; its bytes "
                                   "are whatever was there, which can be anything",
                        shows_value=False, arrows=False, table="not set"),
    STATE_PARTLY: Look("not-set", "partly set: some of its parts are set, the hatched ones not"),
    STATE_UNKNOWN: Look("not-known", "not known: after the flipped copy of the run took another "
                                     "path, whether it is set cannot be told",
                        shows_value=False, arrows=False, table="not known"),
    STATE_GONE: Look("gone", "gone (grey, dotted): its block has ended, and the object with it; "
                             "nothing promises what its bytes hold",
                     arrows=False, table="gone"),
    STATE_FREED: Look("freed", "freed (grey, dotted, crossed): delete or free gave the block "
                               "back; nothing promises what its bytes hold",
                      arrows=False, table="freed"),
    STATE_LEAKED: Look("leaked", "leaked (thick gold border): no pointer reaches it any more, "
                                 "so the program can no longer free it"),
    STATE_SPARE: Look("spare", "room not in use: capacity the library keeps for later elements",
                      shows_value=False, arrows=False),
    STATE_UNDECLARED: Look("undeclared", "not declared yet, a name in italics: memory the "
                                         "frame keeps for a variable whose declaration has "
                                         "not run",
                           shows_value=False, arrows=False, table="not declared yet"),
}

MARKS = {
    "pointer": Look("pointer", "orange box: a pointer, an object too; its value is an "
                               "address, drawn as an arrow from the dot to the object at that "
                               "address"),
    "pointer bytes": Look("pointer", "orange: a pointer's bytes, which hold an address"),
    "arrow": Look("arrow", "arrow: a pointer, from the object that holds the address to the "
                           "object at that address"),
    "null": Look("null", "nullptr in a pointer's box: a null pointer, which points at no "
                         "object"),
    "dangling": Look("dangling", "dashed arrow: a pointer that dangles, to the object it "
                                 "was made from, which has gone; another object may have its "
                                 "address now"),
    "end": Look("unused", "faint cell end: one past an array's last element, where a pointer "
                          "may point, to stop at, but never read or write"),
    "outside": Look("outside", "a pointer's address outside the object it was made from, "
                               "beyond one past its end or before its start: making it is "
                               "undefined behaviour"),
    "read": Look("read", "green ring: what the statement read; green arrow: a pointer it "
                         "read to get to an object"),
    "read bytes": Look("read", "green ring: what the statement read"),
    "written": Look("written", "blue ring: what the statement wrote"),
    "changed": Look("changed", "yellow behind a value: what changed since the stop before"),
    "changed bytes": Look("changed", "yellow behind a byte: its value changed since the "
                                     "stop before"),
    "undefined": Look("undefined", "red: what the language does not allow, undefined "
                                   "behaviour; of a run that does it, the language promises "
                                   "nothing, not even of what ran before"),
    "nowhere": Look("undefined-value", "red value in a pointer's box, as a red nullptr: the "
                                       "statement went through the pointer to an address "
                                       "where no object is drawn, which the language does "
                                       "not allow"),
    "not set bytes": Look("not-set", "hatched, faint bytes: not set; they hold whatever was there, "
                                     "which can be anything"),
    "undeclared bytes": Look("undeclared", "dotted box: memory the frame keeps for a variable "
                                           "whose declaration has not run; its bytes are "
                                           "whatever was there"),
    "unused": Look("unused", "faint box: bytes no object uses"),
    "padding": Look("padding", "faint bytes inside an object: padding, which no member uses"),
    "byte": Look("byte", "pink, underlined: a character C++ writes with a backslash: \\n "
                         "is the end of a line, \\0 the byte 0"),
    "byte in hex": Look("byte", "pink, underlined: a byte each, as C++ writes it in a "
                                "literal: \\n is 0a, the end of a line; \\0 is 00; \\x1b "
                                "is 1b"),
}

# The order the legend says them in.
LEGEND_ORDER = ["set", "pointer", "pointer bytes", "arrow", "null", STATE_NOT_SET,
                STATE_PARTLY, "not set bytes", STATE_UNDECLARED, "undeclared bytes",
                STATE_UNKNOWN, "read", "read bytes", "written", "changed", "changed bytes",
                "undefined", "nowhere", STATE_GONE, STATE_FREED, "dangling", "end", "outside", STATE_LEAKED,
                STATE_SPARE, "padding", "unused", "byte", "byte in hex"]


def look(name):
    """The look of a state or a mark."""
    return STATES.get(name) or MARKS[name]


def shows_value(state):
    return STATES.get(state, STATES[STATE_SET]).shows_value


def draws_arrows(state):
    return STATES.get(state, STATES[STATE_SET]).arrows


def table_word(state):
    """How the table writes an object in the state, in place of a value,
    or None where it writes the value."""
    found = STATES.get(state)
    return found.table if found is not None else None


def legend_marks(marks):
    """The marks in the order the legend says them."""
    return [mark for mark in LEGEND_ORDER if mark in marks]
