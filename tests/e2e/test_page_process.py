"""The window never dies with its page: a page whose process ends comes back by itself
once, then the shell's own page says what happened; a page that stops answering is
offered "Wait" and "Reload", and the reserved shortcuts work while it hangs."""

import os
import signal
import subprocess
import time
from pathlib import Path

import harness
from harness import DEFAULT_TIMEOUT, AppTestCase, poll
from test_appearance import FakePortal
from test_menu import window_state

REFUSED = "Command {} not allowed by ACL"
WEB_PROCESS_NAME = "WebKitWebProces"  # /proc/PID/comm keeps 15 characters


def descendants(pid):
    """Every process below pid, however deep (the engine starts its own through the
    sandbox's launcher)."""
    children = {}
    for entry in Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            fields = (entry / "stat").read_text().rsplit(")", 1)[1].split()
        except OSError:
            continue
        children.setdefault(int(fields[1]), []).append(int(entry.name))
    found, queue = [], [pid]
    while queue:
        for child in children.get(queue.pop(), []):
            found.append(child)
            queue.append(child)
    return found


def process_name(pid):
    try:
        return Path(f"/proc/{pid}/comm").read_text().strip()
    except OSError:
        return None


class PageProcessCase(AppTestCase):
    launch = False
    # "light" or "dark": the desktop's preference, for the screenshots.
    theme = "light"
    # What the pages read from /__data, given before the app starts.
    page_data = {}

    def setUp(self):
        super().setUp()
        self.server.page_data.update(self.page_data)
        portal = FakePortal(self.display.env, 1 if self.theme == "dark" else 2)
        self.addCleanup(portal.close)
        self.app = self.start_app()
        self.window = self.wait_for_window()

    def web_processes(self):
        return [pid for pid in descendants(self.app.process.pid)
                if process_name(pid) == WEB_PROCESS_NAME]

    def kill_page_process(self):
        pids = poll(self.web_processes, DEFAULT_TIMEOUT, "the page's process")
        for pid in pids:
            os.kill(pid, signal.SIGKILL)

    def page_process_event(self, what, after=0, timeout=DEFAULT_TIMEOUT):
        return self.app.wait_for_event("page-process", lambda payload: payload["what"] == what,
                                       after=after, timeout=timeout)

    def pixel(self):
        """The colour of a pixel of the page's background, near the window's left edge."""
        return subprocess.run(["import", "-window", self.window, "-crop", "1x1+5+100",
                               "-depth", "8", "txt:-"], env=self.display.env,
                              capture_output=True, text=True,
                              timeout=DEFAULT_TIMEOUT).stdout.split()[-1].upper()

    def wait_for_shell_page_painted(self, background=None):
        """Until the shell's page, whose background is never pure white, is painted; or,
        given its background's colour, until that shows again."""
        if background is None:
            poll(lambda: self.pixel() != "WHITE" and "FFFFFF" not in self.pixel(),
                 DEFAULT_TIMEOUT, "the shell's page painted")
        else:
            poll(lambda: self.pixel() == background, DEFAULT_TIMEOUT, "the page painted again")
        # A picture taken while the engine is still drawing shows half of each.
        def picture():
            return subprocess.run(["import", "-window", self.window, "rgb:-"],
                                  env=self.display.env, capture_output=True,
                                  timeout=DEFAULT_TIMEOUT).stdout
        previous = [picture()]
        def settled():
            time.sleep(0.2)  # two pictures a little apart: nothing tells when drawing ends
            current = picture()
            same = current == previous[0]
            previous[0] = current
            return same
        poll(settled, DEFAULT_TIMEOUT, "the picture to settle")

    def screenshot(self, name, window=None):
        """Saves what the screen shows under the build tree, for people to look at."""
        folder = Path(harness.BUILD_DIR) / "screenshots"
        folder.mkdir(exist_ok=True)
        path = folder / f"{name}-{self.theme}.png"
        subprocess.run(["import", "-window", window or self.window, str(path)],
                       env=self.display.env, check=True, timeout=DEFAULT_TIMEOUT)
        print(f"\nscreenshot: {path}")
        return path


class PageProcessKilled(PageProcessCase):
    start_page = "page_process/app.html"

    def test_a_killed_page_comes_back_on_its_own_and_its_calls_find_nothing(self):
        first = self.server.wait_for_result("answered")
        self.assertEqual(first["error"], REFUSED.format("plugin:webview|print"))
        self.kill_page_process()
        self.assertEqual(self.page_process_event("reloaded")["reason"], "")
        self.server.wait_for_result("answered", count=2)
        second = self.server.results_named("answered")[1]
        self.assertNotEqual(second["token"], first["token"])
        # Answered once, by its own call: nothing of the ended document's calls reached it.
        self.assertEqual(second["answers"], 1)
        self.assertEqual(second["error"], REFUSED.format("plugin:webview|print"))
        self.assertEqual(self.app.events_named("offline-page"), [])


