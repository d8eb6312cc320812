"""The menu bar as GNOME users know it, and the shortcuts a page cannot take away."""

import subprocess

from harness import DEFAULT_TIMEOUT, AppTestCase, poll


def window_state(display, window):
    """The window manager's _NET_WM_STATE atoms of the window."""
    return subprocess.run(["xprop", "-id", window, "_NET_WM_STATE"], env=display.env,
                          capture_output=True, text=True, check=True).stdout


class MenuBar(AppTestCase):
    def open_menu(self, mnemonic, *keys):
        """Opens a top-level menu by its mnemonic and types keys into it."""
        window = self.wait_for_window()
        self.server.wait_for_result("loaded")
        shown = set(self.app_windows())
        self.key(window, "alt+" + mnemonic)
        # The keys are typed once the menu is up: on a busy machine they would
        # otherwise reach the page before the menu has taken the keyboard.
        poll(lambda: set(self.app_windows()) - shown, DEFAULT_TIMEOUT, "the menu open")
        for key in keys:
            self.display.xdotool("key", key)
        return window

    def test_alt_f_opens_file_whose_last_item_quits(self):
        self.open_menu("f", "Down", "Return")
        self.assertEqual(self.app.wait_for_exit(), 0)

    def test_help_holds_about(self):
        self.open_menu("h", "Return")
        poll(lambda: self.display.xdotool("search", "--onlyvisible", "--name",
                                          "^About Halvardine$").stdout.split(),
             DEFAULT_TIMEOUT, "the About dialog")

    def test_window_menu_maximizes(self):
        window = self.open_menu("w", "Down", "Return")
        poll(lambda: "_NET_WM_STATE_MAXIMIZED_HORZ" in window_state(self.display, window),
             DEFAULT_TIMEOUT, "the window maximised")


class ReservedShortcuts(AppTestCase):
    """The page cancels every key in a capturing listener."""

    start_page = "cancel_keys.html"
    launch = False

    def test_quit_and_close_window_still_end_the_app_after_the_page_saw_the_key(self):
        for keys, key in (("ctrl+q", "q"), ("ctrl+w", "w")):
            with self.subTest(keys):
                loads = len(self.server.results_named("loaded"))
                self.app = self.start_app()
                window = self.wait_for_window()
                self.server.wait_for_result("loaded", count=loads + 1)
                self.key(window, keys)
                self.assertEqual(self.app.wait_for_exit(), 0)
                self.assertIn(key, self.server.results_named("cancelled"))

    def test_full_screen_toggles_once_per_press(self):
        self.app = self.start_app()
        window = self.wait_for_window()
        self.server.wait_for_result("loaded")
        for count, full in ((1, True), (2, False)):
            self.key(window, "F11")
            self.server.wait_for_result("cancelled", count=count)
            poll(lambda: ("_NET_WM_STATE_FULLSCREEN" in window_state(self.display, window)) == full,
                 DEFAULT_TIMEOUT, f"full screen {'on' if full else 'off'}")


class MenuRepaint(AppTestCase):
    start_page = "still.html"

    def picture(self, window):
        return subprocess.run(["import", "-window", window, "rgb:-"], env=self.display.env,
                              capture_output=True, check=True, timeout=DEFAULT_TIMEOUT).stdout

    def test_the_page_under_a_closed_menu_is_drawn_again(self):
        # On a screen without a compositing manager, as here, what a menu covered has to
        # be drawn again by the window once the menu goes.
        window = self.wait_for_window()
        self.server.wait_for_result("loaded")
        before = poll(lambda: [self.picture(window)] if self.picture(window) == self.picture(window)
                      else None, DEFAULT_TIMEOUT, "a still picture of the page")[0]
        for mnemonic in ("alt+e", "alt+v"):
            with self.subTest(mnemonic):
                shown = len(self.app_windows())
                self.key(window, mnemonic)
                poll(lambda: len(self.app_windows()) > shown, DEFAULT_TIMEOUT, "the menu")
                self.assertNotEqual(self.picture(window), before)
                self.display.xdotool("key", "Escape")
                poll(lambda: len(self.app_windows()) == shown, DEFAULT_TIMEOUT, "the menu gone")
                # Drawn again with the menu's going, not with the page's next frame: the
                # page never draws again by itself.
                poll(lambda: self.picture(window) == before, DEFAULT_TIMEOUT,
                     "the page drawn whole again")
