#!/usr/bin/python3
"""The shipped program, started as a desktop starts it, can reach every page at every
width: Home, Profiles and Settings are found by name in the navigation at 900, 1200
and 1600 pixels, in the layout that width calls for, and pressing each shows its page.

Under X11 (scripts/isolated-session) the window is sized through the X server and the
destinations are clicked with the pointer; under Wayland (scripts/wayland-session)
the compositor's output sets the size and, with no X pointer, the destinations are
pressed through their accessible action. Any QML warning on the program's standard
error fails the test.
"""

import os
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support", "atspi"))
import atspi_probe  # noqa: E402
from program import ProgramTestCase, main_within  # noqa: E402

WHOLE_TEST_SECONDS = 240
WAYLAND = bool(os.environ.get("WAYLAND_DISPLAY"))

# Each destination and an object that only its page shows.
PAGES = [
    ("Profiles", ("push button", "Shop")),
    ("Settings", ("combo box", "Language")),
    ("Home", ("push button", "Start")),
]

# Width and the navigation it calls for: the bottom bar below 1000, the rail of
# symbols below 1500, the rail with labels (and the theme switch) beyond.
WIDTHS = [(900, "bar"), (1200, "rail"), (1600, "extended rail")]
HEIGHT = 800

# Lines Qt's QML engine writes for a binding or a type that failed.
QML_WARNING = re.compile(r"(qrc:|\.qml:\d+|TypeError|ReferenceError|Unable to assign|QML \w+:)")


def resize(program, width):
    if WAYLAND:
        # One tiled window without borders fills the output.
        subprocess.run(["swaymsg", "output", "HEADLESS-1", "resolution", f"{width}x{HEIGHT}"],
                       check=True, stdout=subprocess.DEVNULL)
    else:
        window = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--pid", str(program.process.pid)],
                                check=True, capture_output=True, text=True).stdout.split()[-1]
        subprocess.run(["xdotool", "windowmove", window, "0", "0"], check=True)
        subprocess.run(["xdotool", "windowsize", window, str(width), str(HEIGHT)], check=True)
    return atspi_probe.wait_for(lambda: atspi_probe.extents(program.frame())[2] == width, timeout=10)


def layout_of(frame_box, tab_box):
    """Where a destination sits: in the bar along the bottom, or in the rail on the
    left, with (extended) or without its label beside the symbol."""
    fx, fy, fw, fh = frame_box
    x, y, w, h = tab_box
    if y - fy > fh * 0.75:
        return "bar"
    return "extended rail" if w > 120 else "rail"


def press(obj):
    if WAYLAND:
        return atspi_probe.press(obj)
    x, y, w, h = atspi_probe.extents(obj)
    subprocess.run(["xdotool", "mousemove", str(x + w // 2), str(y + h // 2), "click", "1"], check=True)
    return True


class NavigationTest(ProgramTestCase):
    def test_every_page_at_every_width(self):
        program = self.program
        for width, layout in WIDTHS:
            with self.subTest(width=width):
                self.assertTrue(resize(program, width), f"the window did not take the width {width}")
                for name, (role, probe) in PAGES:
                    # The layout settles in an animation after a resize: wait for the
                    # destination in the place the width calls for.
                    def placed():
                        frame = atspi_probe.extents(program.frame())
                        for tab in atspi_probe.find_all(program.app, name, "page tab"):
                            # A page is a page tab of the same name too; a destination is small.
                            box = atspi_probe.extents(tab)
                            if box[3] <= 100 and layout_of(frame, box) == layout:
                                # Still sliding or growing? A click must land where it stays.
                                time.sleep(0.2)
                                return tab if atspi_probe.extents(tab) == box else None
                        return None
                    tab = atspi_probe.wait_for(placed, timeout=10)
                    self.assertIsNotNone(tab, f"no destination {name!r} in the {layout} at {width} px in:\n"
                                              f"{program.tree_text()}")
                    self.assertTrue(press(tab), f"{name!r} could not be pressed")
                    self.assertTrue(program.wait_for(role, probe),
                                    f"pressing {name!r} at {width} px shows no {role} {probe!r} in:\n"
                                    f"{program.tree_text()}")
        # Every page has been loaded at every width by now.
        warnings = [line for line in program.stderr().splitlines() if QML_WARNING.search(line)]
        self.assertEqual(warnings, [], "the program wrote QML warnings")


if __name__ == "__main__":
    main_within(WHOLE_TEST_SECONDS)
