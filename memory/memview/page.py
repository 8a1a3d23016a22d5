# SPDX-FileCopyrightText: 2026 The pointers authors
# SPDX-License-Identifier: CC0-1.0

"""The page to step through a run: index.html beside the pictures.

One file, opened from disk, that fetches nothing but the pictures beside it.
Without JavaScript it is the source and then a list of the stops, each with
its title, its picture and what came out of the program at that stop. Its
script turns that list into a stepper: one stop at a time, with the line of
the stop marked in the source (aria-current="step"), what had come out of
the program by then, buttons and keys to move, the stop's number in the
address (#stop-6), and a switch to the bytes picture.

The page holds what the program wrote once: each stop's part in that stop,
which the script gathers into the stop it shows, so that the page grows
with the output and not with the output times the stops.

The page is drawn from the records, the pictures' names and the source
alone, and carries them as JSON, but for what each stop wrote, which is its
output's text; data_in() reads back exactly what page() drew it from, so
that a page can be checked against its pictures."""

import base64
import hashlib
import json
import os
import re

from . import svg
from . import text as texts

DATA = re.compile(r'<script type="application/json" id="run">(.*?)</script>', re.S)
OUTPUT = re.compile(r'<output aria-labelledby="printed-(\d+)" aria-live="off">'
                    r'(?:<span class="wrote">(.*?)</span>)?</output>', re.S)
# What marks a page as the view's own, which a later run may replace.
MARKER = '<meta name="generator" content="pointers memory view">'

STYLE = """
:root { color-scheme: light dark; --text: #1f2328; --faint: #59636e; --back: #ffffff;
  --pane: #f6f8fa; --rule: #d0d7de; --mark: #ece4ff; --mark-edge: #6639ba;
  --caller: #ddf4ff; --focus: #0550ae; --byte: #a0306f; }
@media (prefers-color-scheme: dark) {
  :root { --text: #e6edf3; --faint: #9aa5b1; --back: #0d1117; --pane: #161b22;
    --rule: #3d444d; --mark: #2e1f5e; --mark-edge: #a371f7; --caller: #0c2d4a;
    --focus: #79c0ff; --byte: #ff9bce; } }
* { box-sizing: border-box; }
[hidden] { display: none !important; }
body { margin: 0 auto; padding: 0 12px 24px; max-width: 1400px; color: var(--text);
  background: var(--back); font: 16px/1.45 "DejaVu Sans", Verdana, Arial, sans-serif; }
h1 { font-size: 1.3rem; margin: 12px 0 4px; }
h2 { font-size: 1.1rem; margin: 0 0 8px; }
p { margin: 4px 0 8px; }
code, pre, output { font-family: "DejaVu Sans Mono", Menlo, Consolas, monospace; }
a { color: var(--focus); }
:focus-visible { outline: 3px solid var(--focus); outline-offset: 2px; }
.faint { color: var(--faint); }
#source { margin: 0; padding: 8px 0; background: var(--pane); border: 1px solid var(--rule);
  border-radius: 6px; font-size: 14px; line-height: 1.5; white-space: pre-wrap;
  overflow-wrap: anywhere; tab-size: 4; }
.line { display: block; position: relative; padding: 0 8px 0 4.2em; min-height: 1.5em;
  border-left: 5px solid transparent; }
.line::before { content: attr(data-n); position: absolute; left: 0; width: 2.8em;
  text-align: right; color: var(--faint); }
.line[aria-current="step"] { background: var(--mark); border-left-color: var(--mark-edge);
  font-weight: bold; }
.line[aria-current="step"]::after { content: "  \\2190  " attr(data-mark); font-style: italic;
  font-weight: normal; }
.line.caller { background: var(--caller); }
.line.caller::after { content: "  \\2190  called from here"; color: var(--faint);
  font-style: italic; font-weight: normal; }
#stops { list-style: none; margin: 0; padding: 0; }
#stops > li { margin: 16px 0; padding: 12px; border: 1px solid var(--rule);
  border-radius: 6px; }
.count { color: var(--faint); margin: 0 0 2px; }
.title { font-family: "DejaVu Sans Mono", Menlo, Consolas, monospace;
  overflow-wrap: anywhere; }
figure { margin: 0 0 8px; }
.scroll { overflow-x: auto; }
.scroll img { display: block; max-width: none; }
figcaption { font-size: 0.9rem; }
output { display: block; min-height: 1.6em; margin: 2px 0 0; padding: 4px 8px;
  white-space: pre-wrap; overflow-wrap: anywhere; background: var(--pane);
  border: 1px solid var(--rule); border-radius: 4px; }
output:empty::before { content: "nothing yet"; color: var(--faint); font-style: italic;
  font-family: "DejaVu Sans", Verdana, Arial, sans-serif; }
html:not(.stepping) output:empty::before { content: "nothing"; }
.byte { color: var(--byte); border: 1px solid; border-radius: 3px; padding: 0 1px;
  font-weight: normal; }
#controls { display: flex; flex-wrap: wrap; gap: 6px 10px; align-items: center;
  padding: 8px 0; background: var(--back); }
#controls button { font: inherit; padding: 6px 12px; min-width: 44px; min-height: 40px;
  color: var(--text); background: var(--pane); border: 1px solid var(--faint);
  border-radius: 6px; cursor: pointer; }
#controls button[aria-disabled="true"] { opacity: 0.45; cursor: default; }
#controls label { display: inline-flex; gap: 6px; align-items: center; }
.said { position: absolute; width: 1px; height: 1px; overflow: hidden;
  clip-path: inset(50%); white-space: nowrap; }
.stepping #stops > li { margin: 0; padding: 0; border: 0; }
.stepping #stops > li:not(.current), .stepping .plain, html:not(.stepping) .stepping-only {
  display: none; }
.stepping #controls { position: sticky; top: 0; z-index: 1; }
.stepping #layout { display: grid; gap: 12px 20px; grid-template-columns: minmax(0, 1fr); }
.stepping #program { max-height: 12.5em; overflow-y: auto; }
.stepping #program h2 { display: none; }
.sideways { display: none; }
.wide .sideways { display: inline; }
@media (min-width: 1100px) {
  .stepping #layout { grid-template-columns: minmax(0, 1fr) minmax(0, 680px); }
  .scroll img { max-width: 100%; height: auto; }
  .stepping #program { max-height: max(12.5em, calc(100vh - 170px)); position: sticky;
    top: 64px; align-self: start; } }
@media (max-width: 700px) {
  body { padding: 0 8px 16px; }
  h1 { font-size: 1.1rem; }
  #source { font-size: 13px; }
  .line { padding-left: 3.2em; }
  .line::before { width: 2.2em; }
  #controls { gap: 6px 4px; }
  #controls button { padding: 4px 6px; min-width: 0; font-size: 15px; }
  .keys, .wide-only { display: none; } }
"""

