"""The page bridge in the real web view: its globals, both transports and the gate."""

import os
import signal
from pathlib import Path

from harness import OTHER_HOST, AppTestCase, TestServer, poll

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
        # The call that cannot be sent takes its two callbacks with it.
        self.assertEqual(results["bigintLeftCallbacks"], 0)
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
        self.assertEqual(results["fallbackOrder"],
                         [f"Command no_such_command_{name} not found" for name in "abcd"])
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


def descendants(pid):
    """The process ids below this one, with their command names."""
    children = {}
    for stat in Path("/proc").glob("[0-9]*/stat"):
        try:
            text = stat.read_text()
        except OSError:
            continue
        # The name is in parentheses and may hold spaces; the parent follows the state.
        name = text[text.index("(") + 1:text.rindex(")")]
        parent = int(text[text.rindex(")") + 2:].split()[1])
        children.setdefault(parent, []).append((int(stat.parent.name), name))
    found, queue = [], [pid]
    while queue:
        for child in children.get(queue.pop(), []):
            found.append(child)
            queue.append(child[0])
    return found


def ended(pid):
    """Whether the process is gone or only waits to be reaped."""
    try:
        text = Path(f"/proc/{pid}/stat").read_text()
    except OSError:
        return True
    return text[text.rindex(")") + 2] == "Z"


class NetworkProcessKilled(AppTestCase):
    start_page = "bridge/network.html"

    def test_loads_and_both_transports_work_after_the_network_process_is_killed(self):
        answered = {
            "scheme": {"error": REFUSED.format("plugin:window|internal_toggle_maximize")},
            "messageHandler": {"error": "Command no_such_command not found"},
            "subresource": 200,
        }
        self.assertEqual(self.server.wait_for_result("before"), answered)
        self.server.wait_for_result("waiting")
        network = [pid for pid, name in descendants(self.app.process.pid)
                   if name.startswith("WebKitNetwork")]
        self.assertEqual(len(network), 1, descendants(self.app.process.pid))
        os.kill(network[0], signal.SIGKILL)
        poll(lambda: ended(network[0]), 10, "the network process to end")

        self.key(self.wait_for_window(), "n")
        self.assertEqual(self.server.wait_for_result("after"), answered)


class UnsendablePayloads(AppTestCase):
    start_page = "bridge/unsendable.html"

    def test_every_call_whose_payload_cannot_be_sent_is_rejected_on_both_transports(self):
        results = self.server.wait_for_result("unsendable", timeout=90)
        expected_errors = {
            "deepArrays": "RangeError",
            "deepArraysInAnObject": "RangeError",
            "deepObjects": "RangeError",
            "throwingToJSON": "Error",
            "cycle": "TypeError",
            "bigint": "TypeError",
        }
        for transport in ("scheme", "messageHandler"):
            for payload, error in expected_errors.items():
                with self.subTest(transport=transport, payload=payload):
                    self.assertEqual(results[transport][payload],
                                     {"outcome": error, "leftCallbacks": 0})
            self.assertEqual(results[transport]["ordinary"],
                             {"error": "Command no_such_command not found"}, transport)
        # A payload that cannot be sent says nothing about the scheme: the calls stayed on
        # it until the page itself blocked it.
        self.assertEqual(results["warningsOnScheme"], 0, results["warnings"])
        self.assertEqual(len(results["warnings"]), 1, results["warnings"])


class WireForms(AppTestCase):
    start_page = "bridge/wire_forms.html"

    def test_payloads_are_written_in_their_wire_forms_and_getters_run_once(self):
        results = self.server.wait_for_result("wire-forms", timeout=60)
        self.assertEqual(results.pop("getterReads"), 1)
        for name, result in results.items():
            with self.subTest(payload=name):
                self.assertTrue(result["same"], result)


class JsonOfCalls(AppTestCase):
    start_page = "bridge/json.html"

    def test_what_json_stringify_writes_is_taken_and_other_text_is_refused_by_place(self):
        results = self.server.wait_for_result("json", timeout=90)
        not_found = {"error": "Command no_such_command not found"}
        for transport in ("scheme", "messageHandler"):
            for call in ("halfAnEmoji", "deepest"):
                with self.subTest(transport=transport, call=call):
                    self.assertEqual(results[transport][call], not_found)
        self.assertEqual(results["wideOnTheMessageHandler"], not_found)
        # The shell's limit lies beyond the deepest value the page can write, which it can
        # post by hand.
        print(f"\nJSON.stringify writes arrays nested {results['deepestStringify']} deep, "
              f"{results['deepestWithReplacer']} with a replacer, as the bridge calls it")
        self.assertLess(results["deepestStringify"], 65536)
        self.assertEqual(results["deepestByHand"], not_found)
        # The description names the place and the fault, and none of the page's text.
        self.assertEqual(results["tooDeep"],
                         f"invalid JSON at byte {results['prefixLength'] + 65535}: arrays and "
                         "objects nested deeper than 65536 levels")
        self.assertEqual(results["unclosed"],
                         f"invalid JSON at byte {results['unclosedLength']}: unexpected end of "
                         "the text")
