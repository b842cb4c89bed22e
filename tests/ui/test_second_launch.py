#!/usr/bin/python3
"""Under Wayland a window may come forward only with the desktop's permission, an
activation token the launcher gives the program it starts. A second launch (from the
menu, or a browser opening a subscription link) hands its token to the running
program, whose window then takes the focus from another window where the compositor
lets it, or asks for attention where the compositor only marks it (sway's default).
"""

import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support", "atspi"))
import atspi_probe  # noqa: E402
from program import Program, main_within, program_path  # noqa: E402
from sway import swaymsg, view_of  # noqa: E402

WHOLE_TEST_SECONDS = 120


def focused(pid):
    view = view_of(pid)
    return bool(view and view["focused"])


class SecondLaunchTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not os.environ.get("WAYLAND_DISPLAY"):
            raise RuntimeError("run in scripts/wayland-session")
        cls.program = Program(program_path("ARDO_PROGRAM"))
        cls.other = None

    @classmethod
    def tearDownClass(cls):
        cls.program.stop()
        if cls.other:
            cls.other.kill()
            cls.other.wait()

    def another_window_in_front(self):
        """Another program's window takes the focus, as when the user works elsewhere."""
        if self.other is None:
            type(self).other = subprocess.Popen([program_path("ARDO_ATSPI_TARGET")], env=self.program.env,
                                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.assertTrue(atspi_probe.wait_for(lambda: view_of(self.other.pid) is not None, timeout=20))
        swaymsg(f"[pid={self.other.pid}] focus")
        self.assertTrue(atspi_probe.wait_for(lambda: focused(self.other.pid), timeout=10))
        self.assertFalse(focused(self.program.process.pid))

    def launch_again(self, with_token):
        env = dict(self.program.env)
        env.pop("XDG_ACTIVATION_TOKEN", None)
        if with_token:
            env["XDG_ACTIVATION_TOKEN"] = subprocess.run([os.environ["ARDO_ACTIVATION_TOKEN"], "Ardo_VPN"], check=True,
                                                         capture_output=True, text=True).stdout.strip()
        second = subprocess.run([self.program.path], env=env, timeout=30, capture_output=True, text=True)
        # The running program took the launch: this one ended at once.
        self.assertEqual(second.returncode, 0, second.stderr)

    def test_a_launch_with_a_token_brings_the_window_forward(self):
        swaymsg("focus_on_window_activation focus")
        self.another_window_in_front()
        self.launch_again(with_token=True)
        self.assertTrue(atspi_probe.wait_for(lambda: focused(self.program.process.pid), timeout=10),
                        "the second launch left the window behind")

    def test_where_the_compositor_only_marks_it_the_window_asks_for_attention(self):
        swaymsg("focus_on_window_activation urgent")
        self.another_window_in_front()
        self.launch_again(with_token=True)
        self.assertTrue(atspi_probe.wait_for(lambda: view_of(self.program.process.pid)["urgent"], timeout=10),
                        "the second launch did not mark the window")
        self.assertTrue(focused(self.other.pid))


if __name__ == "__main__":
    main_within(WHOLE_TEST_SECONDS)
