# SPDX-FileCopyrightText: 2026 The pointers authors
# SPDX-License-Identifier: CC0-1.0

"""The arrows of the values view, one for each pointer that is set, from
its box to what it points at, in four steps: collect the arrows, give each
a lane, lay out each one's path, and draw them. Pure Python.

An arrow goes right from its pointer to a lane of its own, right of every
box (or one it shares with the others to its target, where more than
SHARED_LANE point there), along the lane to its target, and into the
target's right side, or for a cell, from above, in a channel of its own
above the target's row, the leftmost cell's the highest. Lanes nest by the
rows they span, the shortest nearest the boxes, so that an arrow crosses
another only where their spans overlap and neither holds the other."""

from .geometry import BOX_HEIGHT, CHANNEL, HEAD, LANE_GAP, RING, ROW, SHARED_LANE
from . import text as texts
from .looks import draws_arrows


class Slot:
    """Where a part of an object is drawn: its box, and the top and bottom of
    the row it is in, above which arrows come into its cells."""

    def __init__(self, x, y, width, row_top, row_bottom):
        self.x, self.y, self.width = x, y, width
        self.row_top, self.row_bottom = row_top, row_bottom


class Arrow:
    """One pointer's arrow: the object and part that hold the address, what
    it points at, the slots of both ends, and how it is drawn."""

    def __init__(self, obj, part, target, source, end, style):
        self.obj, self.part, self.target = obj, part, target
        self.source, self.end = source, end
        self.style = style
        self.lane = None
        self.shift = 0

    @property
    def pointer(self):
        return (self.obj["id"], self.part["path"])

    @property
    def aim(self):
        """What it points at, as precisely as the picture can tell it."""
        target = self.target
        return (target["object"], target.get("path"), target.get("end"), target.get("offset"))

    def enters_side(self):
        """Whether it comes into its target's right side: a whole object
        drawn as one box does; a cell, the end of an array and a byte within
        a box are come into from above."""
        target = self.target
        return not (target.get("path") or target.get("end") or target.get("offset")) and \
            self.end.row_bottom - self.end.row_top == ROW


STYLES = {"arrow": "head", "dangling": "dangling-head", "read": "read-head",
          "undefined": "undefined-head"}


def collect(record, slots, target_slot, has_text):
    """The arrows of a record: one from each pointer that is set and whose
    object and target are drawn."""
    went = {}
    for item in record.get("followed", []):
        if item.get("pointer") is not None:
            key = (item["pointer"], item.get("part_path"))
            went[key] = went.get(key) or ("undefined" if item.get("undefined") else "read")
    found = []
    for region in record["regions"]:
        for obj in region["objects"]:
            if not draws_arrows(obj["state"]):
                continue
            for part in obj["parts"]:
                target = part.get("target")
                if part["state"] != "set" or target is None or target["kind"] != "object" or \
                        target.get("outside") is not None:
                    continue
                source = slots.get((obj["id"], part["path"]))
                end = target_slot(target)
                if source is None or end is None:
                    continue
                style = "dangling" if target.get("dangling") else "arrow"
                style = went.get((obj["id"], part["path"]), style)
                arrow = Arrow(obj, part, target, source, end, style)
                arrow.from_side = has_text(part)
                found.append(arrow)
    return found


def assign_lanes(arrows, lane_x):
    """A lane each, and a place each on the target a head's width apart, for
    up to SHARED_LANE pointers to one target; more share one lane and one
    arrowhead. Returns the x of each lane."""
    by_aim = {}
    for arrow in arrows:
        by_aim.setdefault(arrow.aim, []).append(arrow)
    rows = {}
    for aim, group in by_aim.items():
        own = len(group) <= SHARED_LANE
        for arrow in group:
            arrow.lane = (aim, arrow.pointer if own else None)
            rows.setdefault(arrow.lane, []).extend((arrow.source.row_top, arrow.end.row_top))
        if own:
            for k, arrow in enumerate(landing_order(group)):
                arrow.shift = (k - (len(group) - 1) / 2) * HEAD
    span = lambda lane: (max(rows[lane]) - min(rows[lane]), min(rows[lane]))
    lanes = {}
    for lane in sorted(rows, key=span):
        lanes[lane] = lane_x + LANE_GAP * len(lanes)
    return lanes


