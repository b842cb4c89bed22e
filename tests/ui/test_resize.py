#!/usr/bin/python3
"""The frameless window resizes from its edges under a real window manager: openbox
on the virtual X display, sway under Wayland (with a virtual pointer, as the headless
desktop has no input device). A pointer drag on the right edge changes the width, one
on the bottom-right corner both sides, and the navigation moves between the bottom
bar and the rail as the width crosses 1000 px.
"""

import os
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support", "atspi"))
import atspi_probe  # noqa: E402
from program import Program, main_within, program_path  # noqa: E402
import sway  # noqa: E402

WHOLE_TEST_SECONDS = 150
WAYLAND = bool(os.environ.get("WAYLAND_DISPLAY"))
# The sway output of scripts/wayland-session.
OUTPUT = (1700, 1000)


def navigation_layout(program):
    """"bar" when Home sits along the bottom, "rail" when it sits on the left."""
    frame = atspi_probe.extents(program.frame())
    for tab in atspi_probe.find_all(program.app, "Home", "page tab"):
        x, y, w, h = atspi_probe.extents(tab)
        if 0 < h <= 100:
            return "bar" if y - frame[1] > frame[3] * 0.75 else "rail"
    return None


class X11Desktop:
    """openbox on the session's X display; the pointer is XTest's (xdotool)."""

    def __init__(self):
        self.wm = subprocess.Popen(["openbox", "--sm-disable"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # A window manager announces itself on the root window.
        if not atspi_probe.wait_for(lambda: b"window id" in subprocess.run(
                ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], capture_output=True).stdout, timeout=10):
            raise RuntimeError("openbox did not start")
        self.window = None

    def place(self, program, x, y, width, height):
        self.window = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--pid", str(program.process.pid)],
                                     check=True, capture_output=True, text=True).stdout.split()[-1]
        subprocess.run(["xdotool", "windowmove", self.window, str(x), str(y)], check=True)
        subprocess.run(["xdotool", "windowsize", self.window, str(width), str(height)], check=True)

    def rect(self):
        out = subprocess.run(["xdotool", "getwindowgeometry", "--shell", self.window],
                             check=True, capture_output=True, text=True).stdout
        values = dict(line.split("=", 1) for line in out.split())
        return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])

    def move(self, x, y):
        subprocess.run(["xdotool", "mousemove", str(x), str(y)], check=True)

    def press(self):
        subprocess.run(["xdotool", "mousedown", "1"], check=True)

    def release(self):
        subprocess.run(["xdotool", "mouseup", "1"], check=True)

    def close(self):
        self.wm.terminate()
        self.wm.wait()


