# SPDX-FileCopyrightText: 2026 The pointers authors
# SPDX-License-Identifier: CC0-1.0

"""What the tests share: the fixtures, and the records a fixture makes."""

import json
import os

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
