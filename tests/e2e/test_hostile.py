"""Pages that attack the shell from the page, in the real app: after each the app still
runs, answers a normal call, and quits with status 0."""

from harness import AppTestCase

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
        self.assertEqual(self.app.wait_for_exit(), 0)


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
