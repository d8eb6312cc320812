"""A headless Wayland session for the end-to-end cases that run there: sway on wlroots'
headless backend with the pixman renderer (no GPU, no input devices), a session bus,
and a virtual keyboard (tests/e2e/virtual_keyboard) to type with. A test class selects
it with `display_class = WaylandDisplay`.

weston's headless backend would open the window as well, but Debian's weston offers a
test neither a way to type nor a way to read a window's application id; sway answers
both, through its virtual keyboard protocol and its IPC tree.
"""

import json
import os
import shutil
import subprocess
import tempfile
from pathlib import Path

import harness
from harness import DEFAULT_TIMEOUT, end_process, poll

# sway refuses to run as root, so a root test run starts it as this user.
COMPOSITOR_USER = 65534  # nobody

SWAY_CONFIG = """\
output HEADLESS-1 resolution 1920x1080
xwayland disable
# Windows keep the size they ask for, as on a desktop with a floating window manager.
for_window [app_id=".*"] floating enable
exec sh -c 'echo "$WAYLAND_DISPLAY $SWAYSOCK" > {ready}.part && mv {ready}.part {ready}'
"""


class WaylandDisplay:
    """sway on a private runtime directory, and one session bus."""

    def __init__(self, workdir):
        self.workdir = Path(workdir)
        self.processes = []
        # The compositor's user must reach the runtime directory, which the test's own
        # (private) work directory would not let it.
        self.runtime = Path(tempfile.mkdtemp(prefix="halvardine-wayland-"))
        ready = self.runtime / "ready"
        config = self.runtime / "sway.conf"
        config.write_text(SWAY_CONFIG.format(ready=ready))
        as_user = []
        if os.geteuid() == 0:
            os.chown(self.runtime, COMPOSITOR_USER, COMPOSITOR_USER)
            as_user = ["setpriv", f"--reuid={COMPOSITOR_USER}", f"--regid={COMPOSITOR_USER}",
                       "--clear-groups"]
        os.chmod(self.runtime, 0o700)
        compositor_env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": str(self.runtime),
            "XDG_RUNTIME_DIR": str(self.runtime),
            "WLR_BACKENDS": "headless",
            "WLR_RENDERER": "pixman",
            "WLR_LIBINPUT_NO_DEVICES": "1",
        }
        self.sway = subprocess.Popen([*as_user, "sway", "-c", str(config)], env=compositor_env,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.processes.append(self.sway)

        def started():
            if self.sway.poll() is not None:
                raise RuntimeError(f"sway exited with {self.sway.returncode}")
            return ready.exists() and ready.read_text().split()
        wayland_display, self.sway_socket = poll(started, DEFAULT_TIMEOUT, "sway to start")
        self.env = self._environment(wayland_display)
        bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=self.env,
                               text=True)
        self.processes.append(bus)
        self.env["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.readline().strip()
        # The seat has no keyboard until a virtual one joins it, and a client binds its
        # keyboard only once the seat announces one. This one stays on the seat for the
        # whole session, with a whole keymap, as a real keyboard would.
        self.keyboard = subprocess.Popen([harness.VIRTUAL_KEYBOARD], env=self.env,
                                         stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                         stderr=subprocess.DEVNULL, text=True)
        self.processes.append(self.keyboard)
        if self.keyboard.stdout.readline().strip() != "ready":
            raise RuntimeError("the virtual keyboard did not join the seat")

    def _environment(self, wayland_display):
        env = {key: value for key, value in os.environ.items()
               if not key.startswith(("WAYLAND", "XDG_", "DBUS_")) and key != "DISPLAY"}
        env["WAYLAND_DISPLAY"] = wayland_display
        env["XDG_RUNTIME_DIR"] = str(self.runtime)
        env["SWAYSOCK"] = self.sway_socket
        env["GDK_BACKEND"] = "wayland"
        env["GSETTINGS_BACKEND"] = "memory"
        env["NO_AT_BRIDGE"] = "1"
        for name in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"):
            path = self.workdir / name.lower()
            path.mkdir(mode=0o700, exist_ok=True)
            env[name] = str(path)
        return env

    def swaymsg(self, *args):
        result = subprocess.run(["swaymsg", "--raw", *args], env=self.env, capture_output=True,
                                text=True, timeout=DEFAULT_TIMEOUT)
        return json.loads(result.stdout) if result.stdout.strip() else None

    def windows(self):
        """Every window the compositor shows, as sway describes it (app_id, name,
        fullscreen_mode, focused, rect...)."""
        found = []

        def walk(node):
            if node.get("app_id") is not None or node.get("shell") is not None:
                found.append(node)
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                walk(child)
        walk(self.swaymsg("-t", "get_tree") or {})
        return found

    def key(self, combination):
        """Types a key combination, such as "ctrl+q", "F11" or "a", and returns once the
        compositor has it."""
        self.keyboard.stdin.write(combination + "\n")
        self.keyboard.stdin.flush()
        answer = self.keyboard.stdout.readline().strip()
        if answer != "ok":
            raise AssertionError(f"the virtual keyboard could not type {combination}: {answer}")

    def close(self):
        # The keyboard leaves the seat when its standard input ends.
        self.keyboard.stdin.close()
        end_process(self.keyboard, terminate=False)
        for process in reversed(self.processes):
            end_process(process)
        for process in self.processes:
            if process.stdout:
                process.stdout.close()
        shutil.rmtree(self.runtime, ignore_errors=True)