SCRIPT = """
(function () {
  var stops = document.querySelectorAll("#stops > li");
  if (!stops.length) return;
  var controls = document.getElementById("controls");
  var program = document.getElementById("program");
  var count = document.getElementById("count");
  var said = document.getElementById("said");
  var bytes = document.getElementById("bytes");
  var name = document.title;
  var buttons = {};
  var at = -1;
  ["first", "back", "forward", "last"].forEach(function (id) {
    buttons[id] = document.getElementById(id);
  });
  document.documentElement.classList.add("stepping");
  controls.hidden = false;
  // The address names a stop for the script to show, not a place to scroll
  // to: the stops keep their ids for the page without the script.
  for (var k = 0; k < stops.length; k++) stops[k].removeAttribute("id");
  var started = location.hash;
  // What the program wrote is in the page once, each stop's part in that
  // stop; the stop shown gathers the parts of the stops up to it.
  var outputs = [], parts = [];
  for (var k = 0; k < stops.length; k++) {
    outputs[k] = stops[k].querySelector("output");
    parts[k] = outputs[k].querySelector(".wrote");
  }
  function gather() {
    for (var k = 0; k < stops.length; k++) {
      if (parts[k]) (k <= at ? outputs[at] : outputs[k]).appendChild(parts[k]);
    }
  }

  function marked(selector, fn) {
    var found = document.querySelectorAll(selector);
    for (var k = 0; k < found.length; k++) fn(found[k]);
  }
  function picture(stop) {
    var img = stop.querySelector("img");
    if (!img) return;
    if (!img.values) img.values = { src: img.getAttribute("src"), alt: img.alt };
    var want = bytes.checked ? img.getAttribute("data-bytes") : img.values.src;
    if (img.getAttribute("src") !== want) img.setAttribute("src", want);
    img.alt = (bytes.checked ? "The same memory as bytes: " : "") + img.values.alt;
    stop.querySelector(".alone").setAttribute("href", want);
    img.onload = fits;
    fits();
  }
  // Scrolls the source, where it scrolls, to put the stop's line in view,
  // and the line that called its function with it where both fit.
  function reveal() {
    var line = document.querySelector(".line[aria-current]");
    if (!line || program.scrollHeight <= program.clientHeight) return;
    var pane = program.getBoundingClientRect(), mark = line.getBoundingClientRect();
    var top = mark.top, bottom = mark.bottom;
    var caller = document.querySelector(".line.caller");
    if (caller) {
      var call = caller.getBoundingClientRect();
      if (Math.max(bottom, call.bottom) - Math.min(top, call.top) < pane.height) {
        top = Math.min(top, call.top);
        bottom = Math.max(bottom, call.bottom);
      }
    }
    if (top < pane.top || bottom > pane.bottom) {
      program.scrollTop += (top + bottom) / 2 - (pane.top + pane.bottom) / 2;
    }
  }
  // Says so under a picture wider than the screen, which scrolls sideways,
  // by the keyboard too once the Tab key has reached it.
  function fits() {
    var figure = at >= 0 && stops[at].querySelector("figure");
    var scroll = figure && figure.querySelector(".scroll");
    if (!scroll) return;
    var wide = scroll.scrollWidth > scroll.clientWidth;
    figure.classList.toggle("wide", wide);
    scroll.tabIndex = wide ? 0 : -1;
  }
  // The link or the scrolling box of a stop, if the keyboard's focus is on
  // one, to put it on the same one of the next stop shown.
  function focusedPart() {
    var focused = document.activeElement;
    if (at < 0 || !stops[at].contains(focused)) return null;
    return ["alone", "scroll"].filter(function (name) {
      return focused.classList.contains(name);
    })[0] || null;
  }
  function show(k) {
    k = Math.max(0, Math.min(stops.length - 1, k));
    var part = focusedPart();
    if (at >= 0) stops[at].classList.remove("current");
    at = k;
    var stop = stops[at];
    stop.classList.add("current");
    gather();
    picture(stop);
    if (part) {
      stop.querySelector("." + part).focus();
      if (!stop.contains(document.activeElement)) stop.querySelector(".alone").focus();
    }
    marked(".line[aria-current]", function (line) { line.removeAttribute("aria-current"); });
    marked(".line.caller", function (line) { line.classList.remove("caller"); });
    var line = document.getElementById("line-" + stop.getAttribute("data-line"));
    if (line) {
      line.setAttribute("aria-current", "step");
      line.setAttribute("data-mark", marks[stop.getAttribute("data-where")] || "");
    }
    (stop.getAttribute("data-callers") || "").split(" ").forEach(function (n) {
      var caller = document.getElementById("line-" + n);
      if (caller && caller !== line) caller.classList.add("caller");
    });
    reveal();
    buttons.first.setAttribute("aria-disabled", at === 0);
    buttons.back.setAttribute("aria-disabled", at === 0);
    buttons.forward.setAttribute("aria-disabled", at === stops.length - 1);
    buttons.last.setAttribute("aria-disabled", at === stops.length - 1);
    count.textContent = "Stop " + (at + 1) + " of " + stops.length;
    said.textContent = count.textContent + ": " + stop.querySelector(".title").textContent;
    document.title = "Stop " + (at + 1) + " \\u00b7 " + name;
    if (location.hash !== "#stop-" + (at + 1)) history.replaceState(null, "", "#stop-" + (at + 1));
  }
  function fromAddress() {
    var found = /^#stop-([0-9]+)$/.exec(location.hash);
    return found ? Number(found[1]) - 1 : 0;
  }
  var moves = {
    first: function () { return 0; }, back: function () { return at - 1; },
    forward: function () { return at + 1; }, last: function () { return stops.length - 1; }
  };
  var marks = { before: "runs next", after: "just ran", end: "the run ended here" };
  var keys = { ArrowLeft: "back", ArrowRight: "forward", Home: "first", End: "last" };
  Object.keys(moves).forEach(function (id) {
    buttons[id].addEventListener("click", function () { show(moves[id]()); });
  });
  document.addEventListener("keydown", function (event) {
    var move = keys[event.key];
    if (!move || event.altKey || event.ctrlKey || event.metaKey || event.shiftKey) return;
    var target = event.target;
    if (target.isContentEditable || /^(INPUT|TEXTAREA|SELECT)$/.test(target.tagName) &&
        target.type !== "checkbox") return;
    // In a picture wider than the screen, the arrows scroll it sideways.
    if (target.classList.contains("scroll") && /^Arrow(Left|Right)$/.test(event.key)) return;
    event.preventDefault();
    show(moves[move]());
  });
  window.addEventListener("resize", function () { fits(); reveal(); });
  bytes.addEventListener("change", function () { picture(stops[at]); });
  window.addEventListener("hashchange", function () { show(fromAddress()); });
  show(fromAddress());
  if (started) window.scrollTo(0, 0);
})();
"""


