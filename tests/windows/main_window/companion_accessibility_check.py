#!/usr/bin/env python3
"""Opens every companion window of the toolbar as a screen reader or an automation tool does:
the toolbar button's "activate" action over the accessibility bus. The call must come back at
once, and the window it opened must be readable over the same bus while it is up (its
controls, by name), as must the main window behind it; the window's own button then closes it
over the bus too. A window a companion opens (Options' "Teach my voice") goes through the same
steps while its companion is up.

Run inside a private D-Bus session (dbus-run-session) on a display. Argument: the program's
executable; it runs from a copy in a temporary program folder with a start page of its own.
Exit status 0 when every check passed."""
import subprocess
import sys
import time

import pyatspi

from a11y_tree import MAIN_WINDOW_TITLE, find_app, program_folder, role, start_program, stop_program, walk
from a11y_tree import report as report_failures

DEADLINE_SECONDS = 60
# How long an activate may take before the bus counts as stopped.
ACTIVATE_SECONDS = 5.0

# The version the program says it is (`Orvalis --version` prints "Orvalis 0.1"); About says it too.
VERSION = subprocess.run([sys.argv[1], "--version"], capture_output=True, text=True,
                         check=True).stdout.split()[-1]

# Toolbar button, title of the window it opens, names that window shows, and its closing button.
COMPANIONS = [
    ("Favorites (Favorite)", "Favorites", ["Save page as:", "Saved pages:", "Save", "Delete"], "Cancel"),
    ("Options (Options)", "Options", ["Enter URL:", "Show watch", "Show date", "Delete all", "OK"], "Cancel"),
    ("Alarm (Alarm)", "Alarm", ["Enable", "Disable", "Cancel"], "Cancel"),
    ("Download manager (Download)", "Download manager", ["Enter URL:", "Save in", "Download (OK)"],
     "Cancel (Cancel)"),
    ("About (About)", "About Orvalis", ["Version " + VERSION, "OK"], "OK"),
]
# Windows a companion opens over itself: its title, the button there, the names and the closer.
# The lesson finds no microphone here: it still reads as a lesson, and Cancel closes it.
NESTED = {
    "Options": ("Teach my voice", "Teach my voice",
                ['Say "back"', "Word 1 of 19, the first time", "Lesson progress", "Say again", "Skip word", "Save"],
                "Cancel"),
}


def showing(node):
    try:
        return node.getState().contains(pyatspi.STATE_SHOWING)
    except Exception:
        return False


def shown_window(app, title):
    """The top-level window of `app` titled `title` that is on the screen, or None."""
    for i in range(app.childCount):
        try:
            top = app.getChildAtIndex(i)
        except Exception:
            continue
        if top is not None and top.name == title and showing(top):
            return top
    return None


def wait_for(condition, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.1)
    return None


def press(node):
    """The node's first action ("click"/"activate"), as an assistive tool invokes it; returns how
    long the call took."""
    started = time.monotonic()
    try:
        node.queryAction().doAction(0)
    except Exception as error:  # the bus gave up waiting for the answer
        print("activate failed:", error)
        return float("inf")
    return time.monotonic() - started


def main():
    with program_folder(sys.argv[1], "orvalis-a11y-companions-") as folder:
        return check(folder)


def check(folder):
    # The download manager proposes a file in the download folder: keep it in the test's folder.
    proc = start_program(folder, HOME=folder)
    failures = []
    try:
        app = wait_for(lambda: find_app(proc.pid), DEADLINE_SECONDS)
        if app is None:
            failures.append("the program never joined the accessibility bus")
            return report(failures)
        buttons = {}

        def toolbar_ready():
            for n in walk(app):
                if role(n) == "push button":
                    buttons.setdefault(n.name, n)
            names = [n.name for n in walk(app)]
            return "Ready" in names and all(c[0] in buttons for c in COMPANIONS)

        if not wait_for(toolbar_ready, DEADLINE_SECONDS):
            failures.append("the main window's toolbar never came up")
            return report(failures)
        for button, title, names, closer in COMPANIONS:
            if not open_read_close(app, buttons[button], button, title, names, closer, failures):
                break
    finally:
        stop_program(proc)
    return report(failures)


def open_read_close(app, opener, button, title, names, closer, failures):
    """Opens `title` by its `opener` over the bus, reads `names` in it (and the main window
    behind it), opens and reads the window it holds (NESTED), and closes it by `closer`. False
    when the checks cannot go on."""
    took = press(opener)
    if took > ACTIVATE_SECONDS:
        failures.append("%s: activate took %.1f s (the bus waited on the window)" % (button, took))
        return False
    window = wait_for(lambda: shown_window(app, title), 20)
    if window is None:
        failures.append("%s: no window titled %r came up" % (button, title))
        return True
    # Read the window's controls while it is up.
    present = {}

    def all_named():
        for n in walk(window):
            present.setdefault(n.name, n)
        return all(name in present for name in names + [closer])

    if not wait_for(all_named, 10):
        missing = [n for n in names + [closer] if n not in present]
        failures.append("%s: the window's controls %r were not readable" % (title, missing))
    # The main window stays readable behind it.
    main = [n for n in walk(app) if role(n) == "frame" and n.name == MAIN_WINDOW_TITLE]
    if not main:
        failures.append("%s: the main window could not be read while it was up" % title)
    if title in NESTED:
        inner_button, inner_title, inner_names, inner_closer = NESTED[title]
        inner = present.get(inner_button)
        if inner is None:
            failures.append("%s: no %r button" % (title, inner_button))
        elif not open_read_close(app, inner, inner_button, inner_title, inner_names, inner_closer, failures):
            return False
    closing = present.get(closer)
    if closing is None:
        failures.append("%s: no %r button to close it" % (title, closer))
        return False
    took = press(closing)
    if took > ACTIVATE_SECONDS:
        failures.append("%s: its %r took %.1f s" % (title, closer, took))
    if not wait_for(lambda: shown_window(app, title) is None, 20):
        failures.append("%s: did not close by its %r" % (title, closer))
        return False
    print("%s: opened over the bus, %d controls read, closed" % (title, len(names) + 1))
    return True


def report(failures):
    return report_failures(failures, "companion windows: opened and read over the accessibility bus")


if __name__ == "__main__":
    sys.exit(main())
