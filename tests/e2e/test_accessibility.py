"""The app as assistive technology sees it over AT-SPI: its name for people, its window,
menus and items by name, the page's document, and the offline page's button, reached and
pressed by name."""

import json
import subprocess
from pathlib import Path

from harness import APPLICATION_ID, DEFAULT_TIMEOUT, WINDOW_TITLE, AppTestCase, poll

PROBE = Path(__file__).resolve().parent / "accessibility_probe.py"
# Debian's pyatspi is for the system's Python.
SYSTEM_PYTHON = "/usr/bin/python3"


def objects(node):
    """Every object of a tree from the probe, depth first."""
    yield node
    for child in node["children"]:
        yield from objects(child)


class AccessibleCase(AppTestCase):
    accessibility = True

    def probe(self, *args):
        result = subprocess.run([SYSTEM_PYTHON, str(PROBE), *args], env=self.display.env,
                                capture_output=True, text=True, timeout=DEFAULT_TIMEOUT)
        self.assertEqual(result.returncode, 0, result.stderr)
        return json.loads(result.stdout)

    def accessible_tree(self, ready=lambda tree: True, what="the app's tree"):
        """The app's tree once ready(tree) holds: the bridge and the page's process
        register their objects as they come up."""
        def read():
            tree = self.probe("tree", str(self.app.process.pid))
            return tree if tree is not None and ready(tree) else None
        return poll(read, DEFAULT_TIMEOUT, what)

    def activate(self, role, name):
        return self.probe("activate", str(self.app.process.pid), role, name)



PAGE_TITLE = "A page with its own title"


def has_document(tree):
    """The page's document is there under its title: the engine can register the object
    before it has its name."""
    return any(node["role"] == "document web" and node["name"] == PAGE_TITLE
               for node in objects(tree))


# The menu bar as people hear it: each menu with its items, separators left out.
MENUS = {
    "File": ["Close Window", "Quit Halvardine"],
    "Edit": ["Undo", "Redo", "Cut", "Copy", "Paste", "Select All"],
    "View": ["Toggle Full Screen"],
    "Window": ["Minimize", "Maximize", "Close Window"],
    "Help": ["About Halvardine"],
}


class Named(AccessibleCase):
    def test_application_window_menus_and_page_are_reached_by_name(self):
        window = self.wait_for_window()
        self.server.wait_for_result("loaded")
        tree = self.accessible_tree(has_document, "the page's document")

        self.assertEqual((tree["role"], tree["name"]), ("application", "Halvardine"))
        frames = [child["name"] for child in tree["children"] if child["role"] == "frame"]
        self.assertEqual(frames, [WINDOW_TITLE])
        menus = {node["name"]: [item["name"] for item in node["children"]
                                if item["role"] != "separator"]
                 for node in objects(tree) if node["role"] == "menu"}
        self.assertEqual(menus, MENUS)
        documents = [node["name"] for node in objects(tree) if node["role"] == "document web"]
        self.assertEqual(documents, [PAGE_TITLE])

        # People read the name; the identifier stays what the desktop matches windows by.
        wm_class = subprocess.run(["xprop", "-id", window, "WM_CLASS"], env=self.display.env,
                                  capture_output=True, text=True, check=True).stdout
        self.assertIn(f'"{APPLICATION_ID}", "{APPLICATION_ID}"', wm_class)

        # A menu item does what it says when assistive technology activates it.
        self.assertTrue(self.activate("menu item", "About Halvardine")["done"])
        poll(lambda: self.display.xdotool("search", "--onlyvisible", "--name",
                                          "^About Halvardine$").stdout.split(),
             DEFAULT_TIMEOUT, "the About dialog")


class OfflinePage(AccessibleCase):
    launch = False

    def test_try_again_is_reached_and_pressed_by_name(self):
        self.server.cutting = True
        self.app = self.start_app()
        self.wait_for_window()
        self.app.wait_for_event("offline-page", lambda payload: payload["reason"] is not None,
                                timeout=60)
        # Each failed attempt shows the page afresh, with new objects: the button is
        # looked for until one is there to press. The server still cuts every connection,
        # so the window cannot have left the offline page by itself in the meantime.
        def pressed():
            result = self.activate("push button", "Try Again")
            return result if result and result["found"] else None
        self.assertEqual(poll(pressed, DEFAULT_TIMEOUT, "the Try Again button"),
                         {"found": True, "action": "press", "done": True})
        self.server.cutting = False
        self.app.wait_for_event("offline-page", lambda payload: payload["reason"] is None)
        self.server.wait_for_result("loaded")