class WaylandDesktop:
    """The session's sway; the window floats (a tiled window fills the output) and the
    pointer is a virtual one driven over its standard input."""

    def __init__(self):
        # Rules before the window maps: floating it afterwards races with its first size.
        for rule in ('for_window [title="^Ardo-VPN$"] floating enable',
                     'for_window [title="^Ardo-VPN$"] move absolute position 100 100'):
            subprocess.run(["swaymsg", rule], check=True, stdout=subprocess.DEVNULL)
        self.pointer = subprocess.Popen(
            [os.environ["ARDO_VIRTUAL_POINTER"], "--extent", str(OUTPUT[0]), str(OUTPUT[1])],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        # The seat gains its pointer before the program binds its input.
        self.move(OUTPUT[0] - 1, OUTPUT[1] - 1)
        self.pid = None

    def command(self, line):
        self.pointer.stdin.write(line + "\n")
        self.pointer.stdin.flush()
        answer = self.pointer.stdout.readline().strip()
        if answer != "ok":
            raise RuntimeError(f"virtual pointer: {line!r} -> {answer!r}")

    def place(self, program, x, y, width, height):
        self.pid = program.process.pid
        atspi_probe.wait_for(lambda: self.node() is not None, timeout=10)
        subprocess.run(["swaymsg", f"[pid={self.pid}] resize set {width} {height}"], check=True,
                       stdout=subprocess.DEVNULL)
        atspi_probe.wait_for(lambda: self.rect()[2:] == (width, height), timeout=10)

    def node(self):
        return sway.view_of(self.pid)

    def rect(self):
        r = self.node()["rect"]
        return r["x"], r["y"], r["width"], r["height"]

    def move(self, x, y):
        self.command(f"move {x} {y}")

    def press(self):
        self.command("press")

    def release(self):
        self.command("release")

    def close(self):
        self.pointer.stdin.close()
        self.pointer.wait()


class ResizeTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.desktop = WaylandDesktop() if WAYLAND else X11Desktop()
        cls.program = Program(program_path("ARDO_PROGRAM"))
        cls.desktop.place(cls.program, 100, 100, 900, 700)

    @classmethod
    def tearDownClass(cls):
        cls.program.stop()
        cls.desktop.close()

    def drag(self, start, end, changed):
        """Presses at `start`, moves to `end` in steps, then releases; true when the
        window's rectangle then satisfies `changed`."""
        d = self.desktop
        steps = 15
        for _ in range(3):
            # A press the program takes before it has seen the pointer arrive starts no
            # resize under X11 (no person presses without moving there first): the
            # next attempt finds the pointer already there.
            d.move(*start)
            d.press()
            try:
                # The window manager takes the drag once the program has asked for it,
                # from where the pointer is then (sway) or was at the press (openbox):
                # in steps, a motion that comes before costs one step, not the drag.
                # Each step waits for the window to follow, and the program to draw at
                # that size, before the next (sway takes a size the program commits
                # late for the window's own).
                for i in range(1, steps + 1):
                    before = d.rect()
                    d.move(start[0] + (end[0] - start[0]) * i // steps, start[1] + (end[1] - start[1]) * i // steps)
                    atspi_probe.wait_for(lambda: d.rect() != before and self.settled(), timeout=0.5)
            finally:
                d.release()
            if atspi_probe.wait_for(lambda: self.settled() and changed(d.rect()), timeout=2):
                return
        self.fail(f"a drag from {start} to {end} left the window at {d.rect()} (the program's frame: "
                  f"{atspi_probe.extents(self.program.frame())}); the program said:\n{self.program.stderr()}")

    def settled(self):
        """The program's window has the size the window manager gives it."""
        return atspi_probe.extents(self.program.frame())[2:] == self.desktop.rect()[2:]

    def wait_for_layout(self, layout):
        found = atspi_probe.wait_for(lambda: navigation_layout(self.program) == layout, timeout=10)
        self.assertTrue(found, f"the navigation is {navigation_layout(self.program)!r}, not {layout!r}, "
                               f"at {self.desktop.rect()}")

    def test_edges_resize_and_the_navigation_follows(self):
        d = self.desktop
        x, y, w, h = d.rect()
        self.assertEqual((w, h), (900, 700))
        self.wait_for_layout("bar")

        # The right edge: 3 px inside it, dragged 300 px to the right.
        self.drag((x + w - 3, y + h // 2), (x + w + 297, y + h // 2), lambda r: r[2] >= 1100)
        x2, y2, w2, h2 = d.rect()
        self.assertEqual((x2, h2), (x, h), "the right edge moved more than the right side")
        self.wait_for_layout("rail")

        # The bottom-right corner: narrower again and taller.
        self.drag((x2 + w2 - 3, y2 + h2 - 3), (x2 + w2 - 353, y2 + h2 + 47),
                  lambda r: r[2] <= 950 and r[3] >= 720)
        x3, y3, w3, h3 = d.rect()
        self.assertEqual((x3, y3), (x2, y2), "the corner moved the window")
        self.assertLess(w3, 1000)
        self.assertGreater(h3, h2)
        self.wait_for_layout("bar")


if __name__ == "__main__":
    main_within(WHOLE_TEST_SECONDS)
