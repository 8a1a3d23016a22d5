# SPDX-FileCopyrightText: 2026 The pointers authors
# SPDX-License-Identifier: CC0-1.0

"""Drives the memory view's page, index.html, in headless Chromium, as a
person uses it, and says what it saw.

    /usr/bin/python3 tests/page_browser.py [--screenshots DIR] \\
        MAIN_DIR MAIN_SOURCE CALL_DIR CALL_SOURCE

MAIN_DIR holds the pictures and the page of a run of main.cpp, whose source
is MAIN_SOURCE; CALL_DIR those of a run of a main.cpp that calls a function,
CALL_SOURCE. What each stop should show is read from the pictures, each of
which carries the record of its stop, and from the source: the page is
checked against them, never against itself. One browser runs every check.

Each check prints a line, "ok GROUP: what" or "not ok GROUP: what: why"; the
groups are main, call, plain (JavaScript off), screen (phone width, dark,
focus). It exits 1 if any check failed, 2 if the browser could not start,
and 3 if it cannot run here at all, as where its sandbox cannot run; after
either of those it prints only one line, why. With --screenshots it also
writes page.png, at desktop width, and page-phone.png, at 320 px, of
MAIN_DIR's page at stop 6, in DIR."""

import glob
import html
import json
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import time

from selenium import webdriver
from selenium.common.exceptions import TimeoutException
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import WebDriverWait

RECORD = re.compile(r'<metadata id="record" data-view="(values|bytes)">(.*?)</metadata>', re.S)

failed = []


def check(group, what, ok, why=""):
    if ok:
        print("ok %s: %s" % (group, what))
    else:
        print("not ok %s: %s: %s" % (group, what, why))
        failed.append(what)
    sys.stdout.flush()
    return ok


class Run:
    """A run's stops as its pictures record them, and its source."""

    def __init__(self, directory, source):
        self.directory = os.path.abspath(directory)
        self.url = "file://" + os.path.join(self.directory, "index.html")
        names = sorted(os.path.basename(name) for name in glob.glob(os.path.join(directory,
                                                                                "*.svg")))
        self.values = [name for name in names if not name.endswith("-bytes.svg")]
        self.bytes = [name for name in names if name.endswith("-bytes.svg")]
        self.records = [self.record(name) for name in self.values]
        with open(source, encoding="utf-8") as text:
            self.lines = text.read().split("\n")
        printed = ""
        self.printed = []
        for record in self.records:
            printed += record.get("wrote") or ""
            self.printed.append(printed)

    def record(self, name):
        """The record a picture carries."""
        with open(os.path.join(self.directory, name), encoding="utf-8") as picture:
            match = RECORD.search(picture.read())
        return json.loads(html.unescape(match.group(2))) if match else {}

    def line_of(self, text):
        """The number of the first line of the source that holds text."""
        return next(n for n, line in enumerate(self.lines, 1) if text in line)

    def stop_at(self, test):
        """The number of the first stop whose record passes test."""
        return next(k for k, record in enumerate(self.records, 1) if test(record))


# What the page shows, read in one go: the stops on view and what they show.
SHOWN = """
var visible = function (e) { return !!(e && e.getClientRects().length); };
var stops = Array.prototype.filter.call(document.querySelectorAll("#stops > li"), visible);
var stop = stops.length === 1 ? stops[0] : null;
var img = stop && stop.querySelector("img");
var count = document.getElementById("count");
var all = document.querySelectorAll("#stops > li");
return {
  shown: stops.map(function (s) { return Array.prototype.indexOf.call(all, s) + 1; }),
  count: visible(count) ? count.textContent : null,
  title: stop && stop.querySelector(".title").innerText,
  current: Array.prototype.map.call(document.querySelectorAll('[aria-current="step"]'),
    function (line) { return [line.getAttribute("data-n"), line.textContent]; }),
  mark: Array.prototype.map.call(document.querySelectorAll('[aria-current="step"]'),
    function (line) { return getComputedStyle(line, "::after").content; }).join(" "),
  callers: Array.prototype.map.call(document.querySelectorAll(".line.caller"),
    function (line) { return line.getAttribute("data-n"); }),
  picture: img && visible(img) ? img.getAttribute("src") : null,
  alt: img && img.alt,
  output: stop && stop.querySelector("output").textContent,
  said: stop && stop.querySelector("[id^='printed-']").innerText,
  hash: location.hash
};
"""


