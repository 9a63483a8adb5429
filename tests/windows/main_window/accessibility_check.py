#!/usr/bin/env python3
"""Starts the browser from a program folder and checks, through the accessibility tree, that
every control a person can reach has a name a screen reader can speak.

Run inside a private D-Bus session (dbus-run-session) on a display. Argument: the program's
executable; it runs from a copy in a temporary program folder with a start page of its own.
Exit status 0 when every check passed."""
import os
import shutil
import subprocess
import sys
import tempfile
import time

import pyatspi

# The main window's title over its start page (titled "Start"): the page's title, then the program's.
MAIN_WINDOW_TITLE = "Start - Orvalis"

EXPECTED_BUTTONS = [
    "Back (Back)", "Forward (Forward)", "Refresh (Refresh)", "Home (Home)", "Stop (Stop)",
    "My Page (My)", "Favorites (Favorite)", "Options (Options)", "Alarm (Alarm)",
    "Download manager (Download)", "Save Page (Save)", "About (About)", "Open (open)",
    "Start", "Stop",
]
DEADLINE_SECONDS = 60


def walk(node, depth=0, out=None):
    if out is None:
        out = []
    if node is None or depth > 40:
        return out
    out.append(node)
    for i in range(node.childCount):
        try:
            walk(node.getChildAtIndex(i), depth + 1, out)
        except Exception:
            pass
    return out


def find_app(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        try:
            if app is not None and app.get_process_id() == pid:
                return app
        except Exception:
            continue
    return None


def role(node):
    try:
        return node.getRoleName()
    except Exception:
        return ""


def main():
    folder = tempfile.mkdtemp(prefix="orvalis-a11y-")
    shutil.copy2(sys.argv[1], os.path.join(folder, "Orvalis"))
    with open(os.path.join(folder, "start.html"), "w") as page:
        page.write("<html><head><title>Start</title></head><body>start</body></html>")
    try:
        return check(folder)
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def check(folder):
    env = dict(os.environ)
    env["NO_AT_BRIDGE"] = "0"
    proc = subprocess.Popen([os.path.join(folder, "Orvalis")], cwd=folder, env=env)
    failures = []
    try:
        deadline = time.monotonic() + DEADLINE_SECONDS
        nodes = []
        # The program joins the accessibility bus some time after it starts; and the status
        # panel says "Ready" once the start page has loaded.
        while time.monotonic() < deadline:
            app = find_app(proc.pid)
            if app is not None:
                nodes = walk(app)
                names = [n.name for n in nodes]
                if "Ready" in names and all(b in names for b in EXPECTED_BUTTONS):
                    break
            if proc.poll() is not None:
                failures.append("the program ended early")
                break
            time.sleep(0.2)
        by_name = {}
        for n in nodes:
            by_name.setdefault(n.name, []).append(n)
        for name in EXPECTED_BUTTONS:
            if not any(role(n) == "push button" for n in by_name.get(name, [])):
                failures.append("no button named %r" % name)
        if not any(role(n) in ("text", "entry", "combo box") for n in by_name.get("Address:", [])):
            failures.append("no address box named 'Address:'")
        if "Ready" not in by_name:
            failures.append("status panel 1 is not named by its text 'Ready'")
        if "Activity picture" not in by_name:
            failures.append("no activity picture")
        clock = [n for n in nodes if role(n) == "label" and n.name.count(":") == 2]
        if not clock:
            failures.append("the clock panel is not named by its time")
        # The start page's title, then the program's name.
        windows = [n for n in nodes if role(n) == "frame" and n.name == MAIN_WINDOW_TITLE]
        if not windows:
            failures.append("no window titled %r" % MAIN_WINDOW_TITLE)
    finally:
        proc.terminate()
        try:
            proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            proc.kill()
    for f in failures:
        print("FAIL:", f)
    if not failures:
        print("accessibility tree: all names present")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
