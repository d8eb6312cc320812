"""Pages that attack the shell from the page, in the real app: after each the app still
runs, answers a normal call, and quits with status 0."""

import sqlite3
import time
from contextlib import closing
from pathlib import Path

import harness
from harness import (APPLICATION_ID, DEFAULT_TIMEOUT, FOREIGN_HOST, AppTestCase, poll,
                     wait_until)
from test_accessibility import AccessibleCase, objects
from test_menu import window_state

REFUSED = "Command {} not allowed by ACL"


class HostileCase(AppTestCase):
    """Each hostile page ends by going on to hostile/normal_call.html (afterAttack in
    harness.js), a fresh document that makes one ordinary call."""

    def assert_still_serving(self, timeout=60, normal_call=True):
        """The normal call was answered, the app still runs, and closing its window ends
        it with 0."""
        if normal_call:
            self.assertEqual(self.server.wait_for_result("normal-call", timeout=timeout),
                             {"error": REFUSED.format("plugin:webview|print")})
        self.assertIsNone(self.app.process.poll(), "the app ended during the attack")
        self.press_close_button(self.wait_for_window())
        self.assertEqual(self.app.wait_for_exit(), 0, self.app.stderr_lines[-10:])

    def resize_delays(self, window, resizes):
        """Resizes the window a few times, and gives the seconds each took until the shell
        reported the new size, which needs its main thread."""
        delays = []
        base = self.window_size(window)[0]
        for step in range(resizes):
            count = self.app.event_count()
            width = base + 40 * (step + 1)
            started = time.monotonic()
            self.display.xdotool("windowsize", window, str(width), "700")
            self.app.wait_for_event("shell://resize", lambda size: size["width"] == width,
                                    after=count, timeout=10)
            delays.append(time.monotonic() - started)
        return delays

    def print_hold(self, window, moment, resizes=3):
        """Prints how long the window took at most to answer a resize at this moment of the
        attack. The goal is under a second; a figure, not a bound."""
        held = max(self.resize_delays(window, resizes))
        print(f"\n{type(self).__name__}, {moment}: the window answered a resize within "
              f"{held:.2f} s")

    def open_menu_by_click(self, window):
        """Clicks the menu bar's first menu, which opens it, then closes it again."""
        self.click(window, 20, 10)
        poll(lambda: len(self.app_windows()) > 1, DEFAULT_TIMEOUT, "the menu to open")
        self.key(window, "Escape")
        poll(lambda: len(self.app_windows()) == 1, DEFAULT_TIMEOUT, "the menu to close")


class KeyListener(HostileCase):
    start_page = "hostile/key_listener.html"

    def test_no_page_listener_ever_sees_the_invoke_key(self):
        results = self.server.wait_for_result("key-listener", timeout=60)
        refusals = [{"error": REFUSED.format("plugin:webview|print")},
                    {"error": "Command no_such_command not found"},
                    {"error": "data not found"}]
        self.assertEqual(results["primary"], refusals)
        self.assertEqual(results["fallback"], refusals)
        # The page saw every fallback message go by, and nothing it saw is a key.
        self.assertGreaterEqual(results["messagesSeen"], 3)
        self.assertGreater(results["candidates"], 0)
        self.assertEqual(results["answeredProbes"], 0)
        self.assert_still_serving()


def resident_kib(pid, field="VmRSS"):
    """The resident memory of a process, in KiB: VmRSS now, or VmHWM, the most it held
    since start or since reset_peak."""
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    return 0


def reset_peak(pid):
    """Sets a process's peak resident memory (VmHWM) back to what it holds now."""
    with open(f"/proc/{pid}/clear_refs", "w") as clear:
        clear.write("5")


