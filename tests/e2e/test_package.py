"""Installing: cmake --install under any prefix, and the Debian package built from the
build tree, checked by Debian's own tools, installed into a clean root and started from
the PATH."""

import glob
import os
import shutil
import subprocess
import tempfile
import unittest
from pathlib import Path
from xml.etree import ElementTree

import harness
from harness import APPLICATION_ID, WINDOW_TIMEOUT, WINDOW_TITLE, Display, end_process, poll

# Where the XDG specifications have the desktop look, relative to the prefix.
INSTALLED = [
    "bin/halvardine-desktop",
    f"share/applications/{APPLICATION_ID}.desktop",
    f"share/metainfo/{APPLICATION_ID}.metainfo.xml",
    f"share/icons/hicolor/32x32/apps/{APPLICATION_ID}.png",
    f"share/icons/hicolor/128x128/apps/{APPLICATION_ID}.png",
    f"share/icons/hicolor/256x256/apps/{APPLICATION_ID}.png",
    f"share/icons/hicolor/scalable/apps/{APPLICATION_ID}.svg",
]
SYSTEM_PYTHON = "/usr/bin/python3"
# The languages the app is translated into.
LANGUAGES = [line.strip() for line in
             (Path(__file__).resolve().parents[2] / "po/LINGUAS").read_text().splitlines()
             if line.strip() and not line.startswith("#")]
# Asks GLib and GTK, as a desktop does, for the entry and the icon by the identifier.
LOOK_UP = f"""
import gi
gi.require_version("Gtk", "3.0")
from gi.repository import Gio, Gtk
print(Gio.DesktopAppInfo.new("{APPLICATION_ID}.desktop").get_filename())
print(Gtk.IconTheme.get_default().lookup_icon("{APPLICATION_ID}", 128, 0).get_filename())
"""


def run(command, **kwargs):
    return subprocess.run(command, capture_output=True, text=True, timeout=300, **kwargs)


def window_icon_sizes(window, env):
    """The sizes of the images in the window's icon list (_NET_WM_ICON), as window lists
    read it: width, height, then that many pixels, for each image in turn."""
    shown = run(["xprop", "-id", window, "-notype", "32c", "_NET_WM_ICON"], env=env).stdout
    values = [int(value) for value in shown.split("=", 1)[1].replace(",", " ").split()]
    sizes = []
    while len(values) >= 2:
        width, height = values[:2]
        sizes.append((width, height))
        values = values[2 + width * height:]
    return sizes


