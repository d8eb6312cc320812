"""The named events the window raises, driven by real pointer drags on the window
manager's frame."""

import subprocess

from harness import AppTestCase


class WindowEvents(AppTestCase):
    def frame_extents(self, window):
        """The frame's left, right, top and bottom widths around the window."""
        result = subprocess.run(["xprop", "-id", window, "_NET_FRAME_EXTENTS"], env=self.display.env,
                                capture_output=True, text=True, check=True)
        return [int(value) for value in result.stdout.split("=")[1].split(",")]

    def drag(self, start, steps):
        """Presses the primary button at start and moves by each (dx, dy) in turn."""
        x, y = start
        self.display.xdotool("mousemove", "--sync", str(x), str(y))
        self.display.xdotool("mousedown", "1")
        for dx, dy in steps:
            x, y = x + dx, y + dy
            self.display.xdotool("mousemove", "--sync", str(x), str(y))
        self.display.xdotool("mouseup", "1")

    def events_since(self, count):
        return self.app.events_among(("shell://resize", "shell://move"), after=count)

    def test_start_events_then_right_edge_resizes_title_bar_moves_and_left_edge_does_both(self):
        window = self.wait_for_window()
        self.server.wait_for_result("loaded")
        # The window is placed centred: the first position counts as a move, and the
        # size it was created with raises nothing.
        placed = self.app.wait_for_event("shell://move")
        self.app.wait_for_event("shell://focus")
        self.assertEqual(self.app.events[:3], [("shell://window-created", {"label": "main"}),
                                               ("shell://webview-created", {"label": "main"}),
                                               ("shell://move", placed)])
        self.assertEqual(self.app.events_named("shell://resize"), [])
        left, right, top, _ = self.frame_extents(window)
        width, height = self.window_size(window)

        # The frame's right edge, dragged 100 pixels right in five steps.
        before = self.app.event_count()
        self.drag((placed["x"] + left + width + right - 1, placed["y"] + top + height // 2),
                  [(20, 0)] * 5)
        self.app.wait_for_event("shell://resize", lambda size: size["width"] == 1200, after=before)
        resized = self.events_since(before)
        self.assertTrue(resized)
        for event, size in resized:
            self.assertEqual(event, "shell://resize")
            self.assertEqual(size["height"], 780)

        # The title bar, dragged 60 left and 40 down.
        before = self.app.event_count()
        self.drag((placed["x"] + 300, placed["y"] + top // 2), [(-20, 0)] * 3 + [(0, 20)] * 2)
        target = {"x": placed["x"] - 60, "y": placed["y"] + 40}
        self.app.wait_for_event("shell://move", lambda position: position == target, after=before)
        moved = self.events_since(before)
        self.assertEqual({event for event, _ in moved}, {"shell://move"})
        # An unchanged position is never reported twice in a row.
        positions = [position for _, position in moved]
        self.assertTrue(all(a != b for a, b in zip(positions, positions[1:])), positions)

        # The frame's left edge, dragged 60 pixels left: wider, and further left.
        before = self.app.event_count()
        self.drag((target["x"], target["y"] + top + height // 2), [(-20, 0)] * 3)
        self.app.wait_for_event("shell://resize", lambda size: size["width"] == 1260, after=before)
        moved_left = {"x": target["x"] - 60, "y": target["y"]}
        self.app.wait_for_event("shell://move", lambda position: position == moved_left,
                                after=before)
        # The drag resizes and moves the frame: the resize is raised first. (The window
        # manager may place the frame a little after it resized the window, so a later
        # step's move can follow on its own.)
        both = self.events_since(before)
        self.assertEqual(both[0][0], "shell://resize", both)
