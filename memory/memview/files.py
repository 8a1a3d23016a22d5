# SPDX-FileCopyrightText: 2026 The pointers authors
# SPDX-License-Identifier: CC0-1.0

"""The files a run writes: two pictures a stop and the page, their names,
and the records they carry."""

import glob
import html
import json
import os
import re

from . import RECORD_VERSION, Refused, page, svg

# A picture this view drew: 007-after-line-24.svg and 007-after-line-24-bytes.svg.
PICTURE = re.compile(r"^\d+-(before-line-\d+|after-line-\d+(-(start|test|step|body|pass))?|end)"
                     r"(-bytes)?\.svg$")
PAGE = "index.html"


def stem(record, stop_limit):
    """A stop's file name without its ending, numbered to sort in order."""
    width = max(2, len(str(stop_limit)))
    if record["where"] == "end":
        return "%0*d-end" % (width, record["stop"])
    part = (record.get("part") or {}).get("kind")
    return "%0*d-%s-line-%d%s" % (width, record["stop"], record["where"], record["line"],
                                  "-" + part if part else "")


def names(record, stop_limit):
    base = stem(record, stop_limit)
    return base + ".svg", base + "-bytes.svg"


def prepare(directory):
    """The directory to draw into, with what this view drew there before
    taken away."""
    os.makedirs(directory, exist_ok=True)
    for name in os.listdir(directory):
        if PICTURE.match(name) or name == PAGE:
            os.remove(os.path.join(directory, name))


def write_stop(directory, record, stop_limit):
    values_name, bytes_name = names(record, stop_limit)
    text = svg.encoded(record)
    write(os.path.join(directory, values_name), svg.values(record, text))
    write(os.path.join(directory, bytes_name), svg.bytes_view(record, text))


def write_page(directory, records, source_name, source_lines, stop_limit):
    pictures = [names(record, stop_limit) for record in records]
    write(os.path.join(directory, PAGE), page.page(records, pictures, source_name, source_lines))


def write(path, text):
    with open(path, "w", encoding="utf-8") as out:
        out.write(text)


def read(path):
    with open(path, encoding="utf-8") as source:
        return source.read()


def record_in(text):
    """The record a picture carries, and which view it is, or (None, None)."""
    match = re.search(r'<metadata id="record" data-view="(values|bytes)">(.*?)</metadata>', text,
                      re.S)
    if not match:
        return None, None
    try:
        return json.loads(html.unescape(match.group(2))), match.group(1)
    except ValueError:
        return None, None


def drawn(record, view):
    """The picture the record draws, or None if it is no record this view
    can draw."""
    if not isinstance(record, dict) or record.get("version") != RECORD_VERSION:
        return None
    try:
        return svg.values(record) if view == "values" else svg.bytes_view(record)
    except (KeyError, TypeError, ValueError, AttributeError, IndexError):
        return None


def pictures_at(path, any_name=False):
    """The pictures at path, a picture or a directory of the pictures of a
    run (or with any_name, of any pictures of the view's), and the page
    there, if any."""
    if os.path.isdir(path):
        found = sorted(name for name in os.listdir(path)
                       if PICTURE.match(name) or any_name and name.endswith(".svg"))
        pictures = [os.path.join(path, name) for name in found]
        page_path = os.path.join(path, PAGE)
        return pictures, page_path if os.path.exists(page_path) else None
    if os.path.exists(path):
        return [path], None
    raise Refused("no picture or directory of pictures at %s" % path)


def redraw(path):
    """Draws each picture at path, and the page, again from the records
    they hold; says how many."""
    pictures, page_path = pictures_at(path, any_name=True)
    for picture in pictures:
        record, view = record_in(read(picture))
        text = drawn(record, view) if record is not None else None
        if text is None:
            raise Refused("%s holds no record this view can draw" % picture)
        write(picture, text)
    said = "%d picture%s" % (len(pictures), "" if len(pictures) == 1 else "s")
    if page_path is not None:
        data = page.data_in(read(page_path))
        if data is None:
            raise Refused("%s holds no records this view can draw" % page_path)
        write(page_path, page.page(*data))
        said += " and the page"
    return "%s drawn again from the records in them" % said
