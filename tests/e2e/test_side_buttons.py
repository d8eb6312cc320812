"""The mouse's back and forward buttons: page events first, then history."""

from harness import AppTestCase


class SideButtons(AppTestCase):
    start_page = "side/first.html"

    def follow_link(self, y):
        window = self.wait_for_window()
        self.assertEqual(self.server.wait_for_result("page"), "first")
        self.display.xdotool("mousemove", "--window", window, "200", str(y), "click", "1")
        self.assertEqual(self.server.wait_for_result("page", count=2), "second")

    def test_back_button_goes_back_and_forward_button_forward(self):
        self.follow_link(100)
        self.display.xdotool("click", "8")
        self.assertEqual(self.server.wait_for_result("side"), {"type": "mousedown", "button": 3})
        self.assertEqual(self.server.wait_for_result("side", count=2),
                         {"type": "mouseup", "button": 3, "cancelled": False})
        self.assertEqual(self.server.wait_for_result("page", count=3), "first")
        self.display.xdotool("click", "9")
        self.assertEqual(self.server.wait_for_result("page", count=4), "second")

    def test_a_cancelled_mouseup_does_not_go_back(self):
        window = self.wait_for_window()
        self.assertEqual(self.server.wait_for_result("page"), "first")
        self.display.xdotool("mousemove", "--window", window, "200", "300", "click", "1")
        self.server.wait_for_request("/side/second.html?cancel")
        self.display.xdotool("mousemove", "--window", window, "200", "150")
        self.server.wait_for_result("page", count=2)
        self.display.xdotool("click", "8")
        self.assertEqual(self.server.wait_for_result("side", count=2),
                         {"type": "mouseup", "button": 3, "cancelled": True})
        self.assertEqual(self.server.wait_for_result("still-here"), "/side/second.html")
        self.assertEqual(len(self.server.results_named("page")), 2)
