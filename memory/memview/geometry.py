# SPDX-FileCopyrightText: 2026 The pointers authors
# SPDX-License-Identifier: CC0-1.0

"""The sizes the pictures are drawn to, each named once. Pure Python."""

CARD_MIN_WIDTH = 640
MARGIN = 20
# The width of a character of each style of text, as the fonts the
# pictures name draw it: the monospaced one at 13px and 11px, and the
# proportional one at 12px and 15px, on the wide side.
CODE_CHAR = 7.9
SMALL_CHAR = 6.7
NOTE_CHAR = 6.9
TITLE_CHAR = 7.6
TITLE_CODE_CHAR = 8.6
LINE = 18                  # a line of notes under the title
TITLE_Y = 32
NOTES_Y = 56
BAND_GAP = 14
BAND_HEADER = 26
BAND_LABEL_Y = 18
ROW = 44                   # a row of one box
ROW_CELLS = 60             # a row of cells with their labels under them
BOX_HEIGHT = 28
BOX_TEXT_Y = 19            # the baseline of a box's value, from its top
CELL_MIN = 40
BYTE_CELL_MIN = 30         # a cell of one byte
EMPTY_POINTER = 44         # a pointer's box that holds only the dot of its arrow
EMPTY_CELL = 40
LABEL_GAP = 12             # between a declaration and its box
LANE_GAP = 11
LANE_START = 18            # right of the rightmost box, where the first lane is
CHANNEL = 6                # the room above a row for each arrow into one of its cells
RING = 3                   # how far the ring round what a statement reached stands out
HEAD = 10                  # an arrowhead's length and width, whatever the line's
# Three heads side by side are as many as one side of a box holds, so more
# pointers than this to one target share a lane and one head.
SHARED_LANE = 3
LONGEST_VALUE = 40         # characters of a value shown in a box
LONGEST_CELL = 16          # characters of a value shown in a cell
LONGEST_LABEL = 60         # characters of a declaration
LEGEND_SAMPLE = 34         # the room a legend's sample takes before its words
LEGEND_LINE = 17

# The bytes view.
BYTES_PER_ROW = 8
BYTE = 26
GRID_X = 150
BYTES_LABEL_X = GRID_X + BYTES_PER_ROW * BYTE + 20
BYTES_ROW = 44
SKIP_ROW = 22
BYTES_WIDTH = CARD_MIN_WIDTH + 60


def text_width(text, char=CODE_CHAR):
    return len(str(text)) * char