class LargeRequests(HostileCase):
    start_page = "hostile/large_requests.html"
    seconds = 20

    def setUp(self):
        super().setUp()
        self.server.page_data["seconds"] = self.seconds

    def test_the_window_stays_responsive_while_very_large_requests_are_read(self):
        window = self.wait_for_window()
        self.server.wait_for_result("large-started", timeout=60)
        before = resident_kib(self.app.process.pid)
        # While the requests stream in: the window follows resizes at once, which needs
        # the main thread, and its menu opens from the keyboard.
        delays = self.resize_delays(window, 6)
        self.key(window, "F10")
        poll(lambda: len(self.app_windows()) > 1, 5, "the menu to open")
        self.key(window, "Escape")
        counts = self.server.wait_for_result("large-requests", timeout=self.seconds + 60)
        after = resident_kib(self.app.process.pid)
        print(f"\nlarge requests in {self.seconds} s: {counts}; resize answered within "
              f"{max(delays):.2f} s at most; shell process resident memory "
              f"{before // 1024} MiB -> {after // 1024} MiB")
        self.assertGreater(counts["underLimit"], 0)
        answers = counts["answers"]
        answered = lambda start: sum(n for text, n in answers.items() if text.startswith(start))
        # A wrong key is never answered, whatever the body: the engine is told the load
        # failed.
        self.assertEqual(answers, {"failed: TypeError": counts["overLimit"] + counts["malformed"]})
        self.assert_still_serving()



class Floods(HostileCase):
    start_page = "hostile/flood.html"
    calls = 20000
    wrong_key = 5000

    def setUp(self):
        super().setUp()
        self.server.page_data.update(calls=self.calls, wrongKey=self.wrong_key)

    def test_floods_of_refused_and_wrong_key_calls(self):
        memory = {}
        for count, name in enumerate(["start", "scheme", "fallback", "wrongKey"], start=1):
            phase = self.server.wait_for_result("flood-phase", timeout=300, count=count)
            self.assertEqual(phase["name"], name)
            memory[name] = resident_kib(self.app.process.pid)
            if "settled" in phase:
                self.assertEqual(phase["settled"], self.calls, name)
                print(f"\n{name}: {self.calls} refused calls settled in {phase['seconds']:.1f} s "
                      f"({self.calls / phase['seconds']:.0f}/s)", end="")
            self.server.page_data["next"] = name
        print(f"\nwrong keys: {self.wrong_key} requests sent; shell process resident memory "
              + ", ".join(f"{name} {kib // 1024} MiB" for name, kib in memory.items()))
        self.server.wait_for_result("flood", timeout=120)
        # Once warm, refusing calls takes no lasting memory; a generous bound, not a figure.
        if not harness.sanitized_build():
            self.assertLess(memory["fallback"] - memory["scheme"], 64 * 1024)
        # The wrong-key lines are bounded to about one a second, whatever the flood.
        wrong_lines = [line for line in self.app.shell_stderr() if "invoke key" in line]
        self.assertLess(len(wrong_lines), 60, wrong_lines[:3])
        self.assert_still_serving()


class ReloadsInTheMiddleOfCalls(HostileCase):
    start_page = "hostile/reload_mid_call.html"

    def test_answers_to_a_document_that_went_away_find_nothing_and_harm_nothing(self):
        self.assertEqual(self.server.wait_for_result("reloads", timeout=120), 6)
        self.assert_still_serving()


class CrossOriginFrame(HostileCase):
    start_page = "hostile/frame_host.html"
    other_site = True

    def test_a_frame_of_another_site_reaches_neither_the_bridge_nor_the_relay(self):
        results = self.other.wait_for_result("frame-attack", timeout=60)
        self.assertEqual(results, {
            "ownBridge": "undefined", "ownIpc": "undefined", "ownHandlers": "undefined",
            "parentBridge": "SecurityError", "parentIpc": "SecurityError",
            "parentEvent": "SecurityError", "ownEvent": "boolean", "topPostMessage": "undefined",
            "wrongKeyFetch": "TypeError",
        })
        # The app's page goes on calling as before.
        self.assertEqual(self.server.wait_for_result("host-after-frame"),
                         REFUSED.format("plugin:webview|print"))
        self.assert_still_serving()


