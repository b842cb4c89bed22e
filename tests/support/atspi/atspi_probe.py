#!/usr/bin/python3
"""Reads and drives a running program through AT-SPI, as a screen reader would.

The program must run on the same session bus with its accessibility bridge on (for Qt:
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1); the session bus starts the AT-SPI bus launcher
by itself. Needs python3-pyatspi and at-spi2-core.

    atspi_probe.py list PID            the accessible tree: one "role: name" a line
    atspi_probe.py press PID NAME      does the default action of the object NAME
    atspi_probe.py wait PID NAME       exits 0 once an object NAME is on screen

As a module: find_application, tree, find, wait_for, press.
"""

import argparse
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402
import pyatspi  # noqa: E402

# A call to a program that hangs must not hang the probe.
Atspi.set_timeout(5000, 15000)

# Deeper trees than this are a loop in the program's tree, not a real window.
MAX_DEPTH = 60


def find_application(pid, timeout=20.0):
    """The accessible application of process `pid` once it shows a window, or None."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            try:
                app = desktop.getChildAtIndex(i)
                if app is not None and app.get_process_id() == pid and app.childCount > 0:
                    # Read live: a cached interface list or state of a control that was
                    # hidden when first seen (the bar of a wide window) goes stale.
                    app.set_cache_mask(Atspi.Cache.NONE)
                    return app
            except GLib.Error:
                continue  # an application that went away meanwhile
        time.sleep(0.1)
    return None


def _children(obj):
    try:
        count = obj.childCount
    except GLib.Error:
        return []
    out = []
    for i in range(count):
        try:
            child = obj.getChildAtIndex(i)
        except GLib.Error:
            continue
        if child is not None:
            out.append(child)
    return out


def _showing(obj):
    try:
        return obj.getState().contains(pyatspi.STATE_SHOWING)
    except GLib.Error:
        return False


def walk(obj, depth=0):
    """(depth, object) for the object and everything under it."""
    yield depth, obj
    if depth >= MAX_DEPTH:
        return
    for child in _children(obj):
        yield from walk(child, depth + 1)


def tree(app, showing_only=True):
    """(depth, role, name) of every object, by default only of those on screen."""
    rows = []
    for depth, obj in walk(app):
        if depth > 0 and showing_only and not _showing(obj):
            continue
        try:
            rows.append((depth, obj.getRoleName(), obj.name or ""))
        except GLib.Error:
            continue
    return rows


def find(app, name, role=None, showing_only=True):
    """The first object named `name` (and of role `role`, e.g. "push button"), or None."""
    found = find_all(app, name, role, showing_only)
    return found[0] if found else None


def find_all(app, name, role=None, showing_only=True):
    """Every object named `name` (and of role `role`), in tree order."""
    out = []
    for depth, obj in walk(app):
        if depth == 0:
            continue
        try:
            if obj.name != name or (role is not None and obj.getRoleName() != role):
                continue
        except GLib.Error:
            continue
        if showing_only and not _showing(obj):
            continue
        out.append(obj)
    return out


def extents(obj):
    """(x, y, width, height) on the screen; all 0 while it has no area (Qt offers no
    position for an object of empty size, as during the layout's animation)."""
    try:
        box = obj.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    except (NotImplementedError, GLib.Error):
        return 0, 0, 0, 0
    return box.x, box.y, box.width, box.height


def wait_for(condition, timeout=10.0):
    """Polls `condition` until it answers something true; that answer, or None."""
    deadline = time.monotonic() + timeout
    while True:
        answer = condition()
        if answer or time.monotonic() >= deadline:
            return answer or None
        time.sleep(0.05)


# Action names, in order of preference, that stand for a plain press or toggle.
_DEFAULT_ACTIONS = ("press", "click", "activate", "toggle", "jump")


def press(obj):
    """Does the object's default action; False when it has none or it failed."""
    try:
        action = obj.queryAction()
    except NotImplementedError:
        return False
    names = [action.getName(i).lower() for i in range(action.nActions)]
    if not names:
        return False
    index = 0
    for wanted in _DEFAULT_ACTIONS:
        if wanted in names:
            index = names.index(wanted)
            break
    return bool(action.doAction(index))


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    sub = parser.add_subparsers(dest="command", required=True)
    list_cmd = sub.add_parser("list", help="print the accessible tree")
    list_cmd.add_argument("pid", type=int)
    list_cmd.add_argument("--all", action="store_true", help="also objects not on screen")
    press_cmd = sub.add_parser("press", help="do the default action of an object")
    press_cmd.add_argument("pid", type=int)
    press_cmd.add_argument("name")
    press_cmd.add_argument("--role", help='e.g. "push button"')
    press_cmd.add_argument("--timeout", type=float, default=0, help="wait this long for it to appear")
    wait_cmd = sub.add_parser("wait", help="wait until an object is on screen")
    wait_cmd.add_argument("pid", type=int)
    wait_cmd.add_argument("name")
    wait_cmd.add_argument("--role", help='e.g. "push button"')
    wait_cmd.add_argument("--timeout", type=float, default=10)
    args = parser.parse_args(argv)

    app = find_application(args.pid)
    if app is None:
        print(f"atspi_probe: no accessible application with process {args.pid}", file=sys.stderr)
        return 1
    if args.command == "list":
        for depth, role, name in tree(app, showing_only=not args.all):
            print(f"{'  ' * depth}{role}: {name}")
        return 0
    obj = wait_for(lambda: find(app, args.name, args.role), timeout=args.timeout)
    if obj is None:
        print(f"atspi_probe: nothing named {args.name!r} on screen", file=sys.stderr)
        return 1
    if args.command == "wait":
        return 0
    if not press(obj):
        print(f"atspi_probe: {args.name!r} could not be pressed", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