def chromium_arguments(profile):
    """Chromium's arguments: headless, with a profile of its own and none of
    its own traffic to the network. Its sandbox cannot run as root, which
    runs only pages the suite wrote."""
    chosen = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
              "--disable-background-networking", "--disable-component-update",
              "--disable-sync", "--user-data-dir=" + profile]
    if os.geteuid() == 0:
        chosen.append("--no-sandbox")
    return chosen


def start():
    options = webdriver.ChromeOptions()
    profile = tempfile.mkdtemp(prefix="page-browser-")
    for argument in chromium_arguments(profile):
        options.add_argument(argument)
    options.binary_location = shutil.which("chromium")
    try:
        driver = webdriver.Chrome(options=options,
                                  service=Service(shutil.which("chromedriver")))
    except Exception:
        forget(profile)
        raise
    return driver, profile


def unreachable():
    """Why chromedriver cannot be reached here, or None. It listens on the
    loopback interface, and selenium reaches it, and it reaches Chromium, by
    the name localhost; where either is missing, selenium would wait half a
    minute before saying only that it cannot connect."""
    listener = socket.socket()
    try:
        listener.bind(("127.0.0.1", 0))
        listener.listen(1)
        socket.create_connection(listener.getsockname(), 5).close()
    except OSError as error:
        return ("nothing here can connect to 127.0.0.1 (%s), where chromedriver listens: the "
                "loopback interface is down; bring it up, as root, with: ip link set lo up"
                % error.strerror)
    finally:
        listener.close()
    try:
        socket.getaddrinfo("localhost", None)
    except socket.gaierror as error:
        return ("the name localhost does not resolve here (%s), and chromedriver is reached by "
                "it: add the line \"127.0.0.1 localhost\" to /etc/hosts" % error.strerror)
    return None


def sandbox_refused():
    """Whether Chromium, run as here, refuses to start for want of a sandbox:
    as an ordinary user it runs in one, which needs user namespaces or its
    setuid helper. Chromium's own words say so; chromedriver's do not."""
    profile = tempfile.mkdtemp(prefix="page-browser-")
    try:
        run = subprocess.run([shutil.which("chromium")] + chromium_arguments(profile) +
                             ["--dump-dom", "about:blank"], capture_output=True, text=True,
                             timeout=60, check=False)
    except (OSError, subprocess.TimeoutExpired):
        return False
    finally:
        forget(profile)
    return "No usable sandbox" in run.stderr


def viewport(driver, width, height, scale=1, mobile=False, scheme="light"):
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
        "width": width, "height": height, "deviceScaleFactor": scale, "mobile": mobile})
    driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {
        "features": [{"name": "prefers-color-scheme", "value": scheme}]})


def load(driver, url):
    """Opens url afresh, not as a move within a page already open, which a
    change of the address's #part alone would be."""
    if driver.current_url.split("#")[0] == url.split("#")[0]:
        driver.get("about:blank")
    driver.get(url)


def press(driver, key, times=1):
    actions = ActionChains(driver)
    for _ in range(times):
        actions.send_keys(key)
    actions.perform()


def click(driver, button):
    driver.find_element(By.ID, button).click()


def shows(driver, run, k, group, how):
    """Checks that the page shows stop k of run, and nothing else; returns
    what it shows."""
    seen = driver.execute_script(SHOWN)
    record = run.records[k - 1]
    expected = {
        "shown": [k],
        "count": "Stop %d of %d" % (k, len(run.records)),
        "title": record["title"],
        "current": [[str(record["line"]), run.lines[record["line"] - 1]]],
        "picture": run.values[k - 1],
        "output": run.printed[k - 1],
        "said": "What has come out of the program so far:",
        "hash": "#stop-%d" % k,
    }
    # The words beside the marked line say whether it has run.
    said = {"after": "just ran", "before": "runs next"}.get(record["where"])
    if said and said not in seen["mark"]:
        expected["mark"] = "... %s" % said
    wrong = ["%s is %r, not %r" % (key, seen.get(key), value)
             for key, value in expected.items() if seen.get(key) != value]
    if not wrong and run.record(seen["picture"]).get("title") != seen["title"]:
        wrong.append("the picture %s is of %r" % (seen["picture"],
                                                   run.record(seen["picture"]).get("title")))
    check(group, "%s shows stop %d: its title, line, picture, output and address"
          % (how, k), not wrong, "; ".join(wrong))
    return seen


