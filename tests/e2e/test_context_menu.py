"""The page's context menu: only entries that work in the shell's window, and spelling
suggestions for what the user types. The e2e build prints what became of every menu (the
entries the engine is left to show, read back from its menu, and those taken out)."""

from harness import DEFAULT_TIMEOUT, AppTestCase, poll

# Open a new window or start a download: the shell refuses both.
DEAD = {"open-link-in-new-window", "download-link-to-disk", "open-image-in-new-window",
        "download-image-to-disk", "open-video-in-new-window", "download-video-to-disk",
        "open-audio-in-new-window", "download-audio-to-disk", "open-frame-in-new-window"}


def actions(entries):
    return [entry["action"] for entry in entries]


class ContextMenuCase(AppTestCase):
    def right_click(self, window, page_height, point):
        """A real secondary click at a point of the page, given in the page's pixels; the
        web view sits at the bottom of the window, under the menu bar. Returns what the
        shell reported of the menu, once the menu is shown, then closes it."""
        shown = set(self.app_windows())
        after = self.app.event_count()
        _, height = self.window_size(window)
        self.display.xdotool("mousemove", "--window", window, str(point["x"]),
                             str(height - page_height + point["y"]))
        self.display.xdotool("click", "3")
        menu = self.app.wait_for_event("context-menu", after=after)
        if menu["kept"]:
            poll(lambda: set(self.app_windows()) - shown, DEFAULT_TIMEOUT, "the menu shown")
            self.display.xdotool("key", "Escape")
            poll(lambda: set(self.app_windows()) == shown, DEFAULT_TIMEOUT, "the menu closed")
        return menu


class PageTargets(ContextMenuCase):
    start_page = "context_menu/targets.html"

    def test_links_and_images_lose_new_window_and_download_entries_and_the_rest_stays(self):
        window = self.wait_for_window()
        page = self.server.wait_for_result("loaded")
        menus = {target: self.right_click(window, page["height"], page[target])
                 for target in ("link", "image", "field", "text")}
        for target, menu in menus.items():
            with self.subTest(target):
                kept = actions(menu["kept"])
                self.assertTrue(kept, menu)
                self.assertFalse(DEAD & set(kept), menu)
                self.assertNotEqual(kept[0], "separator", menu)
                self.assertNotEqual(kept[-1], "separator", menu)

        link = menus["link"]
        self.assertLessEqual({"open-link-in-new-window", "download-link-to-disk"},
                             set(actions(link["removed"])), link)
        self.assertIn("copy-link-to-clipboard", actions(link["kept"]), link)

        image = menus["image"]
        self.assertLessEqual({"open-image-in-new-window", "download-image-to-disk"},
                             set(actions(image["removed"])), image)
        self.assertLessEqual({"copy-image-to-clipboard", "copy-image-url-to-clipboard"},
                             set(actions(image["kept"])), image)

        # Editing and the clipboard stay whole in a field, and plain text loses nothing.
        field = menus["field"]
        self.assertEqual(field["removed"], [], field)
        self.assertLessEqual({"cut", "copy", "paste", "delete", "select-all"},
                             set(actions(field["kept"])), field)
        self.assertEqual(menus["text"]["removed"], [], menus["text"])


class Spelling(ContextMenuCase):
    start_page = "context_menu/spelling.html"

    def click_page(self, window, page_height, point):
        """A primary click at a point of the page, in the page's pixels."""
        _, height = self.window_size(window)
        self.click(window, point["x"], height - page_height + point["y"])

    def test_dictionaries_wait_for_a_text_field_and_a_misspelt_word_gets_suggestions(self):
        window = self.wait_for_window()
        page = self.server.wait_for_result("loaded")
        self.display.xdotool("windowfocus", "--sync", window)
        self.server.wait_for_result("focused")
        # A control that takes the focus but no text is no reason to read them. The page
        # reports the tick once a message of its own has been answered, which the shell
        # handles after anything the page's frames posted before it.
        self.click_page(window, page["height"], page["box"])
        self.assertTrue(self.server.wait_for_result("ticked")["focused"])
        self.assertEqual(self.app.events_among({"dictionaries-read"}), [])
        self.click_page(window, page["height"], page["field"])
        self.app.wait_for_event("dictionaries-read")
        self.display.xdotool("type", "recieve ")
        typed = self.server.wait_for_result("typed")
        self.assertEqual(typed["word"], "recieve")
        menu = self.right_click(window, page["height"], typed["centre"])
        guesses = [entry["label"] for entry in menu["kept"] if entry["action"] == "spelling-guess"]
        self.assertIn("receive", guesses, menu)
        self.assertLessEqual({"ignore-spelling", "learn-spelling", "paste"},
                             set(actions(menu["kept"])), menu)
