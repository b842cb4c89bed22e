"""The headless sway desktop of scripts/wayland-session, read through its IPC."""

import json
import subprocess


def swaymsg(*args):
    return subprocess.run(["swaymsg", *args], check=True, capture_output=True, text=True).stdout


def view_of(pid):
    """The sway view (tiled or floating) of the process, or None."""
    stack = [json.loads(swaymsg("-t", "get_tree"))]
    while stack:
        n = stack.pop()
        if n.get("pid") == pid:
            return n
        stack.extend(n.get("nodes", []) + n.get("floating_nodes", []))
    return None
