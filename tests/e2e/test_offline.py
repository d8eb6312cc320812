"""What the window shows when the frontend cannot be: the shell's offline page, and the
app back on its own once it can be shown again."""

import urllib.parse

from harness import AppTestCase, TestServer

UNREACHABLE = ("server-unreachable", "no-connection")


class OfflineCase(AppTestCase):
    start_page = "offline/app.html"
    launch = False

    def wait_for_offline(self, reasons, after=0, timeout=60):
        return self.app.wait_for_event(
            "offline-page", lambda payload: payload["reason"] in reasons, after=after,
            timeout=timeout)["reason"]

    def wait_for_app_back(self, after=0, timeout=30):
        self.app.wait_for_event("offline-page", lambda payload: payload["reason"] is None,
                                after=after, timeout=timeout)


class FrontendDown(OfflineCase):
    def test_down_at_launch_shows_the_offline_page_then_the_app_on_its_own(self):
        self.server.stop()
        self.app = self.start_app()
        self.wait_for_window()
        self.wait_for_offline(UNREACHABLE)
        self.server.start()
        # Retried by itself, with no action from the user.
        self.wait_for_app_back()
        self.assertIn("token", self.server.wait_for_result("loaded"))

    def test_connections_cut_at_launch_show_the_offline_page_and_f5_tries_again_at_once(self):
        self.server.cutting = True
        self.app = self.start_app()
        window = self.wait_for_window()
        self.wait_for_offline(UNREACHABLE)
        # Attempts at launch and after 1, 2 and 4 s: the next one waits 8 s.
        self.server.wait_for_connections(4)
        self.server.cutting = False
        self.key(window, "F5")
        self.wait_for_app_back(timeout=6)
        self.server.wait_for_result("loaded")

    def test_a_slow_frontend_is_waited_for(self):
        self.server.delay = 4
        self.app = self.start_app()
        self.server.wait_for_result("loaded")
        self.assertEqual(self.app.events_named("offline-page"), [])

    def test_a_server_error_for_the_frontend_shows_the_offline_page_then_the_app(self):
        self.server.routes["/desktop"] = (503, {"Content-Type": "text/html"},
                                          b"<p>the server's own error page</p>")
        self.app = self.start_app()
        self.wait_for_offline({"service-trouble"})
        # Still failing: the page stays and attempts go on.
        self.server.wait_for_request("/desktop", count=3)
        del self.server.routes["/desktop"]
        self.wait_for_app_back()
        self.server.wait_for_result("loaded")
        self.assertEqual(len(self.app.events_named("offline-page")), 2)


class UntrustedCertificate(OfflineCase):
    trusted_certificate = False

    def test_an_untrusted_certificate_shows_the_offline_page_and_never_the_page(self):
        self.app = self.start_app()
        self.wait_for_offline({"not-secure"})
        # Attempts go on and fail the same way: the page stays as it is, and no request
        # ever got through.
        self.server.wait_for_connections(self.server.connections + 2)
        self.assertEqual(self.server.requests, [])
        self.assertEqual(self.app.events_named("offline-page"), [{"window": "main",
                                                                   "reason": "not-secure"}],
                         [event for event in self.app.events if event[0] != "shell://resize"])


class FailedNavigation(OfflineCase):
    def test_a_mailto_navigation_keeps_the_page_and_what_was_typed(self):
        self.app = self.start_app()
        window = self.wait_for_window()
        token = self.server.wait_for_result("loaded")["token"]
        self.display.xdotool("windowfocus", "--sync", window)
        self.display.xdotool("type", "draft")
        after = self.server.wait_for_result("after")
        self.assertEqual(after["token"], token)
        self.assertEqual(after["field"], "draft")
        self.assertEqual(urllib.parse.urlsplit(after["href"]).path, "/desktop")
        self.assertEqual(self.server.requests_for("/desktop"), ["/desktop"])
        self.assertEqual(self.app.events_named("offline-page"), [])
