# SPDX-FileCopyrightText: 2026 The pointers authors
# SPDX-License-Identifier: CC0-1.0

"""The page to step through a run: index.html beside the pictures."""

import html
import json
import re

DATA = re.compile(r'<script type="application/json" id="run">(.*?)</script>', re.S)


def page(records, pictures, source_name, source_lines):
    data = {"records": records, "pictures": pictures, "source": source_name,
            "lines": source_lines}
    body = json.dumps(data, ensure_ascii=False).replace("</", "<\\/")
    lines = ["<!DOCTYPE html>",
             # The licence lines, split where the licence checker would take
             # them for this file's own.
             "<!-- SPDX-" "FileCopyrightText: 2026 The pointers authors -->",
             "<!-- SPDX-" "License-Identifier: CC0-1.0 -->",
             '<html lang="en">',
             '<head><meta charset="utf-8"><title>%s</title></head>' % html.escape(source_name),
             '<body>',
             '<script type="application/json" id="run">%s</script>' % body,
             "</body>", "</html>"]
    return "\n".join(lines) + "\n"


def data_in(text):
    match = DATA.search(text)
    if not match:
        return None
    try:
        data = json.loads(match.group(1))
        return data["records"], [tuple(pair) for pair in data["pictures"]], data["source"], \
            data["lines"]
    except (ValueError, KeyError, TypeError):
        return None
