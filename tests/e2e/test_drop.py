"""File drags onto the window: real drags from another program under Xvfb.

The shell takes every file drag itself and raises shell://drag-enter, -over, -drop and
-leave; the page's own drop handling must never run, so the test page (a text field
filling the window) must see no drag events and its field must stay empty.
"""

from pathlib import Path

from harness import AppTestCase, DragSource

# The drag events as letters, so that their order reads as one string.
LETTERS = {"shell://drag-enter": "E", "shell://drag-over": "O",
           "shell://drag-drop": "D", "shell://drag-leave": "L"}
# A point on the bare desktop, left of the app's centred window and below the source.
OFF_WINDOWS = ("100", "600")


class FileDrops(AppTestCase):
    start_page = "drop/target.html"

    def setUp(self):
        super().setUp()
        # A space and a non-ASCII letter: the URI carries both percent-encoded.
        self.file = Path(self.workdir) / "Zoë notes.txt"
        self.file.write_text("notes\n")
        self.window = self.wait_for_window()
        self.server.wait_for_result("loaded")

    def start_drag(self, **options):
        """Opens the drag source, presses on it and moves past the drag threshold."""
        self.source = DragSource(self.display, [self.file.as_uri()], **options)
        self.addCleanup(self.source.close)
        self.display.xdotool("mousemove", "--window", self.source.window, "--sync", "100", "100")
        self.display.xdotool("mousedown", "1")
        for step in range(1, 5):
            self.display.xdotool("mousemove", "--window", self.source.window, "--sync",
                                 str(100 + 8 * step), "100")
        self.source.wait_for("begin")

    def move_over_window(self, x, y):
        self.display.xdotool("mousemove", "--window", self.window, "--sync", str(x), str(y))

    def drag_events(self):
        """The drag events so far: their letters in order, and their payloads by letter."""
        events = self.app.events_among(LETTERS)
        payloads = {}
        for name, payload in events:
            payloads.setdefault(LETTERS[name], []).append(payload)
        return "".join(LETTERS[name] for name, _ in events), payloads

    def drop_and_wait(self):
        self.display.xdotool("mouseup", "1")
        self.assertEqual(self.source.wait_for("end"),
                         {"event": "end", "succeeded": True, "action": "copy"})
        self.app.wait_for_event("shell://drag-drop")

    def test_a_dropped_file_reaches_the_shell_and_not_the_page(self):
        self.start_drag()
        self.move_over_window(300, 300)
        self.app.wait_for_event("shell://drag-enter")
        # Out onto the desktop: the drag leaves and nothing is dropped.
        self.display.xdotool("mousemove", "--sync", *OFF_WINDOWS)
        self.app.wait_for_event("shell://drag-leave")
        self.assertRegex(self.drag_events()[0], r"^EO*L$")
        # Back in, over the field, and dropped.
        after = self.app.event_count()
        self.move_over_window(260, 280)
        self.app.wait_for_event("shell://drag-enter", after=after)
        for step in range(1, 4):
            self.move_over_window(260 + 20 * step, 280 + 10 * step)
        self.app.wait_for_event("shell://drag-over", after=after,
                                matches=lambda payload: payload["position"]["x"] == 320)
        self.drop_and_wait()

        # A real click beside the drop: the page handles it after anything the drag made
        # it do, and reports what it saw and where the click landed, which places the web
        # view in the window.
        self.click(self.window, 400, 500)
        page = self.server.wait_for_result("clicked")
        self.assertEqual(page["seen"], [], "the page saw drag events or its field changed")
        self.assertEqual(page["field"], "")
        self.assertEqual(page["page"], "/desktop")
        self.assertEqual(len(self.server.results_named("loaded")), 1, "the page was replaced")

        sequence, payloads = self.drag_events()
        self.assertRegex(sequence, r"^EO*LEO+D$")
        # Positions are the pointer in the page's coordinates, numbers with a fraction;
        # the web view starts below the menu bar.
        left, top = 400 - page["x"], 500 - page["y"]
        self.assertEqual(left, 0)
        self.assertGreater(top, 0)

        def position(x, y):
            return {"x": x - left, "y": y - top}
        path = str(self.file)
        self.assertEqual(payloads["E"], [{"paths": [path], "position": position(300, 300)},
                                         {"paths": [path], "position": position(260, 280)}])
        self.assertEqual(payloads["D"], [{"paths": [path], "position": position(320, 310)}])
        for position in [p["position"] for p in payloads["E"] + payloads["O"] + payloads["D"]]:
            self.assertIsInstance(position["x"], float)
            self.assertIsInstance(position["y"], float)
        self.assertEqual(payloads["L"], [None])
        # The shell read the dragged files and nothing else.
        data = [line["target"] for line in self.source.events() if line["event"] == "data"]
        self.assertEqual(set(data), {"text/uri-list"})

    def test_paths_handed_over_after_the_drop_still_enter_first(self):
        # The source keeps the paths the shell asks for on entering until the drop was
        # made, so the pointer moves and the drop reach the shell before them.
        self.start_drag(answer_after_drop=True)
        self.move_over_window(300, 300)
        self.source.wait_for("data")
        for step in range(1, 3):
            self.move_over_window(300 + 20 * step, 300)
        self.drop_and_wait()

        sequence, payloads = self.drag_events()
        self.assertRegex(sequence, r"^EO*D$")
        self.assertEqual(payloads["E"][0]["paths"], [str(self.file)])
        self.assertEqual(payloads["E"][0]["position"]["x"], 300)
        self.assertEqual(payloads["D"][0]["paths"], [str(self.file)])
        self.assertEqual(payloads["D"][0]["position"]["x"], 340)