class PageProcessKilledTwice(PageProcessCase):
    start_page = "page_process/app.html"
    # How the user asks for the app again on the stopped page.
    reload_keys = "Return"

    def test_a_second_end_within_a_minute_shows_the_stopped_page_until_reload(self):
        self.server.wait_for_result("answered")
        self.kill_page_process()
        self.server.wait_for_result("answered", count=2)
        self.kill_page_process()
        stopped = self.page_process_event("stopped-page")
        self.assertEqual(stopped["reason"], "page-stopped")
        # Never a reload loop: the stopped page stays, and no document loads meanwhile.
        time.sleep(3)
        self.assertEqual(len(self.server.results_named("loaded")), 2)
        self.assertEqual(len(self.app.events_named("page-process")), 2)
        self.wait_for_shell_page_painted()
        self.screenshot("stopped-page")
        background = self.pixel()
        # The smallest the window can be, for people to look at.
        count = self.app.event_count()
        self.display.xdotool("windowsize", self.window, "200", "200")
        self.app.wait_for_event("shell://resize",
                                lambda size: size == {"width": 420, "height": 600}, after=count)
        self.wait_for_shell_page_painted(background)
        self.screenshot("stopped-page-smallest")
        self.key(self.window, self.reload_keys)
        self.server.wait_for_result("answered", count=3)


class PageProcessKilledTwiceDark(PageProcessKilledTwice):
    theme = "dark"
    reload_keys = "ctrl+r"


class PageTakesTooMuchMemory(PageProcessCase):
    start_page = "page_process/memory.html"

    def test_a_page_that_allocates_without_end_ends_in_the_memory_page(self):
        self.page_process_event("reloaded", timeout=60)
        stopped = self.page_process_event("stopped-page", timeout=60)
        self.assertEqual(stopped["reason"], "page-memory")
        self.assertEqual(len(self.server.results_named("loaded")), 2)
        self.wait_for_shell_page_painted()
        self.screenshot("memory-page")


class PageHangs(PageProcessCase):
    start_page = "page_process/hang.html"
    page_data = {"hang": True}

    def wait_for_hang(self):
        self.assertTrue(self.server.wait_for_result("loaded")["hang"])

    def test_quit_works_while_the_page_hangs_and_ends_the_engine_too(self):
        self.wait_for_hang()
        pages = self.web_processes()
        # The key goes to the page's process first, which never hands it back.
        self.key(self.window, "ctrl+q")
        self.assertEqual(self.app.wait_for_exit(timeout=20), 0)
        poll(lambda: not [pid for pid in pages if process_name(pid) == WEB_PROCESS_NAME],
             10, "the page's process to end with the app")

    def test_the_prompt_offers_reload_which_brings_the_app_back(self):
        self.wait_for_hang()
        # The engine finds a page unresponsive once it does not take an event.
        self.key(self.window, "a")
        self.page_process_event("prompt-shown", timeout=30)
        self.screenshot("unresponsive-prompt", window="root")
        self.server.page_data["hang"] = False
        self.display.xdotool("key", "--clearmodifiers", "alt+r")
        self.page_process_event("reloaded")
        answered = self.server.wait_for_result("answered")
        self.assertEqual(answered["answer"], REFUSED.format("plugin:webview|print"))
        self.assertIsNone(self.app.process.poll())


class PageHangsAWhile(PageProcessCase):
    start_page = "page_process/hang_until_told.html"
    page_data = {"hang": True}

    def hang(self):
        self.server.wait_for_result("loaded")
        # The engine finds a page unresponsive once it does not take an event.
        self.key(self.window, "a")

    def test_wait_asks_again_after_another_stretch_and_the_prompt_goes_when_the_page_answers(self):
        self.hang()
        self.page_process_event("prompt-shown", timeout=30)
        shown = self.app.event_count()
        self.display.xdotool("key", "--clearmodifiers", "alt+w")
        self.page_process_event("prompt-hidden", after=shown)
        # Waiting gives the page a whole stretch before the next question.
        waited = self.app.event_count()
        time.sleep(2)
        self.assertEqual(self.app.events_named("page-process")[-1]["what"], "prompt-hidden")
        self.page_process_event("prompt-shown", after=waited, timeout=30)
        asked_again = self.app.event_count()
        poll(lambda: len(self.app_windows()) > 1, DEFAULT_TIMEOUT, "the prompt's window")
        # The page answers again: the prompt goes away by itself, and nothing reloaded.
        self.server.page_data["hang"] = False
        self.server.wait_for_result("answers-again")
        self.page_process_event("prompt-hidden", after=asked_again)
        poll(lambda: len(self.app_windows()) == 1, DEFAULT_TIMEOUT, "the prompt's window to go")
        self.assertEqual(len(self.server.results_named("loaded")), 1)
        self.assertNotIn("reloaded", [e["what"] for e in self.app.events_named("page-process")])

    def test_full_screen_and_close_window_work_while_the_page_hangs(self):
        self.hang()
        for full in (True, False):
            self.key(self.window, "F11")
            poll(lambda: ("_NET_WM_STATE_FULLSCREEN" in window_state(self.display, self.window))
                 == full, 20, f"full screen {'on' if full else 'off'}")
        self.key(self.window, "ctrl+w")
        self.assertEqual(self.app.wait_for_exit(timeout=20), 0)


class PageHangsDark(PageHangs):
    theme = "dark"


class PageTakesTooMuchMemoryDark(PageTakesTooMuchMemory):
    theme = "dark"
