"""What a page may do in the main window's web view, in the real app."""

import subprocess
from pathlib import Path

from harness import DEFAULT_TIMEOUT, WINDOW_TITLE, AppTestCase, TimedOut, poll


def heartbeat_tokens_after(server, more):
    """Waits for more heartbeats than have arrived so far, and returns the tokens of the
    documents that sent any: one token means the page neither left nor reloaded."""
    seen = len(server.results_named("beat"))
    server.wait_for_result("beat", count=seen + more)
    return {beat["token"] for beat in server.results_named("beat")}


class WithOtherSite(AppTestCase):
    """A second server on another port: another site, as far as the app can tell."""

    other_site = True

    def assert_one_window_titled(self, window):
        self.assertEqual(self.app_windows(), [window])
        self.assertEqual(self.display.xdotool("getwindowname", window).stdout.strip(), WINDOW_TITLE)


class Navigation(WithOtherSite):
    start_page = "web_view/nav.html"

    def test_other_sites_open_in_the_same_window_under_its_own_title(self):
        window = self.wait_for_window()
        start = self.server.wait_for_result("loaded")
        self.assertEqual(start["step"], "start")
        self.assertNotEqual(start["title"], WINDOW_TITLE)

        # A real click on a link to the other site replaces the page.
        width, height = self.window_size(window)
        self.click(window, width // 2, height // 2)
        self.other.wait_for_request("/web_view/nav.html?step=link")
        followed = self.other.wait_for_result("loaded")
        self.assertEqual(followed, {"step": "link", "origin": self.other.origin,
                                    "title": "Somebody else's page"})
        self.assert_one_window_titled(window)

        # That page's script then sends the window back to the first site.
        back = self.server.wait_for_result("loaded", count=2)
        self.assertEqual(back["step"], "script")
        self.assert_one_window_titled(window)


class NewWindows(AppTestCase):
    start_page = "web_view/new_window.html"

    def test_new_window_link_and_window_open_open_nothing(self):
        window = self.wait_for_window()
        # From the page's own script, without a user gesture.
        self.assertEqual(self.server.wait_for_result("loaded"), {"script-open": None})
        # With real clicks: a target=_blank link on the left, window.open on the right.
        width, height = self.window_size(window)
        self.click(window, width // 4, height // 2)
        self.assertEqual(self.server.wait_for_result("clicked"), "blank-link")
        self.click(window, width * 3 // 4, height // 2)
        self.assertEqual(self.server.wait_for_result("clicked", count=2), {"window-open": None})

        tokens = heartbeat_tokens_after(self.server, 3)
        self.assertEqual(len(tokens), 1, "the page reloaded")
        self.assertEqual(self.server.results_named("loaded"), [{"script-open": None}])
        self.assertEqual(self.server.requests_for("/web_view/never.html"), [])
        self.assertEqual(self.app_windows(), [window])


class Downloads(AppTestCase):
    start_page = "web_view/download.html"
    launch = False

    def test_download_link_and_attachment_save_nothing_and_keep_the_page(self):
        # Anything the web view saved would land in this folder or under this home.
        work = Path(self.workdir)
        downloads, home = work / "downloads", work / "home"
        downloads.mkdir()
        home.mkdir()
        config = Path(self.display.env["XDG_CONFIG_HOME"])
        (config / "user-dirs.dirs").write_text(f'XDG_DOWNLOAD_DIR="{downloads}"\n')
        self.display.env["HOME"] = str(home)
        self.server.routes["/web_view/attachment.csv"] = (
            200, {"Content-Type": "text/plain", "Content-Disposition": 'attachment; filename="report.csv"'},
            b"a,b\n1,2\n")
        self.server.routes["/web_view/report.bin"] = (
            200, {"Content-Type": "application/octet-stream"}, b"\x00\x01binary")
        self.app = self.start_app()

        window = self.wait_for_window()
        self.server.wait_for_result("loaded")
        width, height = self.window_size(window)
        self.click(window, width // 2, height // 2)
        self.assertEqual(self.server.wait_for_result("clicked"), "download-link")
        # The page then navigates to the attachment and the unshowable file on its own.
        self.server.wait_for_request("/web_view/attachment.csv")
        self.server.wait_for_request("/web_view/report.bin")

        tokens = heartbeat_tokens_after(self.server, 3)
        self.assertEqual(len(tokens), 1, "the page went away or reloaded")
        self.assertEqual(len(self.server.results_named("loaded")), 1)
        saved = [str(path) for folder in (downloads, home) for path in folder.rglob("*")
                 if path.name.startswith(("saved", "report"))]
        self.assertEqual(saved, [])
        self.assertEqual(self.app_windows(), [window])


class MailAndPhoneLinks(AppTestCase):
    """A handler of the test's own, in the case's data directories, is the desktop's
    handler for mailto: and tel:; it writes each address it is given to a file."""

    start_page = "web_view/addresses.html"
    MAIL = "mailto:accountant@example.com?subject=Receipts"
    PHONE = "tel:+49301234567"

    def prepare_pages(self):
        self.opened = Path(self.workdir) / "opened.txt"
        handler = Path(self.workdir) / "open-address"
        handler.write_text(f'#!/bin/sh\nprintf "%s\\n" "$1" >> "{self.opened}"\n')
        handler.chmod(0o755)
        applications = Path(self.display.env["XDG_DATA_HOME"]) / "applications"
        applications.mkdir(parents=True)
        (applications / "halvardine-test-addresses.desktop").write_text(
            "[Desktop Entry]\nType=Application\nName=Addresses\nNoDisplay=true\n"
            f"Exec={handler} %u\nMimeType=x-scheme-handler/mailto;x-scheme-handler/tel;\n")
        (Path(self.display.env["XDG_CONFIG_HOME"]) / "mimeapps.list").write_text(
            "[Default Applications]\n"
            "x-scheme-handler/mailto=halvardine-test-addresses.desktop\n"
            "x-scheme-handler/tel=halvardine-test-addresses.desktop\n")

    def opened_addresses(self, count):
        def written():
            lines = self.opened.read_text().splitlines() if self.opened.exists() else []
            return [lines] if len(lines) >= count else None
        return poll(written, DEFAULT_TIMEOUT, f"{count} addresses opened")[0]

    def test_real_clicks_open_mail_and_phone_links_once_on_the_desktop_and_keep_the_page(self):
        window = self.wait_for_window()
        self.assertEqual(self.server.wait_for_result("loaded"), "made-up click")
        width, height = self.window_size(window)
        self.click(window, width // 4, height // 2)
        self.assertEqual(self.server.wait_for_result("clicked"), "mail")
        self.assertEqual(self.opened_addresses(1), [self.MAIL])
        # The timer's ask comes from the mail link's click: it is waited for, so that on a
        # loaded machine it cannot come after the phone link's click and be taken for it.
        self.assertEqual(self.server.wait_for_result("asked-again"), "mail")
        self.click(window, width * 3 // 4, height // 2)
        self.assertEqual(self.server.wait_for_result("clicked", count=2), "phone")
        # The page's own click opened nothing, and the mail link's second ask, from a timer
        # its click started, nothing either: by the phone's turn it would have been written.
        self.assertEqual(self.opened_addresses(2), [self.MAIL, self.PHONE])
        tokens = heartbeat_tokens_after(self.server, 2)
        self.assertEqual(len(tokens), 1, "the page went away or reloaded")
        self.assertEqual(self.server.results_named("loaded"), ["made-up click"])
        self.assertEqual(self.app_windows(), [window])


class ScriptDialogs(AppTestCase):
    start_page = "web_view/dialogs.html"

    def test_alert_confirm_and_prompt_return_at_once_without_a_panel(self):
        window = self.wait_for_window()
        answers = self.server.wait_for_result("dialogs")
        self.assertEqual({key: answers[key] for key in ("alert", "confirm", "prompt")},
                         {"alert": "undefined", "confirm": False, "prompt": None})
        self.assertLess(answers["milliseconds"], 2000)
        self.assertEqual(self.app_windows(), [window])


class AssetsAndCapture(WithOtherSite):
    start_page = "web_view/capabilities.html"

    # Requested URL, and the asset the answer names: the path as written, without
    # the query or the fragment.
    ASSETS = [
        ("shell://localhost/some/path?x=1#y", "/some/path"),
        ("shell://localhost/index.html", "/index.html"),
        ("shell://localhost/a%20b/c.js#top", "/a%20b/c.js"),
    ]

    def prepare_pages(self):
        for server in (self.server, self.other):
            server.page_data["assets"] = [url for url, _ in self.ASSETS]

    def test_asset_scheme_answers_its_error_to_the_app_only(self):
        self.wait_for_window()
        own = self.server.wait_for_result("assets")
        self.assertEqual(own["origin"], self.server.origin)
        for url, path in self.ASSETS:
            with self.subTest(url=url):
                self.assertEqual(own["assets"][url], {"status": 500,
                                                      "statusText": "Internal Server Error",
                                                      "type": "text/plain",
                                                      "text": f"asset not found: {path}"})
        remote = self.other.wait_for_result("assets")
        self.assertEqual(remote["origin"], self.other.origin)
        for url, _ in self.ASSETS:
            with self.subTest(remote=url):
                # The same answer read from here fails: its Access-Control-Allow-Origin names
                # the app's origin (the page above read it), neither a wildcard nor this page.
                self.assertEqual(remote["assets"][url], {"error": "TypeError"})

    def test_camera_is_refused_to_other_sites(self):
        self.wait_for_window()
        own = self.server.wait_for_result("capture")["result"]
        remote = self.other.wait_for_result("capture")["result"]
        # The test build gives the web view the engine's mock camera, so both requests
        # reach the app's decision: the app's own page may, another site may not.
        self.assertEqual(own, "granted")
        self.assertEqual(remote, "NotAllowedError")


class CaptureOnTheWayOut(WithOtherSite):
    start_page = "web_view/capture_race.html"

    def test_a_page_leaving_for_the_app_is_judged_as_itself(self):
        self.wait_for_window()
        self.other.wait_for_result("ready")
        # The app's server holds its answer back, so the window's load of the app's
        # address has started but not committed while the other site's page asks.
        self.server.delay = 3.0
        self.other.page_data["go"] = True
        asked = self.other.wait_for_result("capture")
        self.assertEqual(asked["origin"], self.other.origin)
        # The engine in use cancels a page's capture requests itself once that page's
        # window starts a load ("TypeError"), before the app is asked; an engine that
        # asks instead gets the app's refusal, judged on the committed page.
        self.assertIn(asked["result"], ("NotAllowedError", "TypeError"))
        self.server.delay = 0.0
        self.assertEqual(self.server.wait_for_result("back")["origin"], self.server.origin)


class UploadFields(AppTestCase):
    start_page = "web_view/upload.html"

    def prepare_pages(self):
        self.home = Path(self.workdir) / "home"
        self.home.mkdir()
        self.display.env["HOME"] = str(self.home)

    def wait_for_windows(self, window, count, timeout=DEFAULT_TIMEOUT):
        """The app's visible windows beside the main one, once there are count of them."""
        def others():
            found = [other for other in self.app_windows() if other != window]
            return [found] if len(found) == count else None
        return poll(others, timeout, f"{count} windows beside the main window")[0]

    def open_chooser(self, window, field):
        """Clicks the upload field and returns the dialog window it opens."""
        top = self.window_size(window)[1] - field["innerHeight"]
        self.click(window, field["x"], field["y"] + top)
        return self.wait_for_windows(window, 1)[0]

    def choose(self, window, field, typed):
        """Opens the dialog and types a file's name into its location, as a path of its
        own or relative to the folder the dialog shows, and opens it."""
        dialog = self.open_chooser(window, field)
        self.display.xdotool("windowfocus", "--sync", dialog)
        self.display.xdotool("key", "ctrl+l")
        self.display.xdotool("type", "--delay", "20", typed)
        # The name typed may first be offered as a completion, which Return takes;
        # the next Return opens it.
        for _ in range(3):
            self.display.xdotool("key", "Return")
            try:
                self.wait_for_windows(window, 0, timeout=3)
                break
            except TimedOut:
                pass

    def test_upload_field_opens_a_modal_open_dialog_cancel_gives_none_and_confirm_the_file(self):
        window = self.wait_for_window()
        field = self.server.wait_for_result("field")
        chosen = Path(self.workdir) / "tax return 2026.txt"
        chosen.write_text("figures")

        dialog = self.open_chooser(window, field)
        self.assertEqual(self.display.xdotool("getwindowname", dialog).stdout.strip(), "Open File")
        transient = subprocess.run(["xprop", "-id", dialog, "WM_TRANSIENT_FOR"], env=self.display.env,
                                   capture_output=True, text=True).stdout
        self.assertIn(hex(int(window)), transient)
        self.display.xdotool("windowfocus", "--sync", dialog)
        self.display.xdotool("key", "Escape")
        self.assertEqual(self.server.wait_for_result("cancel"), [])
        self.wait_for_windows(window, 0)

        self.choose(window, field, str(chosen))
        self.assertEqual(self.server.wait_for_result("change"), [chosen.name])

    def test_the_dialog_opens_at_home_first_then_where_the_last_upload_was(self):
        # A file of the same name in both folders: the one a bare name opens tells which
        # folder the dialog showed.
        receipts = Path(self.workdir) / "receipts"
        receipts.mkdir()
        for folder in (self.home, receipts):
            (folder / "statement.txt").write_text(folder.name)
        (receipts / "march.txt").write_text("march")
        window = self.wait_for_window()
        field = self.server.wait_for_result("field")
        for count, (typed, content) in enumerate(
                (("statement.txt", "home"), (str(receipts / "march.txt"), "march"),
                 ("statement.txt", "receipts")), start=1):
            with self.subTest(typed=typed):
                self.choose(window, field, typed)
                self.assertEqual(self.server.wait_for_result("content", count=count), content)
