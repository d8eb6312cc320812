"""The shell's own texts in another language: the menu bar as assistive technology hears it
under LANGUAGE=de, its German mnemonics and unchanged accelerators, and the offline page in
German, pictured for people to look at."""

import subprocess
import time
from pathlib import Path

import harness
from harness import DEFAULT_TIMEOUT, App, poll
from test_accessibility import AccessibleCase, objects
from test_menu import window_state

# The menu bar as people hear it in German, separators left out.
GERMAN_MENUS = {
    "Datei": ["Fenster schließen", "Halvardine beenden"],
    "Bearbeiten": ["Rückgängig", "Wiederholen", "Ausschneiden", "Kopieren", "Einfügen",
                   "Alles auswählen"],
    "Ansicht": ["Vollbild ein/aus"],
    "Fenster": ["Minimieren", "Maximieren", "Fenster schließen"],
    "Hilfe": ["Über Halvardine"],
}


def german(env):
    """The session's environment with German asked for. C.UTF-8 is a locale every Debian
    system has; gettext honours LANGUAGE under it, so no German locale need be generated."""
    env = {key: value for key, value in env.items() if not key.startswith("LC_")}
    env.update(LANGUAGE="de", LANG="C.UTF-8")
    return env


class GermanCase(AccessibleCase):
    def start_app(self, **kwargs):
        app = App(self.program, german(self.display.env), **kwargs)
        self.addCleanup(app.close)
        return app


class GermanMenuBar(GermanCase):
    def menus(self, tree):
        return {node["name"]: [item["name"] for item in node["children"]
                               if item["role"] != "separator"]
                for node in objects(tree) if node["role"] == "menu"}

    def test_the_menu_bar_is_german_and_its_mnemonics_and_accelerators_work(self):
        window = self.wait_for_window()
        self.server.wait_for_result("loaded")
        tree = self.accessible_tree(lambda tree: self.menus(tree), "the menu bar")
        self.assertEqual(self.menus(tree), GERMAN_MENUS)

        # Alt+F opens Fenster, whose "x" is Maximieren.
        shown = set(self.app_windows())
        self.key(window, "alt+f")
        poll(lambda: set(self.app_windows()) - shown, DEFAULT_TIMEOUT, "the Fenster menu open")
        self.display.xdotool("key", "x")
        poll(lambda: "_NET_WM_STATE_MAXIMIZED_HORZ" in window_state(self.display, window),
             DEFAULT_TIMEOUT, "the window maximised")

        # The accelerators are the same in every language.
        self.key(window, "ctrl+q")
        self.assertEqual(self.app.wait_for_exit(), 0)


class GermanOfflinePage(GermanCase):
    launch = False

    def test_the_offline_page_is_german(self):
        self.server.cutting = True
        self.app = self.start_app()
        window = self.wait_for_window()
        self.app.wait_for_event("offline-page", lambda payload: payload["reason"] is not None,
                                timeout=60)

        def german_button():
            tree = self.accessible_tree(what="the app's tree")
            names = {node["name"] for node in objects(tree) if node["role"] == "push button"}
            return "Erneut versuchen" in names and "Try Again" not in names
        poll(german_button, DEFAULT_TIMEOUT, "the offline page's German button")

        # Every failed attempt shows the page afresh, so a picture may catch it blank: it
        # is taken again until the card the texts are on shows in it, at a point of its
        # left margin (the card is centred and 440 pixels wide at this window's size).
        width, height = self.window_size(window)
        margin = f"1x1+{width // 2 - 200}+{height // 2}"
        folder = Path(harness.BUILD_DIR) / "screenshots"
        folder.mkdir(exist_ok=True)
        path = folder / "offline-page-de.png"
        def pictured():
            time.sleep(0.2)  # nothing tells when the engine has finished drawing
            subprocess.run(["import", "-window", window, str(path)], env=self.display.env,
                           check=True, timeout=DEFAULT_TIMEOUT)
            pixel = subprocess.run(["convert", str(path), "-crop", margin, "-depth", "8",
                                    "txt:-"], capture_output=True, text=True,
                                   timeout=DEFAULT_TIMEOUT).stdout.upper()
            return "FFFFFF" in pixel
        poll(pictured, DEFAULT_TIMEOUT, "the offline page's card pictured")
        print(f"\nscreenshot: {path}")
