# SPDX-FileCopyrightText: 2026 The pointers authors
# SPDX-License-Identifier: CC0-1.0

"""Holds the README's words about its pictures to the pictures.

    python3 tests/readme_pictures.py README.md

Each picture the memory view drew carries the record of its stop. Each
picture's alt text must be the description the view wrote of it, and each
claim the text just above a picture makes of an object in it must be what
the record has: "`ptr1` points at `i`", "`i` holds 10", "`ptr1` holds
`nullptr`", "`q` has no value", "`j` is gone", "the four bytes of `i` are
`0a 00 00 00`", "the eight bytes of `ptr1`, read from the highest address
down, `00 00 7f ...`, are `0x7f...`". Prints each mismatch and exits 1 if
there is one."""

import html
import json
import os
import re
import sys

PICTURE = re.compile(r"^!\[(?P<alt>[^\]]*)\]\((?P<path>[^)]+\.svg)\)$")
CLAIMS = [
    ("points", re.compile(r"`(\w+)` points (?:at|into `\w+`'s frame, at) `(\w+)`")),
    ("points", re.compile(r"`(\w+)` holds the address of `(\w+)`")),
    ("null", re.compile(r"`(\w+)` holds `nullptr`")),
    ("holds", re.compile(r"`(\w+)` holds (-?\d[\d.]*)\b")),
    ("unset", re.compile(r"`(\w+)` has no value")),
    ("gone", re.compile(r"`(\w+)` is gone")),
    ("bytes", re.compile(r"bytes of `(\w+)` are `([0-9a-f ]+)`")),
    ("address", re.compile(r"bytes of `(\w+)`, read from the highest address down, "
                           r"`([0-9a-f ]+)`, are `(0x[0-9a-f]+)`")),
]


def record_of(path):
    with open(path, encoding="utf-8") as picture:
        text = picture.read()
    record = re.search(r'<metadata id="record" data-view="\w+">(.*?)</metadata>', text, re.S)
    description = re.search(r'<desc id="description">(.*?)</desc>', text, re.S)
    if not record or not description:
        return None, None
    return json.loads(html.unescape(record.group(1))), html.unescape(description.group(1))


def objects_of(record):
    found = {}
    for region in record["regions"]:
        for obj in region["objects"]:
            found.setdefault(obj["name"], obj)
    return found


def data_of(obj):
    return " ".join(text for _, text in obj.get("chunks", []))


def check(kind, groups, objects):
    """What is wrong with one claim, or None."""
    obj = objects.get(groups[0])
    if obj is None:
        return "`%s` is not in the picture" % groups[0]
    parts = obj["parts"]
    part = parts[0] if parts else {}
    target = part.get("target") or {}
    if kind == "points":
        name = target.get("name", "")
        if target.get("kind") != "object" or name.split("'s ")[-1] != groups[1]:
            return "`%s` points at %s, not `%s`" % (groups[0], name or "nothing", groups[1])
    elif kind == "null" and target.get("kind") != "null":
        return "`%s` is not null in the picture" % groups[0]
    elif kind == "holds" and (part.get("value") != groups[1] or part.get("state") != "set"):
        return "`%s` holds %s in the picture, not %s" % (groups[0], part.get("value"), groups[1])
    elif kind == "unset" and obj["state"] != "not set":
        return "`%s` is %s in the picture, not without a value" % (groups[0], obj["state"])
    elif kind == "gone" and obj["state"] != "gone":
        return "`%s` is %s in the picture, not gone" % (groups[0], obj["state"])
    elif kind == "bytes" and data_of(obj) != groups[1]:
        return "the bytes of `%s` are %s in the picture, not %s" % (groups[0], data_of(obj),
                                                                   groups[1])
    elif kind == "address":
        backwards = " ".join(reversed(data_of(obj).split()))
        if backwards != groups[1] or part.get("value") != groups[2]:
            return "`%s` read back is %s, %s in the picture, not %s, %s" % (
                groups[0], backwards, part.get("value"), groups[1], groups[2])
    return None


def main(readme):
    top = os.path.dirname(os.path.abspath(readme))
    with open(readme, encoding="utf-8") as source:
        lines = source.read().split("\n")
    problems = []
    text = []
    in_code = False
    for number, line in enumerate(lines, 1):
        if line.startswith("```"):
            in_code = not in_code
            text = []
            continue
        if in_code:
            continue
        match = PICTURE.match(line)
        if match is None:
            text = [] if line.startswith("#") else text + [line]
            continue
        record, description = record_of(os.path.join(top, match.group("path")))
        if record is None:
            problems.append("line %d: %s holds no record of a stop" % (number,
                                                                       match.group("path")))
            continue
        if match.group("alt") != description:
            problems.append("line %d: the alt text of %s is not what the picture says of itself:"
                            "\n  the README: %s\n  the picture: %s"
                            % (number, match.group("path"), match.group("alt"), description))
        words = re.sub(r"\s+", " ", " ".join(text))
        objects = objects_of(record)
        for kind, pattern in CLAIMS:
            for claim in pattern.finditer(words):
                wrong = check(kind, claim.groups(), objects)
                if wrong:
                    problems.append("line %d: the text above %s says \"%s\", and %s"
                                    % (number, match.group("path"), claim.group(0), wrong))
        text = []
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