def digest(text):
    """The hash by which the page's policy lets its own style and script in."""
    return "'sha256-%s'" % base64.b64encode(hashlib.sha256(text.encode("utf-8")).digest()) \
        .decode("ascii")


# Nothing but the page's own style and script, and the pictures beside it.
POLICY = ("default-src 'none'; img-src 'self'; style-src %s; script-src %s"
          % (digest(STYLE), digest(SCRIPT)))


def escape(text, keep=""):
    """Text as an element's content, each byte that is not printable text
    an escape in a span of its own, but for the characters in keep."""
    return texts.markup(text, keep)


def attribute(text):
    return texts.attribute(text)


def source_line(text):
    """A line of the source as the page shows it: the carriage return of a
    line that ends with one is the end of the line, as an editor shows it."""
    return escape(text[:-1] if text.endswith("\r") else text, keep="\t")


def in_source(record, source_name, source_lines):
    """The line of the source that the stop is at, or None when it is at
    none of this file's lines."""
    line = record.get("line")
    if os.path.basename(record.get("file") or "") != source_name or not isinstance(line, int):
        return None
    return line if 1 <= line <= len(source_lines) else None


def callers(record, line):
    """The lines that called the functions whose frames are open, innermost
    first, but the stop's own line."""
    found = []
    for region in record.get("regions", []):
        call_line = region.get("call_line") if region.get("kind") == "frame" else None
        if isinstance(call_line, int) and call_line != line and call_line not in found:
            found.append(call_line)
    return found


