"""A program started the way a desktop starts it, read through AT-SPI.

The program gets a fresh home and throw-away folders, English, its accessibility
bridge on, and the outside services it would reach at start-up on a closed loopback
port. Nothing else changes how it runs: it is the build users run. Under Wayland it
keeps the session's runtime folder, where the compositor's socket is.
"""

import os
import shutil
import signal
import subprocess
import tempfile
import unittest

import atspi_probe

# Outside services on a port nobody listens on: start-up must not reach the network.
CLOSED_SERVICES = {
    "ARDO_BOOTSTRAP_INDEX_URLS": "http://127.0.0.1:1/simple/{package1}/",
    "ARDO_IP_LOOKUP_PRIMARY": "http://127.0.0.1:1",
    "ARDO_IP_LOOKUP_FALLBACK": "http://127.0.0.1:1",
}


def program_path(variable):
    """The program named by the environment variable; a missing one is a failure, not a skip."""
    path = os.environ.get(variable, "")
    if not path or not os.access(path, os.X_OK):
        raise RuntimeError(f"{variable} does not name a program: {path!r}")
    if not os.environ.get("DISPLAY") and not os.environ.get("WAYLAND_DISPLAY"):
        raise RuntimeError("no display: run in scripts/isolated-session or scripts/wayland-session")
    return path


class Program:
    """A program started in throw-away folders, with its accessible application.
    Its standard error is kept in `stderr_path` for the test to read."""

    def __init__(self, path, args=(), language="en_US.UTF-8", extra_env=None, timeout=30, window=True):
        self.scratch = tempfile.mkdtemp(prefix="ardo-atspi.")
        env = dict(os.environ)
        dirs = {}
        for name in ("home", "config", "data", "cache", "runtime", "tmp"):
            dirs[name] = os.path.join(self.scratch, name)
            os.makedirs(dirs[name], mode=0o700)
        env.update(
            HOME=dirs["home"],
            XDG_CONFIG_HOME=dirs["config"],
            XDG_DATA_HOME=dirs["data"],
            XDG_CACHE_HOME=dirs["cache"],
            TMPDIR=dirs["tmp"],
            LANG=language,
            QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
        )
        if not env.get("WAYLAND_DISPLAY"):
            env["XDG_RUNTIME_DIR"] = dirs["runtime"]
        env.update(CLOSED_SERVICES)
        env.update(extra_env or {})
        for name in ("LC_ALL", "LANGUAGE", "http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY"):
            env.pop(name, None)
        self.stderr_path = os.path.join(self.scratch, "stderr.txt")
        with open(self.stderr_path, "wb") as err:
            self.process = subprocess.Popen(
                [path, *args], env=env, start_new_session=True, stdout=subprocess.DEVNULL, stderr=err
            )
        self.path = path
        self.env = env
        self.app = None
        if window:
            self.attach(timeout)

    def attach(self, timeout=30):
        """Waits for the program's window; its accessible application."""
        self.app = atspi_probe.find_application(self.process.pid, timeout=timeout)
        if self.app is None:
            log = self.stderr()
            self.stop()
            raise RuntimeError(f"{self.path} showed no accessible window within {timeout} s; its errors:\n{log}")

    def stderr(self):
        try:
            with open(self.stderr_path, encoding="utf-8", errors="replace") as f:
                return f.read()
        except OSError:
            return ""

    def stop(self):
        if self.process.poll() is None:
            os.killpg(self.process.pid, signal.SIGTERM)
            try:
                self.process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                pass
        try:
            os.killpg(self.process.pid, signal.SIGKILL)  # the program or anything it left
        except ProcessLookupError:
            pass
        self.process.wait()
        shutil.rmtree(self.scratch, ignore_errors=True)

    def tree_text(self):
        return "\n".join(f"{'  ' * d}{role}: {name}" for d, role, name in atspi_probe.tree(self.app))

    def find(self, role, name):
        return atspi_probe.find(self.app, name, role)

    def wait_for(self, role, name, present=True, timeout=10):
        found = atspi_probe.wait_for(lambda: (self.find(role, name) is not None) == present, timeout=timeout)
        return bool(found)

    def frame(self):
        return atspi_probe.find(self.app, "Ardo-VPN", "frame")


class ProgramTestCase(unittest.TestCase):
    """Test cases sharing one start of the program that ARDO_PROGRAM names."""

    @classmethod
    def setUpClass(cls):
        cls.program = Program(program_path("ARDO_PROGRAM"))

    @classmethod
    def tearDownClass(cls):
        cls.program.stop()


def main_within(seconds):
    """unittest.main, ended by itself after `seconds` whatever hangs (the programs are
    still stopped on the way out)."""

    def on_alarm(signum, frame):
        raise TimeoutError(f"the test took longer than {seconds} s")

    signal.signal(signal.SIGALRM, on_alarm)
    signal.alarm(seconds)
    unittest.main()
