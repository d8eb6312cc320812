"""Drag regions and zoom keys in the real web view: what the page's own scripts do with
real presses, and that their refused commands surface only as unhandled rejections."""

from harness import DEFAULT_TIMEOUT, AppTestCase, TimedOut, poll

START_DRAGGING = "Command plugin:window|start_dragging not allowed by ACL"
TOGGLE_MAXIMIZE = "Command plugin:window|internal_toggle_maximize not allowed by ACL"
SET_ZOOM = "Command plugin:webview|set_webview_zoom not allowed by ACL"

# Which element is pressed, where, and whether the press is a drag-region press.
DRAG_REGION_ROWS = [
    ("bare", "corner", True),                   # the marked element itself
    ("bare-child", "centre", False),            # a bare mark covers no descendant
    ("true", "centre", True),                   # "true" is the same as a bare mark
    ("deep-child", "centre", True),             # "deep" covers descendants
    ("deep-button", "centre", False),           # a clickable element keeps its clicks
    ("deep-opt-out", "centre", False),          # "false" opts out inside a deep region
    ("deep-role", "centre", False),             # a clickable role
    ("deep-editable", "centre", False),         # contenteditable
    ("deep-tabindex", "centre", False),         # focusable by tab
    ("deep-tabindex-minus", "centre", True),    # tabindex -1 is not clickable
    ("deep-link-opt-in", "centre", True),       # a clickable element marked itself
    ("in-shadow", "centre", True),              # the walk crosses a shadow root
    ("plain", "centre", False),                 # no mark anywhere
    ("deep-button-other-value", "centre", True),  # another value passes the question on
]


class PageTestCase(AppTestCase):
    def rejections(self):
        return self.server.results_named("rejection")

    def wait_for_rejections(self, count):
        self.server.wait_for_result("rejection", count=count)
        return self.rejections()


class DragRegions(PageTestCase):
    start_page = "conveniences/drag-regions.html"

    def press(self, window, point, button="1", repeat=1):
        x, y = point
        self.display.xdotool("mousemove", "--window", window, str(x), str(y + self.top))
        self.display.xdotool("click", "--repeat", str(repeat), "--delay", "80", button)

    def test_presses_on_regions_start_a_refused_drag_and_others_pass_through(self):
        window = self.wait_for_window()
        fixtures = self.server.wait_for_result("fixtures")
        points = fixtures["points"]
        # The web view sits below the menu bar.
        self.top = self.window_size(window)[1] - fixtures["innerHeight"]
        presses = 0
        expected_rejections = []
        for name, where, drags in DRAG_REGION_ROWS:
            with self.subTest(name):
                self.press(window, points[name][where])
                presses += 1
                seen = self.server.wait_for_result("mousedown", count=presses)
                self.assertEqual(seen["target"], name)
                self.assertEqual((seen["prevented"], seen["propagated"]), (drags, not drags))
                if drags:
                    expected_rejections.append(START_DRAGGING)
                    self.wait_for_rejections(len(expected_rejections))

        # A double press on a region: the first starts a drag, the second toggles
        # maximise, both refused.
        self.press(window, points["true"]["centre"], repeat=2)
        presses += 2
        second = self.server.wait_for_result("mousedown", count=presses)
        self.assertEqual((second["detail"], second["prevented"]), (2, True))
        expected_rejections += [START_DRAGGING, TOGGLE_MAXIMIZE]

        # Another button on a region is no drag (last: it opens the page's context menu).
        self.press(window, points["true"]["centre"], button="3")
        presses += 1
        seen = self.server.wait_for_result("mousedown", count=presses)
        self.assertEqual((seen["button"], seen["prevented"]), (2, False))

        rejections = self.wait_for_rejections(len(expected_rejections))
        self.assertEqual(len(rejections), len(expected_rejections))
        for message, expected in zip(rejections, expected_rejections):
            self.assertIn(expected, message)
        self.assertEqual(self.server.results_named("error"), [])


class ZoomKeys(PageTestCase):
    start_page = "conveniences/zoom.html"
    zoom_hotkeys = True

    def test_zoom_keys_and_ctrl_wheel_ask_for_zoom_and_are_refused(self):
        window = self.wait_for_window()
        self.server.wait_for_result("loaded")
        keys = ["ctrl+equal", "ctrl+plus", "ctrl+minus", "ctrl+0", "ctrl+a"]
        for count, key in enumerate(keys, start=1):
            self.key(window, key)
            self.server.wait_for_result("keydown", count=count)
        # Every zoom key asked once; Ctrl+A asked nothing.
        rejections = self.wait_for_rejections(4)
        # The wheel with Control held zooms instead of scrolling.
        self.display.xdotool("mousemove", "--window", window, "--sync", "300", "300")
        self.display.xdotool("keydown", "ctrl")
        self.display.xdotool("click", "5")
        self.display.xdotool("keyup", "ctrl")
        self.assertEqual(self.server.wait_for_result("wheel"), {"ctrl": True, "prevented": True})
        rejections = self.wait_for_rejections(5)
        self.assertEqual(len(rejections), 5)
        for message in rejections:
            self.assertIn(SET_ZOOM, message)
        # Without Control the wheel scrolls as usual.
        self.display.xdotool("click", "5")
        self.assertEqual(self.server.wait_for_result("wheel", count=2),
                         {"ctrl": False, "prevented": False})
        self.assertGreater(self.server.wait_for_result("scrolled"), 0)
        self.assertEqual(len(self.rejections()), 5)


class NoZoomKeys(PageTestCase):
    start_page = "conveniences/zoom.html"

    def test_without_the_switch_zoom_keys_ask_for_nothing(self):
        window = self.wait_for_window()
        self.server.wait_for_result("loaded")
        self.key(window, "ctrl+equal")
        self.key(window, "ctrl+minus")
        self.server.wait_for_result("keydown", count=2)
        self.display.xdotool("mousemove", "--window", window, "--sync", "300", "300")

        # A wheel turned in the first moments after the load can be lost before it reaches
        # the page when the app runs slowly (as under the sanitizers): the wheel is turned
        # again each second until the page has seen one.
        def wheel_with_control():
            self.display.xdotool("keydown", "ctrl")
            self.display.xdotool("click", "5")
            self.display.xdotool("keyup", "ctrl")
            try:
                return self.server.wait_for_result("wheel", timeout=1)
            except TimedOut:
                return None

        # No zoom listener is there to take the wheel from the page.
        wheel = poll(wheel_with_control, DEFAULT_TIMEOUT, "a wheel event in the page")
        self.assertEqual(wheel, {"ctrl": True, "prevented": False})
        self.assertEqual(self.rejections(), [])