def main_page(driver, run):
    """Stepping through main.cpp's run with the keys, the buttons and the
    address."""
    last = len(run.records)
    load(driver, run.url)
    seen = shows(driver, run, 1, "main", "the page opened")
    first = run.line_of("int i = 10;")
    check("main", "the first stop is before int i = 10; and marks its line",
          seen["title"] == "before line %d: int i = 10;" % first and
          seen["current"][:1] == [[str(first), run.lines[first - 1]]], repr(seen))

    press(driver, Keys.ARROW_RIGHT, 5)
    seen = shows(driver, run, 6, "main", "the right arrow five times")
    ptr3 = run.line_of("int *ptr3 = &i;")
    check("main", "stop 6 marks the line of int *ptr3 = &i; and its picture has ptr3 point at i",
          seen["current"][:1] == [[str(ptr3), run.lines[ptr3 - 1]]] and
          "ptr3 points at i" in (seen["alt"] or ""), repr(seen))

    driver.refresh()
    shows(driver, run, 6, "main", "a reload")
    steps = [
        ("End", lambda: press(driver, Keys.END), last),
        ("Back", lambda: click(driver, "back"), last - 1),
        ("the left arrow", lambda: press(driver, Keys.ARROW_LEFT), last - 2),
        ("Forward", lambda: click(driver, "forward"), last - 1),
        ("Last", lambda: click(driver, "last"), last),
        ("the right arrow at the last stop", lambda: press(driver, Keys.ARROW_RIGHT), last),
        ("Home", lambda: press(driver, Keys.HOME), 1),
        ("Back at the first stop", lambda: click(driver, "back"), 1),
        ("the left arrow at the first stop", lambda: press(driver, Keys.ARROW_LEFT), 1),
        ("Last, then First", lambda: (click(driver, "last"), click(driver, "first")), 1),
    ]
    for how, act, k in steps:
        act()
        shows(driver, run, k, "main", how)

    load(driver, run.url + "#stop-3")
    shows(driver, run, 3, "main", "#stop-3 in the address")
    cout = run.stop_at(lambda record: "cout" in record.get("statement", ""))
    driver.get(run.url + "#stop-%d" % cout)
    seen = shows(driver, run, cout, "main", "a link to the first cout stop")
    check("main", "what the program printed by the first cout stop is 10",
          seen["output"] == "10\n", repr(seen["output"]))
    load(driver, run.url + "#stop-%d" % (last + 5))
    seen = driver.execute_script(SHOWN)
    check("main", "an address that names no stop of the run still shows one stop",
          len(seen["shown"]) == 1, repr(seen["shown"]))

    load(driver, run.url + "#stop-6")
    box = driver.find_element(By.ID, "bytes")
    box.send_keys(Keys.SPACE)
    seen = driver.execute_script(SHOWN)
    press(driver, Keys.ARROW_RIGHT)
    after = driver.execute_script(SHOWN)
    box.send_keys(Keys.SPACE)
    back = driver.execute_script(SHOWN)
    check("main", "the bytes switch, by its key, shows the bytes picture of each stop and back",
          (seen["picture"], after["picture"], back["picture"]) ==
          (run.bytes[5], run.bytes[6], run.values[6]) and run.record(run.bytes[6])["title"] ==
          after["title"], repr((seen["picture"], after["picture"], back["picture"])))


def call_page(driver, run):
    """The stop inside a function that main called."""
    k = run.stop_at(lambda record: record.get("function") == "set_to_20")
    load(driver, run.url)
    press(driver, Keys.ARROW_RIGHT, k - 1)
    seen = shows(driver, run, k, "call", "the right arrow to the stop in set_to_20")
    line = run.line_of("void set_to_20(int *p)")
    called = run.line_of("  set_to_20(ptr1);")
    frame = run.record(seen["picture"])["regions"][0]
    check("call", "that stop names set_to_20 in its title, marks its line and draws its frame",
          "set_to_20" in seen["title"] and seen["current"][:1] == [[str(line),
                                                                   run.lines[line - 1]]] and
          frame.get("function") == "set_to_20", repr(seen))
    check("call", "the line that called set_to_20 is marked as the caller",
          seen["callers"] == [str(called)], repr(seen["callers"]))
    # On through the stops in set_to_20, to the first back in main.
    back = next(n for n in range(k + 1, len(run.records) + 1)
                if run.records[n - 1].get("function") == "main")
    press(driver, Keys.ARROW_RIGHT, back - k)
    seen = shows(driver, run, back, "call", "the step out of set_to_20")
    check("call", "back in main no line is marked as the caller", seen["callers"] == [],
          repr(seen["callers"]))


