"""The app on Wayland, under a headless compositor: the window, the page, both
transports, the menu's shortcuts and the two ways to end it."""

from harness import APPLICATION_ID, DEFAULT_TIMEOUT, WINDOW_TITLE, AppTestCase, poll
from test_bridge import REFUSED
from wayland import WaylandDisplay


class OnWayland(AppTestCase):
    display_class = WaylandDisplay
    launch = False

    def wait_for_wayland_window(self):
        """The compositor's record of the app's window, once it shows it."""
        def shown():
            if self.app.process.poll() is not None:
                self.fail(f"the app exited with {self.app.process.returncode}: "
                          f"{self.app.stderr_lines}")
            return [window for window in self.display.windows()
                    if window.get("app_id") == APPLICATION_ID]
        return poll(shown, 60, "the app's window on the compositor")[0]

    def test_window_page_both_transports_and_the_close_button(self):
        self.server.start_page = "bridge/transports.html"
        self.app = self.start_app()
        window = self.wait_for_wayland_window()
        self.assertEqual(window["name"], WINDOW_TITLE)
        results = self.server.wait_for_result("transports")
        refused = {"error": REFUSED.format("plugin:window|internal_toggle_maximize")}
        self.assertEqual(results["primary"], refused)
        self.assertEqual(results["fallback"], refused)
        # Wayland tells no client where its window is: sizes are reported, places not.
        self.assertEqual(self.app.events_named("shell://move"), [])
        # The compositor's close request, as from the window's close button.
        self.display.swaymsg(f"[con_id={window['id']}]", "kill")
        self.assertEqual(self.app.wait_for_exit(), 0)

    def test_menu_shortcuts(self):
        self.app = self.start_app()
        window = self.wait_for_wayland_window()
        self.server.wait_for_result("loaded")
        self.display.key("a")
        self.assertEqual(self.server.wait_for_result("keydown"), "a")

        def fullscreen():
            return [w.get("fullscreen_mode") for w in self.display.windows()
                    if w["id"] == window["id"]]
        self.display.key("F11")
        poll(lambda: fullscreen() == [1], DEFAULT_TIMEOUT, "full screen")
        self.display.key("F11")
        poll(lambda: fullscreen() == [0], DEFAULT_TIMEOUT, "full screen left")
        self.display.key("ctrl+q")
        self.assertEqual(self.app.wait_for_exit(), 0)
        self.assertEqual(self.app.shell_stderr(), [])

    def test_close_window_shortcut(self):
        self.app = self.start_app()
        self.wait_for_wayland_window()
        self.server.wait_for_result("loaded")
        self.display.key("ctrl+w")
        self.assertEqual(self.app.wait_for_exit(), 0)
