"""What the two accessibility checks share: the program started from a program folder of its
own on the accessibility bus, and reading its tree as a screen reader does (pyatspi)."""
import contextlib
import os
import shutil
import subprocess
import tempfile

import pyatspi

# The main window's title over its start page (titled "Start"): the page's title, then the program's.
MAIN_WINDOW_TITLE = "Start - Orvalis"


@contextlib.contextmanager
def program_folder(executable, prefix):
    """A temporary program folder holding a copy of `executable` and a start page of its own."""
    folder = tempfile.mkdtemp(prefix=prefix)
    shutil.copy2(executable, os.path.join(folder, "Orvalis"))
    with open(os.path.join(folder, "start.html"), "w") as page:
        page.write("<html><head><title>Start</title></head><body>start</body></html>")
    try:
        yield folder
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def start_program(folder, **env_changes):
    """The program of `folder`, joining the accessibility bus."""
    env = dict(os.environ)
    env["NO_AT_BRIDGE"] = "0"
    env.update(env_changes)
    return subprocess.Popen([os.path.join(folder, "Orvalis")], cwd=folder, env=env)


def stop_program(proc):
    proc.terminate()
    try:
        proc.wait(timeout=10)
    except subprocess.TimeoutExpired:
        proc.kill()


def walk(node, depth=0, out=None):
    """Every node below `node` (itself included); a node that goes away meanwhile is passed over."""
    if out is None:
        out = []
    if node is None or depth > 40:
        return out
    out.append(node)
    try:
        count = node.childCount
    except Exception:
        return out
    for i in range(count):
        try:
            walk(node.getChildAtIndex(i), depth + 1, out)
        except Exception:
            pass
    return out


def find_app(pid):
    """The application of process `pid` on the accessibility bus, or None."""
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


def report(failures, passed):
    """Prints each failure (or `passed`); the exit status."""
    for f in failures:
        print("FAIL:", f)
    if not failures:
        print(passed)
    return 1 if failures else 0
