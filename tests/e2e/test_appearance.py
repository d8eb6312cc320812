"""The desktop's light or dark preference: the settings portal decides, GTK's theme
settings stand in when it states none."""

import re
import subprocess
import threading
from pathlib import Path

from harness import DEFAULT_TIMEOUT, AppTestCase, end_process, poll, wait_until

FAKE_PORTAL = Path(__file__).resolve().parent / "fake_portal.py"
APPEARANCE = "org.freedesktop.appearance"
# python3-gi is built for Debian's own interpreter, whatever python3 is first on PATH.
SYSTEM_PYTHON = "/usr/bin/python3"


class FakePortal:
    """fake_portal.py on the test's session bus: what it printed, and a way to signal."""

    def __init__(self, env, color_scheme, old=False):
        self.lines = []
        self.condition = threading.Condition()
        command = [SYSTEM_PYTHON, str(FAKE_PORTAL), str(color_scheme)] + (["--old"] if old else [])
        self.process = subprocess.Popen(command, env=env, stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, text=True)
        threading.Thread(target=self._read, daemon=True).start()
        self.wait_for("ready")

    def _read(self):
        for line in self.process.stdout:
            with self.condition:
                self.lines.append(line.strip())
                self.condition.notify_all()

    def wait_for(self, line, timeout=DEFAULT_TIMEOUT):
        def seen():
            if line in self.lines:
                return True
            if self.process.poll() is not None:
                raise AssertionError(f"the fake portal exited with {self.process.returncode}")
            return False
        wait_until(seen, timeout, f"the fake portal to say '{line}'", self.condition)

    def signal(self, key, number, namespace=APPEARANCE):
        self.process.stdin.write(f"{namespace} {key} {number}\n")
        self.process.stdin.flush()

    def close(self):
        # The portal stops when its standard input ends.
        self.process.stdin.close()
        end_process(self.process, terminate=False)
        self.process.stdout.close()


class PortalColourScheme(AppTestCase):
    launch = False
    start_page = "appearance.html"

    def start_portal(self, color_scheme, old=False):
        portal = FakePortal(self.display.env, color_scheme, old)
        self.addCleanup(portal.close)
        return portal

    def start_gtk_theme(self, name):
        """An XSETTINGS manager that gives GTK this theme name."""
        config = Path(self.workdir) / "xsettingsd.conf"
        config.write_text(f'Net/ThemeName "{name}"\n')
        manager = subprocess.Popen(["xsettingsd", "-c", str(config)], env=self.display.env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        self.addCleanup(manager.stderr.close)
        self.addCleanup(manager.wait, 5)
        self.addCleanup(manager.terminate)
        for line in manager.stderr:
            if "Took ownership of selection" in line:
                return
        self.fail("xsettingsd did not become the settings manager")

    def themes(self):
        return self.app.events_named("shell://theme-changed")

    def wait_for_theme(self, theme, after):
        self.app.wait_for_event("shell://theme-changed", matches=lambda value: value == theme,
                                after=after)

    def menu_bar_shade(self, window):
        """"dark" or "light", from a pixel of the menu bar's background."""
        pixel = subprocess.run(["import", "-window", window, "-crop", "1x1+3+3", "-depth", "8",
                                "txt:-"], env=self.display.env, capture_output=True, text=True,
                               check=True).stdout
        colour = re.search(r"\s#([0-9A-Fa-f]{6})", pixel).group(1)
        red, green, blue = (int(colour[i:i + 2], 16) for i in (0, 2, 4))
        return "dark" if 0.3 * red + 0.59 * green + 0.11 * blue < 128 else "light"

    def assert_applied(self, window, theme):
        """The widgets and the page both show the theme."""
        poll(lambda: self.menu_bar_shade(window) == theme, DEFAULT_TIMEOUT,
             f"a {theme} menu bar")
        wait_until(lambda: self.server.results_named("scheme")[-1:] == [theme], DEFAULT_TIMEOUT,
                   f"the page shown {theme}", self.server.condition)

    def switch(self, portal, color_scheme, theme):
        """Signals a colour scheme and waits for the theme it must raise."""
        before = self.app.event_count()
        portal.signal("color-scheme", color_scheme)
        self.wait_for_theme(theme, after=before)

    def test_each_change_of_the_colour_scheme_is_raised_once(self):
        portal = self.start_portal(2)
        self.app = self.start_app()
        # The app subscribes before it reads, so from here on no signal is missed.
        portal.wait_for("ReadOne")
        window = self.wait_for_window()
        self.assert_applied(window, "light")
        self.switch(portal, 1, "dark")
        self.assert_applied(window, "dark")
        # Neither the same value again nor other settings change anything; the repeated
        # value after them would show a wrong switch to light as a switch back to dark.
        before = self.app.event_count()
        portal.signal("color-scheme", 1)
        portal.signal("accent-color", 2)
        portal.signal("color-scheme", 2, namespace="org.gnome.desktop.interface")
        portal.signal("color-scheme", 1)
        portal.signal("color-scheme", 2)
        self.wait_for_theme("light", after=before)
        self.switch(portal, 1, "dark")
        # No preference: GTK's default theme, a light one, decides.
        self.switch(portal, 0, "light")
        self.assert_applied(window, "light")
        self.assertEqual(self.themes(), ["dark", "light", "dark", "light"])

    def test_an_older_portal_is_read_and_overrules_a_dark_gtk_theme(self):
        self.start_gtk_theme("Adwaita-dark")
        portal = self.start_portal(2, old=True)
        self.app = self.start_app()
        # The window starts dark from the GTK theme; the portal's answer, which arrives
        # later through Read, makes it light.
        self.wait_for_theme("light", after=0)
        portal.wait_for("Read")
        window = self.wait_for_window()
        self.assert_applied(window, "light")
        # No preference: the GTK theme decides again.
        self.switch(portal, 0, "dark")
        self.assert_applied(window, "dark")
        self.assertEqual(self.themes(), ["light", "dark"])