def plain_page(driver, run):
    """The page with JavaScript off: every stop listed with its picture."""
    driver.execute_cdp_cmd("Emulation.setScriptExecutionDisabled", {"value": True})
    try:
        load(driver, run.url)
        # The page's own script does not run; this one, the browser's, reads it.
        seen = driver.execute_script("""
            var visible = function (e) { return !!(e && e.getClientRects().length); };
            var name = function (url) { return url.replace(/.*\\//, ""); };
            return {
              stepping: document.documentElement.className,
              controls: visible(document.getElementById("controls")),
              stops: Array.prototype.map.call(document.querySelectorAll("#stops > li"),
                function (li) {
                  var img = li.querySelector("img"), links = li.querySelectorAll("a");
                  return [li.querySelector(".title").innerText, name(img.src),
                    visible(img) && img.complete && img.naturalWidth > 0,
                    Array.prototype.map.call(links, function (a) { return name(a.href); }),
                    li.querySelector("[id^='printed-']").innerText,
                    li.querySelector("output").textContent];
                })
            };""")
        check("plain", "the page's script did not run", seen["stepping"] == "",
              repr(seen["stepping"]))
        stops = seen["stops"]
        check("plain", "every stop is listed, in order, each with its title and its picture",
              [stop[:3] for stop in stops] ==
              [[record["title"], name, True] for record, name in zip(run.records, run.values)],
              repr(stops))
        check("plain", "each stop links to its bytes picture",
              [run.bytes[k] in stop[3] for k, stop in enumerate(stops)] ==
              [True] * len(run.bytes), repr([stop[3] for stop in stops]))
        check("plain", "the buttons are not there to press", not seen["controls"],
              "they are shown")
        # The output is in the page once: each stop shows what came out at it.
        check("plain", "each stop shows what came out of the program at that stop",
              [stop[4:] for stop in stops] ==
              [["What came out of the program at this stop:", record.get("wrote") or ""]
               for record in run.records], repr([stop[4:] for stop in stops]))
    finally:
        driver.execute_cdp_cmd("Emulation.setScriptExecutionDisabled", {"value": False})


# The contrast of an element's text with what is behind it, as WCAG counts it.
CONTRAST = """
function rgb(text) { var m = text.match(/[0-9.]+/g).map(Number); return m.length > 3 ? m : m.concat([1]); }
function lum(c) { var v = c.slice(0, 3).map(function (x) { x /= 255;
  return x <= 0.03928 ? x / 12.92 : Math.pow((x + 0.055) / 1.055, 2.4); });
  return 0.2126 * v[0] + 0.7152 * v[1] + 0.0722 * v[2]; }
function behind(e) { for (; e; e = e.parentElement) { var c = rgb(getComputedStyle(e).backgroundColor);
  if (c[3] > 0) return c; } return [255, 255, 255, 1]; }
return Array.prototype.map.call(document.querySelectorAll(arguments[0]), function (e) {
  var a = lum(rgb(getComputedStyle(e).color)), b = lum(behind(e));
  return [e.id || e.className || e.tagName, (Math.max(a, b) + 0.05) / (Math.min(a, b) + 0.05)];
});
"""

READ = ("body, .title, .count, #count, .line, .line[aria-current], .line.caller, output, "
        "#controls button, label, a, figcaption")


