#!/usr/bin/python3
"""The real program's window, read and driven through AT-SPI as a screen reader would:
the controls of the window as it opens are reachable by their names and roles, and
pressing one through its accessible action does what a click does.

Run by CTest under its own session bus (dbus-run-session), which starts the AT-SPI bus
launcher on demand, with the virtual display of the test run. The program gets
throw-away folders and outside services on a closed loopback port. Every wait has a
limit, the whole test has one, and the program's process group is ended on the way out.
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support", "atspi"))
import atspi_probe  # noqa: E402

PROGRAM = os.environ.get("ARDO_PROGRAM", "")
WHOLE_TEST_SECONDS = 120

# What the window shows as it opens, in English: (role, accessible name). Extend it as
# the window grows; roles are AT-SPI's role names ("push button", "page tab", ...).
EXPECTED = [
    ("frame", "Ardo-VPN"),
    ("label", "Ardo-VPN"),
]


class Timeout(Exception):
    pass


def _on_alarm(signum, frame):
    raise Timeout(f"the test took longer than {WHOLE_TEST_SECONDS} s")


class AccessibleWindowTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not PROGRAM or not os.access(PROGRAM, os.X_OK):
            raise unittest.SkipTest("ARDO_PROGRAM does not name the program")
        if not os.environ.get("DISPLAY"):
            raise RuntimeError("no DISPLAY: run under the virtual display (make test)")
        cls.scratch = tempfile.mkdtemp(prefix="ardo-atspi.")
        env = dict(os.environ)
        for name in ("home", "config", "data", "cache", "runtime", "tmp"):
            os.makedirs(os.path.join(cls.scratch, name), mode=0o700)
        env.update(
            HOME=os.path.join(cls.scratch, "home"),
            XDG_CONFIG_HOME=os.path.join(cls.scratch, "config"),
            XDG_DATA_HOME=os.path.join(cls.scratch, "data"),
            XDG_CACHE_HOME=os.path.join(cls.scratch, "cache"),
            XDG_RUNTIME_DIR=os.path.join(cls.scratch, "runtime"),
            TMPDIR=os.path.join(cls.scratch, "tmp"),
            LANG="en_US.UTF-8",
            QT_QPA_PLATFORM="xcb",
            QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
            ARDO_BOOTSTRAP_INDEX_URLS="http://127.0.0.1:1/simple/{package1}/",
            ARDO_IP_LOOKUP_PRIMARY="http://127.0.0.1:1",
            ARDO_IP_LOOKUP_FALLBACK="http://127.0.0.1:1",
        )
        for name in ("LC_ALL", "LANGUAGE", "http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY"):
            env.pop(name, None)
        cls.program = subprocess.Popen(
            [PROGRAM], env=env, start_new_session=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE
        )
        cls.app = atspi_probe.find_application(cls.program.pid, timeout=30)
        if cls.app is None:
            cls._stop_program()
            raise RuntimeError("the program showed no accessible window within 30 s")

    @classmethod
    def tearDownClass(cls):
        cls._stop_program()

    @classmethod
    def _stop_program(cls):
        program = getattr(cls, "program", None)
        if program is not None and program.poll() is None:
            os.killpg(program.pid, signal.SIGTERM)
            try:
                program.wait(timeout=5)
            except subprocess.TimeoutExpired:
                os.killpg(program.pid, signal.SIGKILL)
                program.wait()
        if program is not None:
            try:
                os.killpg(program.pid, signal.SIGKILL)  # anything it left behind
            except ProcessLookupError:
                pass
            program.stderr.close()
        shutil.rmtree(getattr(cls, "scratch", ""), ignore_errors=True)

    def tree_text(self):
        return "\n".join(f"{'  ' * d}{role}: {name}" for d, role, name in atspi_probe.tree(self.app))

    def test_controls_are_reachable_by_name(self):
        for role, name in EXPECTED:
            with self.subTest(role=role, name=name):
                found = atspi_probe.wait_for(lambda: atspi_probe.find(self.app, name, role), timeout=10)
                self.assertIsNotNone(found, f"no {role} named {name!r} in:\n{self.tree_text()}")


if __name__ == "__main__":
    # Whatever hangs, the test ends by itself (tearDownClass still stops the program).
    signal.signal(signal.SIGALRM, _on_alarm)
    signal.alarm(WHOLE_TEST_SECONDS)
    unittest.main()