def stop_item(number, count, record, pair, source_name, source_lines):
    values_name, bytes_name = pair
    line = in_source(record, source_name, source_lines)
    attributes = ' id="stop-%d" data-where="%s"' % (number, attribute(record.get("where", "")))
    if line is not None:
        attributes += ' data-line="%d"' % line
        called = [n for n in callers(record, line) if n <= len(source_lines)]
        if called:
            attributes += ' data-callers="%s"' % " ".join(str(n) for n in called)
    said = svg.describe(record)
    wrote = record.get("wrote") or ""
    elsewhere = ""
    if line is None and record.get("file") and isinstance(record.get("line"), int):
        elsewhere = '<p class="faint">This stop is at line %d of %s, which is not shown here.</p>' \
            % (record["line"], escape(record["file"]))
    return "\n".join(part for part in [
        "<li%s>" % attributes,
        '<p class="count plain">Stop %d of %d</p>' % (number, count),
        '<h2 class="title">%s</h2>' % escape(record.get("title", "")),
        elsewhere,
        "<figure>",
        '<div class="scroll"><img src="%s" data-bytes="%s" alt="%s" loading="lazy"></div>'
        % (attribute(values_name), attribute(bytes_name), attribute(said)),
        '<figcaption><span class="sideways">Wider than the screen: scroll it sideways. </span>'
        '<a class="alone" href="%s">this picture on its own</a>'
        '<span class="plain"> \u00b7 <a href="%s">the same stop as bytes</a></span>'
        "</figcaption>" % (attribute(values_name), attribute(bytes_name)),
        "</figure>",
        '<p id="printed-%d"><span class="stepping-only">What has come out of the program so '
        'far:</span><span class="plain">What came out of the program at this stop:</span></p>'
        % number,
        # No live region, as an output element is by default: the script
        # moves the parts into it at every step, which a screen reader would
        # read out whole each time.
        '<output aria-labelledby="printed-%d" aria-live="off">%s</output>'
        % (number, '<span class="wrote">%s</span>' % escape(wrote, keep="\n\t") if wrote else ""),
        "</li>"] if part)


def in_output(record):
    """Whether the page holds what the stop wrote as its output's text
    alone, which gives it back exactly."""
    wrote = record.get("wrote")
    return isinstance(wrote, str) and texts.unmarked(escape(wrote, keep="\n\t")) == wrote


