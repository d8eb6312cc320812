"""History by keyboard: Alt+Left and Alt+Right, and the keyboard's Back and Forward keys,
go back and forward once the page has seen the key and let it go by, whatever document
the window shows, the engine's own PDF viewer included; a key the page cancelled or made
up moves nothing."""

from harness import FOREIGN_HOST, AppTestCase

# The links of history/first.html, top to bottom, each a quarter of the page.
OTHER_SITE, OWN_PDF, CANCELS, MAKES_UP = range(4)
PDF = "/history/statement.pdf"


class HistoryKeys(AppTestCase):
    start_page = "history/first.html"
    other_site = True
    other_host = FOREIGN_HOST

    def follow(self, link):
        """Clicks one of the first page's links, once the page is shown."""
        window = self.wait_for_window()
        self.assertEqual(self.server.wait_for_result("page"), "first")
        width, height = self.window_size(window)
        self.click(window, width // 2, height * (2 * link + 1) // 8)
        return window

    def test_alt_arrows_and_the_back_and_forward_keys_after_a_link_to_another_site(self):
        window = self.follow(OTHER_SITE)
        self.assertEqual(self.other.wait_for_result("page"), "other")
        for visit, (back, forward) in enumerate(
                (("alt+Left", "alt+Right"), ("XF86Back", "XF86Forward")), start=2):
            with self.subTest(back=back, forward=forward):
                self.key(window, back)
                self.assertEqual(self.server.wait_for_result("page", count=visit), "first")
                self.key(window, forward)
                self.assertEqual(self.other.wait_for_result("page", count=visit), "other")

    def test_alt_arrows_in_the_engines_pdf_viewer(self):
        window = self.follow(OWN_PDF)
        # The first page goes once the statement's document has taken its place.
        self.server.wait_for_result("left")
        self.server.wait_for_request(PDF)
        self.key(window, "alt+Left")
        self.assertEqual(self.server.wait_for_result("page", count=2), "first")
        self.key(window, "alt+Right")
        self.server.wait_for_result("left", count=2)
        self.server.wait_for_request(PDF, count=2)

    def assert_stayed(self, mode):
        self.assertEqual(self.server.wait_for_result("still-here"), mode)
        self.assertEqual(self.server.results_named("page"), ["first", "stays"])
        self.assertEqual(len(self.server.requests_for("/desktop")), 1)

    def test_a_page_that_cancels_alt_left_stays_where_it_is(self):
        window = self.follow(CANCELS)
        self.assertEqual(self.server.wait_for_result("page", count=2), "stays")
        self.key(window, "alt+Left")
        self.assertEqual(self.server.wait_for_result("cancelled"), "ArrowLeft")
        self.assert_stayed("?cancel")

    def test_made_up_history_keys_do_nothing(self):
        self.follow(MAKES_UP)
        self.assertEqual(self.server.wait_for_result("made-up"), 2)
        self.assert_stayed("?make-up")
