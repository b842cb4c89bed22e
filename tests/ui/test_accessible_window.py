#!/usr/bin/python3
"""The real program's window, read and driven through AT-SPI as a screen reader would:
the controls of the window as it opens are reachable by their names and roles, and
pressing one through its accessible action does what a click does.

CTest runs it in a session of its own (scripts/isolated-session: session bus, which
starts the AT-SPI bus launcher on demand, Secret Service, virtual display). The
programs get throw-away folders and outside services on a closed loopback port. Every
wait has a limit, the whole test has one, and each program's process group is ended
on the way out.
"""

import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support", "atspi"))
import atspi_probe  # noqa: E402
from program import Program, ProgramTestCase, main_within, program_path  # noqa: E402

WHOLE_TEST_SECONDS = 150

# What the window shows as it opens, in English: (role, accessible name). Extend it as
# the window grows; roles are AT-SPI's role names ("push button", "page tab", ...).
EXPECTED = [
    ("frame", "Ardo-VPN"),
    ("label", "Ardo-VPN"),
    ("push button", "Start"),
    ("page tab", "Home"),
    ("page tab", "Settings"),
    ("radio button", "Rules"),
    ("push button", "Close"),
]

# Controls of the opening window to press, one after the other, and what must follow:
# ("gone",) the control leaves the screen; ("shows", role, name) that object appears.
# Qt 6.4 delivers an accessible press to a Controls button only as the attached
# Accessible.pressAction signal, so a pressable control forwards it to its click.
PRESSES = [
    ("page tab", "Settings", ("shows", "list item", "Core Settings")),
    ("page tab", "Profiles", ("shows", "push button", "Shop")),
    ("push button", "Add", ("shows", "text", "URL")),
    ("push button", "Back", ("shows", "push button", "Shop")),
    # The drop-downs open on a press and their entries are chosen by name.
    ("page tab", "Settings", ("shows", "combo box", "Theme")),
    # The Logs page, a sub-page of Settings: its controls by name, and back.
    ("list item", "Logs", ("shows", "text", "Search")),
    ("radio button", "Program", ("shows", "combo box", "Level")),
    ("push button", "Back", ("shows", "combo box", "Theme")),
    ("combo box", "Theme", ("shows", "list item", "dark")),
    ("list item", "dark", ("gone",)),
    ("combo box", "Language", ("shows", "list item", "中文(简体)")),
    ("list item", "中文(简体)", ("shows", "page tab", "设置")),
]

# Controls that lie below the fold of a scrolled page: a screen reader reaches them in
# the page's tree though they are not on screen.
BELOW_THE_FOLD = {("list item", "Logs")}


class ProgramWindowTest(ProgramTestCase):
    def test_controls_are_reachable_by_name(self):
        for role, name in EXPECTED:
            with self.subTest(role=role, name=name):
                self.assertTrue(
                    self.program.wait_for(role, name), f"no {role} named {name!r} in:\n{self.program.tree_text()}"
                )

    def test_pressing_a_control_works(self):
        for role, name, effect in PRESSES:
            with self.subTest(role=role, name=name):
                showing = (role, name) not in BELOW_THE_FOLD
                control = atspi_probe.wait_for(
                    lambda: atspi_probe.find(self.program.app, name, role, showing_only=showing)
                )
                self.assertTrue(control, f"no {role} named {name!r}")
                self.assertTrue(atspi_probe.press(control))
                if effect[0] == "gone":
                    self.assertTrue(self.program.wait_for(role, name, present=False), f"{name!r} stayed")
                else:
                    _, role2, name2 = effect
                    self.assertTrue(self.program.wait_for(role2, name2), f"no {role2} {name2!r} after pressing in:\n{self.program.tree_text()}")


class PressThroughAtspiTest(unittest.TestCase):
    """A Qt Quick button pressed through its accessible action runs its click handler."""

    def test_press_runs_the_click_handler(self):
        target = Program(program_path("ARDO_ATSPI_TARGET"))
        try:
            self.assertTrue(target.wait_for("push button", "Press me"), target.tree_text())
            self.assertTrue(atspi_probe.press(atspi_probe.find(target.app, "Press me", "push button")))
            self.assertTrue(target.wait_for("push button", "Pressed"), target.tree_text())
            self.assertIsNone(atspi_probe.find(target.app, "nothing has this name"))
        finally:
            target.stop()


if __name__ == "__main__":
    main_within(WHOLE_TEST_SECONDS)
