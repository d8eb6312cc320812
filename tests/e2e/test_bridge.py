"""The page bridge in the real web view: its globals, both transports and the gate."""

from harness import OTHER_HOST, AppTestCase, TestServer

REFUSED = "Command {} not allowed by ACL"


class BridgeSurface(AppTestCase):
    start_page = "bridge/surface.html"

    def test_page_surface_and_refusals(self):
        results = self.server.wait_for_result("surface")
        self.assertTrue(results["locked"])
        self.assertTrue(results["assignmentIgnored"])
        self.assertTrue(results["deleteFails"])
        self.assertEqual(results["convertFileSrc"], "asset://localhost/a%20b%2Fc")
        self.assertEqual(results["osPath"], {"sep": "/", "delimiter": ":"})
        self.assertEqual(results["noPayload"], {"error": REFUSED.format("plugin:webview|print")})
        self.assertEqual(results["withPayload"],
                         {"error": REFUSED.format("plugin:window|start_dragging")})
        self.assertEqual(results["appCommand"], {"error": "Command no_such_command not found"})
        self.assertEqual(results["print"], {"error": REFUSED.format("plugin:webview|print")})
        self.assertTrue(results["bigint"]["error"].startswith("TypeError"), results["bigint"])
        self.assertEqual(results["bigintLeftCallbacks"], 2)
        self.assertEqual(results["channelFetch"], {"error": "data not found"})
        # A frame inside the page gets none of the bridge.
        self.assertEqual(results["frame"], {"isShell": "undefined", "ipc": "undefined"})


class BridgeTransports(AppTestCase):
    start_page = "bridge/transports.html"

    def test_primary_then_fallback_and_a_wrong_key_goes_unanswered(self):
        results = self.server.wait_for_result("transports")
        refused = {"error": REFUSED.format("plugin:window|internal_toggle_maximize")}
        # From the app's HTTPS page the scheme answers: an HTTPS page may not fetch from
        # a scheme the engine does not know as secure, and would fall back at once.
        self.assertEqual(results["protocol"], "https:")
        self.assertEqual(results["primary"], refused)
        self.assertEqual(results["warningsAfterPrimary"], 0)
        self.assertEqual(results["fallback"], refused)
        self.assertEqual(results["fallbackAgain"], {"error": "Command no_such_command not found"})
        # The forced failure moved the document to the message handler once, and said so.
        self.assertEqual(len(results["warnings"]), 1, results["warnings"])
        self.assertTrue(results["warnings"][0].startswith("IPC custom protocol failed"))
        self.assertEqual(results["wrongKey"], "TypeError")
        self.assertEqual(results["wrongMethod"],
                         {"status": 405, "statusText": "Method Not Allowed"})
        lines = self.app.shell_stderr()
        self.assertEqual(len(lines), 1, lines)
        self.assertNotIn("not-the-key-of-this-launch", lines[0])


class UnusualPageAddress(AppTestCase):
    launch = False
    QUERY_AND_FRAGMENT = "?tab=a|b&r=[1]^{2}#/r/{id}|[x]^"

    def test_a_fallback_call_from_an_address_with_unescaped_delimiters_is_answered(self):
        address = self.server.origin + "/bridge/address.html" + self.QUERY_AND_FRAGMENT
        self.server.start_page = address
        self.app = self.start_app()
        results = self.server.wait_for_result("address")
        # The engine keeps these characters as they are, so the shell reads them so.
        self.assertEqual(results["href"], address)
        # Answered, and as the app's own page: the gate found the page local.
        self.assertEqual(results["appCommand"], {"error": "Command no_such_command not found"})
        self.assertEqual(results["groupCommand"], {"error": REFUSED.format("plugin:webview|print")})


class RemotePage(AppTestCase):
    launch = False

    def test_a_page_on_another_port_is_refused_everything_but_the_channel_fetch(self):
        remote = TestServer(host=OTHER_HOST)
        self.addCleanup(remote.close)
        self.server.start_page = remote.origin + "/bridge/remote.html"
        self.app = self.start_app()
        results = remote.wait_for_result("remote")
        self.assertEqual(results["appCommand"], {"error": REFUSED.format("no_such_command")})
        self.assertEqual(results["groupCommand"], {"error": REFUSED.format("plugin:webview|print")})
        self.assertEqual(results["channelFetch"], {"error": "data not found"})
