#!/usr/bin/python3
"""The tray as a desktop panel uses it, through the status-notifier protocol on the
session bus (a stand-in panel, tests/support/tray_host.py): the program registers its
icon, the panel draws the menu the program exports, a press on the icon brings a
hidden window back, and Exit in the menu ends the program. Without a panel (stock
GNOME) Close leaves the window on the task bar and Settings offers Exit. Start at
login writes an autostart entry that starts the program hidden in the tray. CTest runs it
under X11 and under Wayland, where a menu the program pops up itself would be refused.
"""

import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support", "atspi"))
import atspi_probe  # noqa: E402
from program import Program, main_within, program_path  # noqa: E402

WHOLE_TEST_SECONDS = 120
TRAY_HOST = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support", "tray_host.py")


class Panel:
    def __init__(self):
        self.process = subprocess.Popen(["/usr/bin/python3", TRAY_HOST], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, text=True)
        assert self.read() == "ready"

    def read(self):
        return self.process.stdout.readline().strip()

    def ask(self, command):
        self.process.stdin.write(command + "\n")
        self.process.stdin.flush()
        return self.read()

    def stop(self):
        self.process.stdin.close()
        self.process.wait(timeout=10)


class TrayTest(unittest.TestCase):
    def test_menu_and_icon_through_the_panel(self):
        panel = Panel()
        program = Program(program_path("ARDO_PROGRAM"))
        try:
            self.assertTrue(panel.read().startswith("registered "))
            self.assertEqual(panel.ask("tooltip"), "tooltip Ardo-VPN: Stopped")
            # Closing only hides the window; a press on the icon brings it back.
            self.assertTrue(program.wait_for("push button", "Close"))
            self.assertTrue(atspi_probe.press(program.find("push button", "Close")))
            self.assertTrue(program.wait_for("push button", "Start", present=False), program.tree_text())
            # Not just hidden: the window is gone with its QML engine, and made again on Show.
            self.assertTrue(atspi_probe.wait_for(lambda: program.app.childCount == 0), program.tree_text())
            self.assertEqual(panel.ask("activate"), "activated")
            if not os.environ.get("WAYLAND_DISPLAY"):
                # Under X11 the press pops the tray menu up at the pointer, with the
                # keyboard's focus (Qt leaves popups out of the accessible tree):
                # Show is its first entry.
                def menu_shown():
                    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(program.process.pid)],
                                           capture_output=True, text=True)
                    return found.stdout.strip() != ""  # the window is hidden: only the menu
                self.assertTrue(atspi_probe.wait_for(menu_shown), "no tray menu popped up")
                subprocess.run(["xdotool", "key", "Down", "Return"], check=True)
            self.assertTrue(program.wait_for("push button", "Start"), program.tree_text())
            # Exit in the menu the panel draws ends the program.
            self.assertEqual(panel.ask("click Exit"), "clicked")
            self.assertEqual(program.process.wait(timeout=30), 0, program.stderr()[-4000:])
        finally:
            program.stop()
            panel.stop()

    def test_without_a_tray_the_window_offers_exit(self):
        # No panel on this session bus and no XEmbed tray: stock GNOME.
        program = Program(program_path("ARDO_PROGRAM"))
        try:
            self.assertTrue(program.wait_for("push button", "Close"))
            # Settings ends with Exit, which a desktop with a tray does not need.
            self.assertTrue(atspi_probe.press(program.find("page tab", "Settings")))
            self.assertTrue(program.wait_for("list item", "Exit"), program.tree_text())
            # Close sends the window to the task bar; it is not hidden out of reach.
            self.assertTrue(atspi_probe.press(program.find("push button", "Close")))
            self.assertFalse(program.wait_for("list item", "Exit", present=False, timeout=3),
                             "the window was hidden although there is no tray to bring it back")
            self.assertIsNone(program.process.poll())
            # Exit ends the program as the tray's Exit does.
            self.assertTrue(atspi_probe.press(program.find("list item", "Exit")))
            self.assertEqual(program.process.wait(timeout=30), 0, program.stderr()[-4000:])
        finally:
            program.stop()

    def test_with_a_tray_exit_stays_in_the_tray(self):
        panel = Panel()
        program = Program(program_path("ARDO_PROGRAM"))
        try:
            self.assertTrue(panel.read().startswith("registered "))
            self.assertTrue(atspi_probe.press(program.find("page tab", "Settings")))
            self.assertTrue(program.wait_for("list item", "Language"))
            self.assertIsNone(program.find("list item", "Exit"))
        finally:
            program.stop()
            panel.stop()

    def test_start_at_login(self):
        panel = Panel()
        program = Program(program_path("ARDO_PROGRAM"))
        entry = os.path.join(program.env["XDG_CONFIG_HOME"], "autostart", "ardo-vpn.desktop")
        try:
            self.assertTrue(panel.read().startswith("registered "))
            # The switch in Settings writes the autostart entry and takes it away.
            self.assertTrue(atspi_probe.press(program.find("page tab", "Settings")))
            self.assertTrue(program.wait_for("check box", "Start at login"), program.tree_text())
            self.assertTrue(atspi_probe.press(program.find("check box", "Start at login")))
            self.assertTrue(atspi_probe.wait_for(lambda: os.path.exists(entry)), "no autostart entry")
            with open(entry, encoding="utf-8") as f:
                exec_line = next(line for line in f if line.startswith("Exec="))
            self.assertTrue(exec_line.rstrip().endswith(" --hidden"), exec_line)
            self.assertTrue(atspi_probe.press(program.find("check box", "Start at login")))
            self.assertTrue(atspi_probe.wait_for(lambda: not os.path.exists(entry)), "the entry stayed")
        finally:
            program.stop()
            panel.stop()

    def test_hidden_start_waits_in_the_tray(self):
        panel = Panel()
        program = Program(program_path("ARDO_PROGRAM"), args=["--hidden"], window=False)
        try:
            self.assertTrue(panel.read().startswith("registered "))
            # The window is never shown: it is not even made until it is wanted, so the
            # program may not be on the accessibility bus yet.
            program.app = atspi_probe.find_application(program.process.pid, timeout=3)
            if program.app is not None:
                self.assertFalse(program.wait_for("push button", "Start", timeout=3), program.tree_text())
            # A second launch brings it forward.
            second = subprocess.run([program_path("ARDO_PROGRAM")], env=program.env, timeout=30)
            self.assertEqual(second.returncode, 0)
            program.attach()
            self.assertTrue(program.wait_for("push button", "Start"), program.tree_text())
        finally:
            program.stop()
            panel.stop()


if __name__ == "__main__":
    main_within(WHOLE_TEST_SECONDS)