def landing_order(group):
    """The arrows into one target, from the top of its side to the bottom,
    so that none crosses another there: those from above first, the one in
    the nearest lane the highest, then those from below, the one in the
    nearest lane the lowest."""
    span = lambda arrow: abs(arrow.source.row_top - arrow.end.row_top)
    above = sorted((a for a in group if a.source.row_top < a.end.row_top), key=span)
    below = sorted((a for a in group if a.source.row_top >= a.end.row_top), key=span,
                   reverse=True)
    return above + below


def channels(arrows, landing_x):
    """The channel above its row of each arrow that comes into a cell from
    above: (the y of the channel, the x it comes down at), by aim."""
    landings = {}
    for arrow in arrows:
        if not arrow.enters_side():
            landings.setdefault(arrow.end.row_top, set()).add(
                (landing_x(arrow.target, arrow.end), arrow.aim))
    found = {}
    for row_top, aims in landings.items():
        for k, (x, aim) in enumerate(sorted(aims, key=lambda item: (item[0], str(item[1])))):
            found[aim] = (row_top - CHANNEL * (len(aims) - k) + 4, x)
    return found


def path_of(arrow, x, channel, ringed):
    """The path an arrow takes along the lane at x."""
    source, end = arrow.source, arrow.end
    clear = 1 + (RING if ringed else 0)
    start_x, start_y = source.x + source.width / 2, source.y + BOX_HEIGHT // 2
    if arrow.from_side:
        # A box with a value in it, a string's, say: from its side.
        start_x = source.x + source.width
    if source.row_bottom - source.row_top == ROW:
        path = "M %.1f %d H %.1f" % (start_x, start_y, x)
    else:
        path = "M %.1f %d V %d H %.1f" % (start_x, start_y, source.row_bottom - 4, x)
    if arrow.enters_side():
        path += " V %d H %.1f" % (end.y + BOX_HEIGHT // 2 + arrow.shift, end.x + end.width + clear)
    else:
        channel_y, into_x = channel[arrow.aim]
        path += " V %d H %.1f V %d" % (channel_y, into_x + arrow.shift, end.y - clear)
    return path


def draw(arrows, lanes, channel, ringed):
    """The arrows as SVG: a white halo under each, so that where one crosses
    another, the one drawn later is seen to pass over it; the lanes from
    the nearest out, so that an arrow's line always passes over the lanes
    nearer the boxes, and the arrows a statement went through over the rest.
    The arrows of one lane join, so all their halos go under all their
    lines."""
    drawn = {}
    for arrow in arrows:
        x = lanes[arrow.lane]
        path = path_of(arrow, x, channel, arrow.end in ringed)
        halos, lines, marked = drawn.setdefault(x, ([], [], []))
        halos.append('  <path d="%s" class="halo"/>' % path)
        # An arrow a statement went through keeps the dashes of one that
        # dangles: red and dashed, a read through a dangling pointer.
        css = arrow.style + (" dangles" if arrow.target.get("dangling") and
                             arrow.style != "dangling" else "")
        (marked if arrow.style in ("read", "undefined") else lines).append(
            '  <path d="%s" class="%s" marker-end="url(#%s)" data-from="%s" data-to="%s"/>'
            % (path, css, STYLES[arrow.style], escape_id(arrow.pointer),
               escape_id((arrow.target["object"], arrow.target.get("path") or ""))))
    out = []
    for x in sorted(drawn, key=lambda x: (bool(drawn[x][2]), x)):
        halos, lines, marked = drawn[x]
        out.extend(halos + lines + marked)
    last = max(lanes.values()) if lanes else None
    return out, last


def escape_id(pair):
    """An object id and a path, as an attribute's value: which box an arrow
    starts or ends at, for a reader of the picture's source."""
    object_id, path = pair
    return texts.attribute("%s|%s" % (object_id, path or ""))
