"""The page's website data across a quit and a new launch, as users start the app
every working day."""

from pathlib import Path

from harness import AppTestCase


class AcrossRestarts(AppTestCase):
    start_page = "data/keep.html"

    def quit(self, app):
        window = self.wait_for_window()
        self.key(window, "ctrl+q")
        self.assertEqual(app.wait_for_exit(), 0)

    def test_sign_in_cookie_and_storage_survive_a_restart_and_the_session_cookie_does_not(self):
        first = self.server.wait_for_result("found")
        self.assertEqual(first, {"cookies": {}, "localStorage": None, "indexedDB": None})
        self.quit(self.app)

        self.app = self.start_app()
        second = self.server.wait_for_result("found", count=2)
        self.assertEqual(second, {"cookies": {"signin": "token-1"}, "localStorage": "local",
                                  "indexedDB": "indexed"})
        # Kept where the desktop expects the application's data, named by its identifier.
        data = Path(self.display.env["XDG_DATA_HOME"]) / "com.brackenfold.halvardine"
        self.assertTrue((data / "cookies.sqlite").is_file())
        self.assertEqual(self.app.shell_stderr(), [])


class UnusableDataDirectory(AppTestCase):
    start_page = "data/keep.html"
    launch = False

    def test_runs_with_what_it_can_keep_and_says_so_once(self):
        # A file where the application's data directory should be.
        blocker = Path(self.display.env["XDG_DATA_HOME"]) / "com.brackenfold.halvardine"
        blocker.write_text("")
        self.app = self.start_app()
        self.assertEqual(self.server.wait_for_result("found")["localStorage"], None)
        self.quit(self.app)
        lines = self.app.shell_stderr()
        self.assertEqual(len(lines), 1, lines)
        self.assertIn("cannot keep website data in " + str(blocker), lines[0])

    quit = AcrossRestarts.quit