def page(records, pictures, source_name, source_lines):
    if source_lines and source_lines[-1] == "":
        # The empty text after the file's last newline is no line of it.
        source_lines = source_lines[:-1]
    count = len(records)
    compilers = sorted({record.get("compiler") for record in records if record.get("compiler")})
    items = []
    kept = []
    printed = []
    for number, (record, pair) in enumerate(zip(records, pictures), 1):
        items.append(stop_item(number, count, record, pair, source_name, source_lines))
        if in_output(record):
            printed.append(number)
            record = {key: value for key, value in record.items() if key != "wrote"}
        kept.append(record)
    lines = "".join('<span class="line" id="line-%d" data-n="%d">%s</span>'
                    % (n, n, source_line(text)) for n, text in enumerate(source_lines, 1))
    # "printed": the stops whose record's "wrote" is their output's text.
    data = texts.json_text({"records": kept, "pictures": pictures, "source": source_name,
                            "lines": source_lines, "printed": printed}, separators=(",", ":"))
    # No "<" inside the script element, so that no text of the run can end it.
    data = data.replace("<", "\\u003c")
    built = ", built by %s for debugging" % " and ".join(compilers) if compilers else ""
    return "\n".join([
        "<!DOCTYPE html>",
        # The licence lines, split where the licence checker would take them
        # for this file's own.
        "<!-- SPDX-" "FileCopyrightText: 2026 The pointers authors -->",
        "<!-- SPDX-" "License-Identifier: CC0-1.0 -->",
        '<html lang="en">',
        "<head>",
        '<meta charset="utf-8">',
        '<meta name="viewport" content="width=device-width, initial-scale=1">',
        MARKER,
        '<meta http-equiv="Content-Security-Policy" content="%s">' % POLICY,
        "<title>%s: memory, stop by stop</title>" % attribute(source_name),
        "<style>%s</style>" % STYLE,
        "</head>",
        "<body>",
        "<header>",
        "<h1>%s: memory, stop by stop</h1>" % escape(source_name),
        "<p>A run of %s%s, paused at %d stop%s. Each stop's picture shows the program's "
        "objects in memory at that moment<span class=\"stepping-only\">; the source marks the "
        "line that just ran, or the one that runs next</span>.</p>"
        % (escape(source_name), escape(built), count, "" if count == 1 else "s"),
        "</header>",
        '<div id="controls" hidden>',
        '<button type="button" id="first" aria-keyshortcuts="Home">\u00ab First</button>',
        '<button type="button" id="back" aria-keyshortcuts="ArrowLeft">\u2039 Back</button>',
        '<button type="button" id="forward" aria-keyshortcuts="ArrowRight">Forward '
        '\u203a</button>',
        '<button type="button" id="last" aria-keyshortcuts="End">Last \u00bb</button>',
        '<span id="count"></span>',
        '<label><input type="checkbox" id="bytes"> <span>show the bytes<span class="wide-only">, '
        'not boxes and arrows</span></span></label>',
        '<span class="faint keys">Keys: \u2190 \u2192 Home End</span>',
        '<p id="said" class="said" aria-live="polite"></p>',
        "</div>",
        '<main id="layout">',
        '<section id="program" aria-labelledby="source-name">',
        '<h2 id="source-name">%s</h2>' % escape(source_name),
        '<pre id="source"><code>%s</code></pre>' % lines if source_lines else
        "<p>The source was not found.</p>",
        "</section>",
        '<section aria-label="the stops">',
        '<h2 class="plain">The stops</h2>',
        '<ol id="stops">',
        "\n".join(items),
        "</ol>",
        "</section>",
        "</main>",
        '<script type="application/json" id="run">%s</script>' % data,
        "<script>%s</script>" % SCRIPT,
        "</body>",
        "</html>",
        ""])


def data_in(text):
    match = DATA.search(text)
    if not match:
        return None
    try:
        data = json.loads(match.group(1))
        records = data["records"]
        outputs = {int(number): texts.unmarked(wrote or "")
                   for number, wrote in OUTPUT.findall(text)}
        for number in data.get("printed", []):
            records[number - 1] = dict(records[number - 1], wrote=outputs[number])
        return records, [tuple(pair) for pair in data["pictures"]], data["source"], \
            data["lines"]
    except (ValueError, KeyError, TypeError, IndexError):
        return None