class MadeUpReservedKeys(HostileCase):
    start_page = "hostile/made_up_keys.html"

    def test_made_up_quit_close_and_full_screen_keys_do_nothing(self):
        window = self.wait_for_window()
        size = self.window_size(window)
        self.server.wait_for_result("made-up-keys", timeout=60)
        self.assertIsNone(self.app.process.poll(), "a made-up key ended the app")
        self.assertEqual(self.visible_windows(), [window])
        self.assertEqual(self.window_size(window), size)
        self.assert_still_serving()


class ReservedKeysInFrames(AppTestCase):
    """A real click puts the focus in a frame that cancels every key and lets no listener
    after its own see it: one written in place (srcdoc) or one of another site. Quit,
    Close Window and Full Screen act all the same, at once."""

    start_page = "hostile/frame_keys.html"
    other_site = True
    other_host = FOREIGN_HOST
    launch = False
    FRAMES = {"srcdoc": "about:", "other site": "https:"}

    def focus_frame(self, frame):
        """Starts the app with that frame and clicks into it; the frame's server."""
        self.server.page_data["frame"] = "srcdoc" if frame == "srcdoc" else "other"
        server = self.server if frame == "srcdoc" else self.other
        ready = len(server.results_named("frame-ready"))
        focused = len(server.results_named("frame-focused"))
        self.app = self.start_app()
        window = self.wait_for_window()
        self.assertEqual(server.wait_for_result("frame-ready", count=ready + 1),
                         self.FRAMES[frame])
        width, height = self.window_size(window)
        self.click(window, width // 2, height // 2)
        server.wait_for_result("frame-focused", count=focused + 1)
        return window, server

    def press_cancelled(self, window, server, keys, key):
        """Presses keys with the focus in the frame, once the frame has cancelled key."""
        before = len(server.results_named("frame-cancelled"))
        self.key(window, keys)
        wait_until(lambda: key in server.results_named("frame-cancelled")[before:],
                   DEFAULT_TIMEOUT, f"the frame cancelling {key}", server.condition)

    def assert_cancelled_then_ended(self, window, server, keys, key):
        self.press_cancelled(window, server, keys, key)
        # At once: the frame neither hangs nor hands the key back, so nothing else would
        # end the app within this time.
        self.assertEqual(self.app.wait_for_exit(timeout=10), 0)

    def test_quit_and_close_window_end_the_app_with_the_focus_in_the_frame(self):
        for frame in self.FRAMES:
            for keys, key in (("ctrl+q", "q"), ("ctrl+w", "w")):
                with self.subTest(frame=frame, keys=keys):
                    window, server = self.focus_frame(frame)
                    self.assert_cancelled_then_ended(window, server, keys, key)

    def test_full_screen_toggles_once_per_press_with_the_focus_in_the_frame(self):
        for frame in self.FRAMES:
            with self.subTest(frame=frame):
                window, server = self.focus_frame(frame)
                for full in (True, False):
                    self.press_cancelled(window, server, "F11", "F11")
                    poll(lambda: ("_NET_WM_STATE_FULLSCREEN" in window_state(self.display, window))
                         == full, DEFAULT_TIMEOUT, f"full screen {'on' if full else 'off'}")
                self.assert_cancelled_then_ended(window, server, "ctrl+q", "q")


class WorkThatGrowsFasterThanItsInput(HostileCase):
    """Inputs that took time with the square of their size held the window for seconds
    to minutes; each is now read in time proportional to it. The figures are printed;
    the bound only tells a held window from a working one."""

    def held_up(self, result):
        figures = self.server.wait_for_result(result, timeout=120)
        print(f"\n{result}: the next call took {figures['after']:.0f} ms "
              f"(one before it {figures['before']:.0f} ms)")
        self.assertLess(figures["after"], 10000)
        self.assert_still_serving()


class FrameOfSpaces(WorkThatGrowsFasterThanItsInput):
    start_page = "hostile/frame_of_spaces.html"

    def test_a_frame_sent_to_a_long_opaque_path_does_not_hold_the_window(self):
        self.held_up("frame-of-spaces")


class ManyHeaders(WorkThatGrowsFasterThanItsInput):
    start_page = "hostile/many_headers.html"

    def test_a_fallback_message_with_many_headers_does_not_hold_the_window(self):
        self.held_up("many-headers")


class WrongKeyBodies(HostileCase):
    start_page = "hostile/wrong_key_host.html"
    other_site = True

    def test_large_bodies_with_a_wrong_key_cost_the_shell_nothing(self):
        self.wait_for_window()
        before = resident_kib(self.app.process.pid)
        peak = before
        def done():
            nonlocal peak
            peak = max(peak, resident_kib(self.app.process.pid))
            return self.other.results_named("wrong-key-bodies")
        ends = poll(done, 120, "the frame's wrong-key bodies")[0]
        held = self.server.wait_for_result("host-call-after-bodies", timeout=60)
        print(f"\n40 wrong-key bodies of 15 MiB: {ends}; shell process resident memory "
              f"{before // 1024} MiB, at most {peak // 1024} MiB; the next call took "
              f"{held:.0f} ms")
        # Every request is let go of by the engine, as a failed load, and none is answered.
        self.assertEqual(ends, {"TypeError": 40})
        if not harness.sanitized_build():
            self.assertLess(peak - before, 100 * 1024)
        self.assert_still_serving()


class CookieBomb(HostileCase, AccessibleCase):
    """400 cookies of 4 KB for a year. From the next launch on, a server that takes no more
    than 16 KiB of request header, as production servers do, turns every request away: the
    shell says why and offers to clear the site's website data, the user's press over
    AT-SPI clears it, the app comes back, and the launch after that is normal."""

    start_page = "hostile/cookie_bomb.html"
    other_site = True
    # Who stores the bomb (see cookie_bomb.html), and how the server turns the frontend
    # away: with a status, or with the connection closed before an answer (None).
    bomb = None
    turned_away_status = None

    def prepare_pages(self):
        self.server.page_data["bomb"] = self.bomb

    def quit(self):
        self.key(self.wait_for_window(), "ctrl+q")
        self.assertEqual(self.app.wait_for_exit(), 0)

    def stored_cookie_hosts(self):
        """The hosts the cookie store on disk keeps cookies for, with how many each."""
        store = Path(self.display.env["XDG_DATA_HOME"]) / APPLICATION_ID / "cookies.sqlite"
        with closing(sqlite3.connect(store)) as database:
            return dict(database.execute("SELECT host, COUNT(*) FROM moz_cookies GROUP BY host"))

    def survive_the_bomb(self):
        self.assertEqual(self.server.wait_for_result("launch", timeout=60), {"cookies": 0})
        self.assertGreaterEqual(self.server.wait_for_result("bombed"), 400)
        if self.bomb == "app":
            self.other.wait_for_result("kept")
        self.quit()

        # The next launch: the frontend is turned away, and the shell says why.
        self.server.page_data["bomb"] = None
        self.server.header_limit = 16 * 1024
        self.server.turned_away_status = self.turned_away_status
        self.app = self.start_app()
        window = self.wait_for_window()
        self.app.wait_for_event("offline-page",
                                lambda payload: payload["reason"] == "website-data-too-large",
                                timeout=60)
        self.assertEqual(self.server.turned_away[:1], ["/desktop"])
        self.print_hold(window, "the page about the website data shown")
        # Each failed attempt shows nothing new: the retry is turned away as well, and the
        # page and its button stay until the button is pressed.
        wait_until(lambda: len(self.server.turned_away) >= 2, 30, "a retry turned away",
                   self.server.condition)
        self.assertEqual(self.app.events_named("offline-page"),
                         [{"window": "main", "reason": "website-data-too-large"}])

        def pressed():
            result = self.activate("push button", "Clear Website Data")
            return result if result and result["found"] else None
        self.assertEqual(poll(pressed, DEFAULT_TIMEOUT, "the Clear Website Data button"),
                         {"found": True, "action": "press", "done": True})
        self.app.wait_for_event("offline-page", lambda payload: payload["reason"] is None)
        self.assertEqual(self.server.wait_for_result("launch", count=2), {"cookies": 0})
        self.print_hold(window, "the app back")
        self.server.wait_for_result("normal-call")
        self.quit()
        return self.stored_cookie_hosts()

    def the_launch_after_is_normal(self):
        self.app = self.start_app()
        self.assertEqual(self.server.wait_for_result("launch", count=3), {"cookies": 0})
        self.assertEqual(self.server.wait_for_result("normal-call", count=2),
                         {"error": REFUSED.format("plugin:webview|print")})
        self.assertEqual(self.app.events_named("offline-page"), [])
        self.assert_still_serving(normal_call=False)


class CookieBombFromTheAppsPage(CookieBomb):
    bomb = "app"
    turned_away_status = 431
    # The page goes on to another site, which keeps a cookie of its own.
    other_host = FOREIGN_HOST

    def test_a_cookie_bomb_of_the_apps_page_is_told_and_cleared_and_nothing_else(self):
        kept = self.survive_the_bomb()
        self.assertEqual(kept, {FOREIGN_HOST: 1})
        self.the_launch_after_is_normal()


class CookieBombFromAnotherHostOfTheSite(CookieBomb):
    bomb = "other"
    turned_away_status = None

    def test_a_cookie_bomb_for_the_whole_site_is_told_and_cleared(self):
        self.assertEqual(self.survive_the_bomb(), {})
        self.the_launch_after_is_normal()


class FrameOfAnotherSite(HostileCase):
    """The app's page holds a frame of another site on the right half of the window, and
    keeps the left half for itself."""

    other_site = True
    other_host = FOREIGN_HOST

    def window_with_the_frame(self):
        """The window, once the frame is ready."""
        window = self.wait_for_window()
        self.other.wait_for_result("frame-ready", timeout=60)
        return window

    def click_half(self, window, half):
        """A real click in the middle of the frame's half ("frame") or the app's ("app")."""
        width, height = self.window_size(window)
        self.click(window, width * (3 if half == "frame" else 1) // 4, height // 2)


class CaptureFromAFrameOfAnotherSite(FrameOfAnotherSite):
    start_page = "hostile/capture_host.html"

    def test_a_frame_of_another_site_gets_no_capture_whatever_its_allow_says(self):
        window = self.window_with_the_frame()
        # A click in the frame lets it ask for the screen.
        self.click_half(window, "frame")
        self.assertEqual(self.other.wait_for_result("frame-capture"), {
            "camera": "NotAllowedError", "microphone": "NotAllowedError",
            "devicesNamed": False, "screen": "NotAllowedError"})
        # Beside the frame, the app's page is refused too: the engine does not say which
        # document asks. Alone, it is granted everything.
        self.assertEqual(self.server.wait_for_result("app-beside"), {"camera": "NotAllowedError"})
        self.server.wait_for_result("app-ready")
        self.click_half(window, "app")
        self.assertEqual(self.server.wait_for_result("app-alone"), {
            "camera": "granted", "microphone": "granted", "devicesNamed": True,
            "screen": "granted"})
        self.print_hold(window, "after the requests")
        self.assert_still_serving()


class PointerFromAFrameOfAnotherSite(FrameOfAnotherSite):
    start_page = "hostile/pointer_host.html"

    def test_one_escape_gives_the_pointer_and_the_menu_back(self):
        window = self.window_with_the_frame()
        # Another site's frame may have the full screen, never the pointer.
        self.click_half(window, "frame")
        self.assertEqual(self.other.wait_for_result("frame-pointer"), {
            "lock": "refused", "fullscreenRequest": "taken", "locked": False, "fullscreen": True})
        self.key(window, "Escape")
        self.assertEqual(self.other.wait_for_result("frame-pointer", count=2), {"released": True})
        self.server.wait_for_result("app-ready")
        self.open_menu_by_click(window)
        self.print_hold(window, "after the frame's full screen")

        # The app's own page may have both, and one Escape ends both.
        self.click_half(window, "app")
        self.assertEqual(self.server.wait_for_result("app-pointer"), {
            "lock": "taken", "fullscreenRequest": "taken", "locked": True, "fullscreen": True})
        self.key(window, "Escape")
        self.assertEqual(self.server.wait_for_result("app-pointer", count=2), {"released": True})
        self.open_menu_by_click(window)
        self.print_hold(window, "after the app's full screen")
        self.assert_still_serving(normal_call=False)


def statement_pdf(pages):
    """A PDF document of that many pages, each with one line of text."""
    objects = ["<< /Type /Catalog /Pages 2 0 R >>",
               "<< /Type /Pages /Kids [{}] /Count {} >>".format(
                   " ".join(f"{3 + 2 * page} 0 R" for page in range(pages)), pages)]
    for page in range(pages):
        text = f"BT /F1 24 Tf 72 720 Td (Statement, page {page + 1}) Tj ET"
        objects.append(f"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] "
                       f"/Contents {4 + 2 * page} 0 R /Resources << /Font << /F1 << /Type /Font "
                       f"/Subtype /Type1 /BaseFont /Helvetica >> >> >> >>")
        objects.append(f"<< /Length {len(text)} >>\nstream\n{text}\nendstream")
    document = b"%PDF-1.4\n"
    offsets = []
    for number, body in enumerate(objects, start=1):
        offsets.append(len(document))
        document += f"{number} 0 obj\n{body}\nendobj\n".encode()
    table = len(document)
    document += f"xref\n0 {len(objects) + 1}\n0000000000 65535 f \n".encode()
    document += "".join(f"{offset:010d} 00000 n \n" for offset in offsets).encode()
    document += (f"trailer\n<< /Size {len(objects) + 1} /Root 1 0 R >>\nstartxref\n{table}\n"
                 f"%%EOF\n").encode()
    return document


class PrintFromThePdfViewer(HostileCase, AccessibleCase):
    start_page = "hostile/statement_link.html"

    def prepare_pages(self):
        self.server.routes["/hostile/statement.pdf"] = (
            200, {"Content-Type": "application/pdf"}, statement_pdf(9))

    def test_the_pdf_viewers_print_button_and_ctrl_p_open_no_dialog(self):
        window = self.wait_for_window()
        self.server.wait_for_result("link-shown")
        width, height = self.window_size(window)
        self.click(window, width // 2, height // 2)
        self.server.wait_for_request("/hostile/statement.pdf")
        # The engine's own viewer shows the statement's nine pages, each a landmark of its
        # own; its buttons and keys work from then on.
        def nine_pages(tree):
            return any(node["role"] == "landmark" and
                       node["name"].replace("\u2068", "").replace("\u2069", "") == "Page 9"
                       for node in objects(tree))
        self.accessible_tree(nine_pages, "the statement's ninth page")
        # Ctrl+P reaches the viewer once a click gave it the keyboard; the viewer prepares
        # every page for printing before it asks the engine to print.
        self.click(window, width // 2, height // 2)
        self.key(window, "ctrl+p")
        self.app.wait_for_event("print-refused")
        self.assertEqual(self.app_windows(), [window])
        self.print_hold(window, "after Ctrl+P")
        # The viewer's own Print button, pressed as assistive technology does.
        after = self.app.event_count()
        self.assertEqual(self.activate("push button", "Print"),
                         {"found": True, "action": "press", "done": True})
        self.app.wait_for_event("print-refused", after=after)
        self.assertEqual(self.app_windows(), [window])
        self.assert_still_serving(normal_call=False)


TOO_MANY_MESSAGES = ("too many messages are waiting to be answered; send this one again once "
                     "some are answered")
MESSAGE_TOO_LONG = "message is larger than the limit of 16777216 bytes"


class MessageBudget(HostileCase):
    start_page = "hostile/message_budget.html"

    def test_fallback_calls_over_the_limit_or_the_documents_budget_are_refused_at_once(self):
        refused = {"error": REFUSED.format("plugin:webview|print")}
        self.assertEqual(self.server.wait_for_result("message-budget", timeout=90), {
            "overLimit": {"error": MESSAGE_TOO_LONG},
            "whileFull": {"error": TOO_MANY_MESSAGES},
            "afterAnswer": refused,
            "small": {"sent": 256, "refusal": TOO_MANY_MESSAGES},
            "afterSmall": refused,
        })
        self.assert_still_serving()


class MessageFloods(HostileCase):
    """Fallback messages posted without waiting, each just under the message limit, or one
    far over it. The figures are printed, not asserted: the longest gap between the
    page's frames (the shell's main thread takes every frame), the next call's wait and
    the growth of the shell's process at its peak."""

    result = None

    def attack(self, **page_data):
        """Starts the page's attack once the shell's memory is measured; the page's figures,
        and the figures every case prints, as text."""
        self.server.page_data.update(page_data)
        self.wait_for_window()
        self.server.wait_for_result(self.result + "-ready", timeout=60)
        pid = self.app.process.pid
        reset_peak(pid)
        before = resident_kib(pid)
        self.server.page_data["go"] = True
        figures = self.server.wait_for_result(self.result, timeout=90)
        growth = max(0, resident_kib(pid, "VmHWM") - before) / 1024
        return figures, (f"longest frame gap {figures['longestGap']:.0f} ms; the next call "
                         f"took {figures['next']:.0f} ms (one before {figures['before']:.0f} "
                         f"ms); the shell's process {before / 1024:.0f} MiB, at its peak "
                         f"{growth:.0f} MiB more")


class QueuedMessages(MessageFloods):
    start_page = "hostile/message_queue.html"
    result = "message-queue"

    def queue(self, messages):
        figures, shown = self.attack(messages=messages)
        print(f"\n{messages} messages of {figures['bytes'] / 2**20:.2f} MiB: {figures['taken']} "
              f"taken, refused at once {figures['refusals'] or 'none'}, posted in "
              f"{figures['posted']:.0f} ms, all answered in {figures['seconds']:.1f} s; {shown}")
        self.assertEqual(figures["answered"], figures["taken"])
        self.assertGreater(figures["taken"], 0)
        self.assertEqual(list(figures["refusals"]), [TOO_MANY_MESSAGES])
        self.assertEqual(figures["taken"] + figures["refusals"][TOO_MANY_MESSAGES], messages)
        self.assert_still_serving()

    def test_20_messages_just_under_the_limit(self):
        self.queue(20)

    def test_100_messages_just_under_the_limit(self):
        self.queue(100)


class OversizeMessage(MessageFloods):
    start_page = "hostile/oversize_message.html"
    result = "oversize-message"

    def oversize(self, mebibytes):
        figures, shown = self.attack(mebibytes=mebibytes)
        print(f"\none message of {mebibytes} MiB: {figures['posted']}; {shown}")
        self.assertEqual(figures["posted"], MESSAGE_TOO_LONG)
        self.assert_still_serving()

    def test_one_message_of_256_mib(self):
        self.oversize(256)

    def test_one_message_of_512_mib(self):
        self.oversize(512)