# What sticks out or is out of view: the page wider than the window, a
# control outside it, over another or too small for its words, and the
# marked line outside the source's pane or the window.
FITS = """
var out = [], width = innerWidth;
if (document.documentElement.scrollWidth > width) out.push("the page scrolls sideways");
var controls = Array.prototype.slice.call(document.querySelectorAll(
  "#controls button, #controls label, #count"));
controls.forEach(function (e, k) {
  var r = e.getBoundingClientRect(), name = e.id || e.textContent.trim();
  if (r.left < 0 || r.right > width) out.push(name + " is outside the window");
  if (e.scrollWidth > e.clientWidth + 1 || e.scrollHeight > e.clientHeight + 1)
    out.push(name + " is too small for its words");
  controls.slice(k + 1).forEach(function (f) {
    var s = f.getBoundingClientRect();
    if (r.left < s.right && s.left < r.right && r.top < s.bottom && s.top < r.bottom)
      out.push(name + " lies over " + (f.id || f.textContent.trim()));
  });
});
var line = document.querySelector('[aria-current="step"]').getBoundingClientRect();
var pane = document.getElementById("program").getBoundingClientRect();
var top = Math.max(pane.top, 0), bottom = Math.min(pane.bottom, innerHeight);
if (line.top < top || line.bottom > bottom) out.push("the marked line is out of view");
var caller = document.querySelector(".line.caller");
var call = caller && caller.getBoundingClientRect();
if (call && Math.max(line.bottom, call.bottom) - Math.min(line.top, call.top) < bottom - top &&
    (call.top < top || call.bottom > bottom)) out.push("the line that called is out of view");
return out;
"""


def screen(driver, main, call):
    """Readable at 320 px and on a dark page, and where the keyboard is."""
    in_call = call.stop_at(lambda record: record.get("function") == "set_to_20")
    low = {"light": [], "dark": []}
    for width, height, scale, mobile, scheme in ((320, 640, 2, True, "light"),
                                                 (1280, 800, 1, False, "light"),
                                                 (320, 640, 2, True, "dark")):
        viewport(driver, width, height, scale, mobile, scheme)
        fit = []
        for run, k in ((main, 6), (call, in_call)):
            # Stepped to, and opened at by its address, as each scrolls the source.
            for how in ("stepped to", "opened at")[:1 if scheme == "dark" else 2]:
                if how == "stepped to":
                    load(driver, run.url)
                    press(driver, Keys.ARROW_RIGHT, k - 1)
                else:
                    load(driver, run.url + "#stop-%d" % k)
                if width == 320 and how == "stepped to":
                    low[scheme] += ["%s %.1f" % (name, ratio) for name, ratio in
                                    driver.execute_script(CONTRAST, READ) if ratio < 4.5]
                fit += ["%s stop %d of %s: %s" % (how, k, os.path.basename(
                    os.path.dirname(run.directory)), what)
                    for what in driver.execute_script(FITS)]
        check("screen", "at %d px on a %s page nothing sticks out and the marked line is in "
              "view" % (width, scheme), not fit, ", ".join(fit))
    for scheme, found in sorted(low.items()):
        check("screen", "on a %s page every text is readable against what is behind it"
              % scheme, not found, ", ".join(sorted(set(found))))
    viewport(driver, 1280, 800)
    load(driver, main.url)
    press(driver, Keys.TAB)
    focus = driver.execute_script("""
        var e = document.activeElement, s = getComputedStyle(e);
        return [e.id, s.outlineStyle, parseFloat(s.outlineWidth)];""")
    check("screen", "the first Tab reaches First, and its focus is drawn",
          focus[0] == "first" and focus[1] != "none" and focus[2] >= 2, repr(focus))
    press(driver, Keys.ENTER)
    press(driver, Keys.TAB)
    press(driver, Keys.TAB)
    press(driver, Keys.ENTER)
    seen = driver.execute_script(SHOWN)
    check("screen", "Enter on Forward, reached by Tab, moves to stop 2", seen["shown"] == [2],
          repr(seen["shown"]))
    # On a stop's link to its picture, the arrow steps and the focus stays on
    # the link, the next stop's.
    reached = tab_to(driver, "alone")
    press(driver, Keys.ARROW_RIGHT)
    seen = driver.execute_script(SHOWN)
    kept = driver.execute_script(FOCUSED_IN_CURRENT, "alone")
    check("screen", "an arrow on a picture's link steps and leaves the focus on the link",
          reached and seen["shown"] == [3] and kept, repr((reached, seen["shown"], kept)))
    # At 1280 px a bytes picture fits its column; at 320 px it scrolls
    # sideways, by the arrows once the Tab key has reached it.
    load(driver, main.url + "#stop-6")
    driver.find_element(By.ID, "bytes").click()
    wide = driver.execute_script(SIDEWAYS)
    check("screen", "at 1280 px the bytes picture fits its column", wide == 0, repr(wide))
    viewport(driver, 320, 640, 2, True)
    load(driver, main.url + "#stop-6")
    reached = tab_to(driver, "scroll")
    press(driver, Keys.ARROW_RIGHT, 3)
    seen = driver.execute_script(SHOWN)
    # The browser animates a scroll by the keys: it is given a moment to start.
    scrolled = eventually(driver, "return document.activeElement.scrollLeft;", lambda left: left > 0)
    check("screen", "at 320 px the arrows scroll a picture reached by Tab sideways, not step",
          reached and seen["shown"] == [6] and scrolled > 0,
          repr((reached, seen["shown"], scrolled)))
    viewport(driver, 1280, 800)