class Installing(unittest.TestCase):
    """Installs from the build tree as the normal build left it: the program, the
    package identity helper and the compressed documents are part of that build."""

    def setUp(self):
        self.workdir = Path(tempfile.mkdtemp(prefix="halvardine-package-"))
        self.addCleanup(shutil.rmtree, self.workdir, ignore_errors=True)

    def build_package(self):
        """The Debian package, as cpack builds it from the build tree."""
        output = self.workdir / "package"
        built = run(["cpack", "-G", "DEB", "-B", str(output),
                     "--config", str(Path(harness.BUILD_DIR) / "CPackConfig.cmake")],
                    cwd=harness.BUILD_DIR)
        self.assertEqual(built.returncode, 0, built.stdout + built.stderr)
        packages = glob.glob(str(output / "*.deb"))
        self.assertEqual(len(packages), 1, built.stdout)
        return packages[0]

    def test_cmake_install_places_the_files_under_any_prefix(self):
        prefix = self.workdir / "some" / "prefix"
        installed = run(["cmake", "--install", harness.BUILD_DIR, "--prefix", str(prefix)])
        self.assertEqual(installed.returncode, 0, installed.stderr)
        for path in INSTALLED:
            self.assertTrue((prefix / path).is_file(), path)

    def test_debian_tools_find_no_error(self):
        package = self.build_package()
        fields = {name: run(["dpkg-deb", "-f", package, name]).stdout.strip()
                  for name in ("Package", "Version", "Description", "Depends", "Recommends")}
        self.assertEqual(fields["Package"], "halvardine-desktop")
        self.assertEqual(fields["Version"], "0.1.0")
        self.assertTrue(fields["Description"].startswith(
            "Halvardine Desktop \u2014 Tamsel, your AI accountant"), fields["Description"])
        # From the libraries the program links, not a list kept by hand.
        for library in ("libgtk-3-0", "libwebkit2gtk-4.1-0", "libc6"):
            self.assertIn(library, fields["Depends"])
        # Spell checking needs a dictionary: the fallback language's, or any other.
        self.assertEqual(fields["Recommends"], "hunspell-en-us | hunspell-dictionary")

        lintian = run(["lintian", "--fail-on", "error", package])
        self.assertEqual(lintian.returncode, 0, lintian.stdout + lintian.stderr)
        self.assertNotIn("E: ", lintian.stdout)

        root = self.workdir / "extracted"
        run(["dpkg-deb", "-x", package, str(root)]).check_returncode()
        entry = run(["desktop-file-validate",
                     str(root / f"usr/share/applications/{APPLICATION_ID}.desktop")])
        self.assertEqual(entry.returncode, 0, entry.stdout + entry.stderr)
        metadata = run(["appstreamcli", "validate", "--no-net",
                        str(root / f"usr/share/metainfo/{APPLICATION_ID}.metainfo.xml")])
        self.assertEqual(metadata.returncode, 0, metadata.stdout + metadata.stderr)
        self.assert_translated(root / "usr/share")

    def assert_translated(self, share):
        """The desktop shows the app's name, kind and summary in every language the app
        speaks, and they are the catalogues' own words."""
        entry = (share / f"applications/{APPLICATION_ID}.desktop").read_text()
        component = ElementTree.parse(share / f"metainfo/{APPLICATION_ID}.metainfo.xml").getroot()
        lang = "{http://www.w3.org/XML/1998/namespace}lang"
        for language in LANGUAGES:
            with self.subTest(language=language):
                for key in ("Name", "GenericName", "Comment", "Keywords"):
                    self.assertRegex(entry, rf"(?m)^{key}\[{language}\]=.+$")
                for element in ("name", "summary"):
                    self.assertIn(language, [e.get(lang) for e in component.iter(element)])
                self.assertIn(language, [p.get(lang) for p in component.iter("p")])
        self.assertIn("Comment[de]=Tamsel, Ihr KI-Buchhalter", entry)

    @unittest.skipUnless(os.geteuid() == 0, "dpkg installs into a root only as root")
    def test_installs_into_a_clean_root_and_starts_from_the_path(self):
        package = self.build_package()
        # An empty root whose package database knows what this machine has installed, so
        # that dpkg checks the package's dependencies against it.
        root = self.workdir / "root"
        admin = root / "var/lib/dpkg"
        for directory in ("info", "updates", "triggers"):
            (admin / directory).mkdir(parents=True)
        shutil.copy("/var/lib/dpkg/status", admin / "status")
        (admin / "available").touch()
        installed = run(["dpkg", f"--root={root}", "-i", package])
        self.assertEqual(installed.returncode, 0, installed.stdout + installed.stderr)
        status = run(["dpkg", f"--root={root}", "-s", "halvardine-desktop"]).stdout
        self.assertIn("Status: install ok installed", status)
        for path in INSTALLED:
            self.assertTrue((root / "usr" / path).is_file(), path)

        display = Display(self.workdir)
        self.addCleanup(display.close)
        env = dict(display.env)
        env["PATH"] = f"{root}/usr/bin:{env['PATH']}"
        env["XDG_DATA_DIRS"] = f"{root}/usr/share:/usr/share"
        self.assertEqual(shutil.which("halvardine-desktop", path=env["PATH"]),
                         f"{root}/usr/bin/halvardine-desktop")
        found = run([SYSTEM_PYTHON, "-c", LOOK_UP], env=env)
        self.assertEqual(found.stdout.split(), [
            f"{root}/usr/share/applications/{APPLICATION_ID}.desktop",
            f"{root}/usr/share/icons/hicolor/128x128/apps/{APPLICATION_ID}.png",
        ], found.stderr)

        app = subprocess.Popen(["halvardine-desktop"], env=env, stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(end_process, app)

        def window():
            self.assertIsNone(app.poll(), "the installed program ended before its window showed")
            return display.xdotool("search", "--onlyvisible", "--name",
                                   "^" + WINDOW_TITLE + "$").stdout.split()
        shown = poll(window, WINDOW_TIMEOUT, "the installed program's window")[0]
        wm_class = run(["xprop", "-id", shown, "WM_CLASS"], env=env).stdout
        self.assertIn(f'"{APPLICATION_ID}", "{APPLICATION_ID}"', wm_class)
        # Sharp wherever the window is listed: an image of each size a list asks for.
        sizes = window_icon_sizes(shown, env)
        for size in (16, 32, 48, 64, 128, 256):
            self.assertIn((size, size), sizes)
        self.assertIn(str(app.pid), run(["pgrep", "-f", "halvardine-desktop"]).stdout.split())
        subprocess.run(["wmctrl", "-i", "-c", shown], env=env, check=True)
        self.assertEqual(app.wait(30), 0)
