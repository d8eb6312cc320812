"""Pages that attack the shell from the page, in the real app: after each the app still
runs, answers a normal call, and quits with status 0."""

import time

import harness
from harness import DEFAULT_TIMEOUT, AppTestCase, poll, wait_until
from test_menu import window_state

REFUSED = "Command {} not allowed by ACL"


class HostileCase(AppTestCase):
    """Each hostile page ends by going on to hostile/normal_call.html (afterAttack in
    harness.js), a fresh document that makes one ordinary call."""

    def assert_still_serving(self, timeout=60):
        """The normal call was answered, the app still runs, and closing its window ends
        it with 0."""
        self.assertEqual(self.server.wait_for_result("normal-call", timeout=timeout),
                         {"error": REFUSED.format("plugin:webview|print")})
        self.assertIsNone(self.app.process.poll(), "the app ended during the attack")
        self.press_close_button(self.wait_for_window())
        self.assertEqual(self.app.wait_for_exit(), 0, self.app.stderr_lines[-10:])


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


def resident_kib(pid):
    """The resident memory of a process, in KiB."""
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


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
        delays = []
        for step in range(6):
            count = self.app.event_count()
            width = 900 + 40 * step
            started = time.monotonic()
            self.display.xdotool("windowsize", window, str(width), "700")
            self.app.wait_for_event("shell://resize", lambda size: size["width"] == width,
                                    after=count, timeout=5)
            delays.append(time.monotonic() - started)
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