# Whether the focus is on the element of class arguments[0] in the stop shown.
FOCUSED_IN_CURRENT = """
var e = document.activeElement, stop = document.querySelector("#stops > li.current");
return !!stop && stop.contains(e) && e.classList.contains(arguments[0]);
"""

# How far the current stop's picture is wider than its box, in pixels.
SIDEWAYS = """
var box = document.querySelector("#stops > li.current .scroll");
return box.scrollWidth - box.clientWidth;
"""


def eventually(driver, script, ok, seconds=5):
    """What script returns once ok holds of it, or when seconds have passed."""
    try:
        WebDriverWait(driver, seconds, poll_frequency=0.05).until(
            lambda driver: ok(driver.execute_script(script)))
    except TimeoutException:
        pass
    return driver.execute_script(script)


def tab_to(driver, name, most=20):
    """Presses Tab until the focus is on an element of class name in the
    stop shown; says whether it got there."""
    for _ in range(most):
        press(driver, Keys.TAB)
        if driver.execute_script(FOCUSED_IN_CURRENT, name):
            return True
    return False


def screenshots(driver, run, directory):
    """Stop 6 at desktop width, and the whole page at 320 px."""
    wait = ("var done = arguments[arguments.length - 1], img = document.querySelector("
            "'li.current img'); if (img.complete) done(); else img.onload = done;")
    viewport(driver, 1280, 800)
    load(driver, run.url + "#stop-6")
    driver.execute_async_script(wait)
    driver.save_screenshot(os.path.join(directory, "page.png"))
    viewport(driver, 320, 640, 2, True)
    load(driver, run.url + "#stop-6")
    driver.execute_async_script(wait)
    height = driver.execute_script("return document.documentElement.scrollHeight")
    viewport(driver, 320, height, 2, True)
    driver.execute_async_script(wait)
    driver.save_screenshot(os.path.join(directory, "page-phone.png"))


def main(arguments):
    shots = None
    if arguments[:1] == ["--screenshots"]:
        shots, arguments = arguments[1], arguments[2:]
    main_run, call_run = Run(*arguments[0:2]), Run(*arguments[2:4])
    why = unreachable()
    if why:
        print("the browser cannot start: %s" % why)
        return 2
    try:
        driver, profile = start()
    except Exception as error:  # the browser's own reason, in a line
        if os.geteuid() != 0 and sandbox_refused():
            print("Chromium's sandbox cannot run for this user: it needs user namespaces, which "
                  "this system does not give it, or its setuid helper, Debian's package "
                  "chromium-sandbox")
            return 3
        print("the browser did not start: %s" % str(error).strip().split("\n")[0])
        return 2
    try:
        viewport(driver, 1280, 800)
        driver.set_script_timeout(10)
        main_page(driver, main_run)
        call_page(driver, call_run)
        plain_page(driver, main_run)
        screen(driver, main_run, call_run)
        if shots:
            screenshots(driver, main_run, shots)
        errors = [entry["message"] for entry in driver.get_log("browser")
                  if entry["level"] == "SEVERE"]
        check("screen", "the browser logged no error", not errors, "; ".join(errors))
    finally:
        driver.quit()
        forget(profile)
    return 1 if failed else 0


def forget(profile):
    """Removes the browser's profile, which its last processes may still be
    writing to for a moment after it has quit."""
    for _ in range(50):
        shutil.rmtree(profile, ignore_errors=True)
        if not os.path.exists(profile):
            return
        time.sleep(0.1)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
