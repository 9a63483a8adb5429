#!/usr/bin/env python3
"""Starts the browser from a program folder and checks, through the accessibility tree, that
every control a person can reach has a name a screen reader can speak.

Run inside a private D-Bus session (dbus-run-session) on a display. Argument: the program's
executable; it runs from a copy in a temporary program folder with a start page of its own.
Exit status 0 when every check passed."""
import sys
import time

from a11y_tree import MAIN_WINDOW_TITLE, find_app, program_folder, report, role, start_program, stop_program, walk

EXPECTED_BUTTONS = [
    "Back (Back)", "Forward (Forward)", "Refresh (Refresh)", "Home (Home)", "Stop (Stop)",
    "My Page (My)", "Favorites (Favorite)", "Options (Options)", "Alarm (Alarm)",
    "Download manager (Download)", "Save Page (Save)", "About (About)", "Open (open)",
    "Start", "Stop",
]
DEADLINE_SECONDS = 60


def main():
    with program_folder(sys.argv[1], "orvalis-a11y-") as folder:
        return check(folder)


def check(folder):
    proc = start_program(folder)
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
        stop_program(proc)
    return report(failures, "accessibility tree: all names present")


if __name__ == "__main__":
    sys.exit(main())
