"""The page's website data across a quit and a new launch, as users start the app
every working day."""

import shutil
import signal
import sqlite3
from contextlib import closing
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


def launches(count):
    """What the launch page finds once `count` launches stored their number."""
    stored = str(count) if count else None
    return {"cookie": stored, "localStorage": stored}


class EndedBySignal(AppTestCase):
    start_page = "data/count.html"

    def test_each_ending_signal_quits_cleanly_and_keeps_what_the_page_just_stored(self):
        for launch, ending in enumerate((signal.SIGTERM, signal.SIGINT, signal.SIGHUP)):
            with self.subTest(signal=ending.name):
                if launch > 0:
                    self.app = self.start_app()
                # The page stores the next number just before it reports, and the
                # signal follows the report at once.
                found = self.server.wait_for_result("launch", count=launch + 1)
                self.assertEqual(found, launches(launch))
                self.app.process.send_signal(ending)
                self.assertEqual(self.app.wait_for_exit(), 0)
                self.assertEqual(self.app.shell_stderr(), [])
        self.app = self.start_app()
        self.assertEqual(self.server.wait_for_result("launch", count=4), launches(3))


def sound_database(path):
    """A real SQLite database of a few pages, as the engine's own would be."""
    with closing(sqlite3.connect(path)) as database:
        database.execute("CREATE TABLE t (v TEXT)")
        database.executemany("INSERT INTO t VALUES (?)", [("x" * 1000,)] * 20)
        database.commit()
    return path.read_bytes()


class BrokenCookieStore(AppTestCase):
    start_page = "data/count.html"
    launch = False

    def breakages(self):
        """Each way a cookie database turns unreadable, as the bytes left in the file."""
        sound = sound_database(Path(self.workdir) / "sound.sqlite")
        newer = bytearray(sound)
        newer[18] = newer[19] = 3
        return {
            "truncated": sound[: len(sound) // 2],
            "cut inside the header": sound[:60],
            "garbage": b"not a database at all " * 50,
            "from a newer engine": bytes(newer),
        }

    def test_a_broken_cookie_database_is_kept_aside_and_sign_in_persists_again(self):
        data = Path(self.display.env["XDG_DATA_HOME"]) / "com.brackenfold.halvardine"
        store = data / "cookies.sqlite"
        reports = 0
        for what, broken in self.breakages().items():
            with self.subTest(what):
                shutil.rmtree(data, ignore_errors=True)
                data.mkdir(parents=True)
                store.write_bytes(broken)
                # The local storage is gone with the folder; the cookie must not come
                # back from the broken file either.
                self.app = self.start_app()
                reports += 1
                self.assertEqual(self.server.wait_for_result("launch", count=reports),
                                 launches(0))
                self.quit(self.app)
                lines = self.app.shell_stderr()
                self.assertEqual(len(lines), 1, lines)
                self.assertIn(str(store), lines[0])
                aside = list(data.glob("cookies.sqlite.broken-*"))
                self.assertEqual(len(aside), 1, aside)
                self.assertIn(str(aside[0]), lines[0])
                self.assertEqual(aside[0].read_bytes(), broken)

                # The cookie set after the fresh store started survives the next restart.
                self.app = self.start_app()
                reports += 1
                self.assertEqual(self.server.wait_for_result("launch", count=reports),
                                 launches(1))
                self.quit(self.app)
                self.assertEqual(self.app.shell_stderr(), [])

    quit = AcrossRestarts.quit
