#!/usr/bin/env python3
"""The layer check's rules, on a small tree of planted files: what each place may and
may not include, and that a file in a folder no layer owns fails."""

import shutil
import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import check_layers  # noqa: E402

# (file, included header, whether the check lets it through)
CASES = (
    ("src/url/host.cpp", "<unicode/uidna.h>", True),
    ("src/url/host.cpp", "<app/fatal.hpp>", False),
    ("src/app/icon.cpp", '"url/url.hpp"', True),
    ("src/app/icon.cpp", "<unicode/uchar.h>", False),
    ("src/bridge/scripts/renderer.cpp", '"unicode/uchar.h"', False),
    ("src/bridge/channel.cpp", '"policy/gate.hpp"', False),
    ("src/bridge/json_check.cpp", "<simdjson.h>", True),
    ("src/policy/gate.cpp", "<simdjson.h>", False),
    ("tests/fuzz/json_check_fuzzer.cpp", "<simdjson.h>", False),
    ("src/policy/gate.cpp", '"bridge/call_record.hpp"', True),
    ("src/desktop/shell.cpp", "<unicode/uchar.h>", False),
    ("src/desktop/shell.cpp", "<glib.h>", False),
    ("src/desktop/shell.hpp", "<gdk/gdkx.h>", False),
    ("src/desktop/shell.cpp", "<X11/Xlib.h>", False),
    ("src/desktop/shell.cpp", "<wayland-client.h>", False),
    ("src/desktop/shell.cpp", '"platform/gtk/gtk_ref.hpp"', False),
    ("src/desktop/shell.cpp", "<nlohmann/json.hpp>", True),
    ("src/desktop/shell.cpp", "<libintl.h>", True),
    ("src/desktop/shell.cpp", '"embedded_pages.hpp"', True),
    ("src/platform/gtk/window.cpp", "<webkit2/webkit2.h>", True),
    ("src/platform/gtk/window.cpp", "<libsoup/soup.h>", True),
    ("src/platform/gtk/window.cpp", '"desktop/backend.hpp"', True),
    ("src/platform/gtk/window.cpp", "<unicode/regex.h>", False),
    ("src/platform/gtk/window.cpp", '"platform/cocoa/window.hpp"', False),
    ("src/main.cpp", '"platform/gtk/gtk_backend.hpp"', True),
    ("src/main.cpp", "<gtk/gtk.h>", False),
    ("tests/unit/desktop/shell_test.cpp", '"desktop/shell.hpp"', True),
    ("tests/unit/desktop/shell_test.cpp", "<gtk/gtk.h>", False),
    ("tests/unit/url/url_test.cpp", "<unicode/uchar.h>", False),
    ("tests/fuzz/url_fuzzer.cpp", '"platform/gtk/gtk_web_view.hpp"', False),
)


class Rules(unittest.TestCase):
    def setUp(self):
        self.root = Path(tempfile.mkdtemp(prefix="check-layers-"))
        self.addCleanup(shutil.rmtree, self.root, ignore_errors=True)
        # A toolkit include folder with a header no fixed name covers, and a system folder
        # among the toolkit's that must not count.
        self.toolkit = self.root / "include" / "toolkit"
        (self.toolkit / "sysprof").mkdir(parents=True)
        (self.toolkit / "sysprof" / "capture.h").touch()
        self.system = self.root / "include" / "system"
        self.system.mkdir()
        (self.system / "stdio.h").touch()
        self.libraries = check_layers.Libraries([self.toolkit, self.system], [self.system])

    def faults(self, relative, text):
        path = self.root / relative
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text)
        return check_layers.faults_in(path, Path(relative), self.libraries)

    def test_each_place_includes_only_what_its_layer_may_see(self):
        for relative, header, allowed in CASES:
            with self.subTest(file=relative, header=header):
                faults = self.faults(relative, f"// a file\n#include {header}\n")
                if allowed:
                    self.assertEqual(faults, [])
                else:
                    self.assertEqual(len(faults), 1, faults)
                    self.assertTrue(faults[0].startswith(f"{relative}:2: "), faults[0])

    def test_headers_in_the_toolkits_folders_count_as_its_own_and_system_ones_do_not(self):
        self.assertEqual(len(self.faults("src/desktop/a.cpp", "#include <sysprof/capture.h>")), 1)
        self.assertEqual(self.faults("src/desktop/a.cpp", "#include <stdio.h>"), [])

    def test_every_way_of_reaching_a_header_is_read(self):
        text = ("#include <string>\n"
                "  #  include   <unicode/uchar.h>\n"
                "#if __has_include(<gtk/gtk.h>)\n"
                "#endif\n")
        faults = self.faults("src/desktop/a.cpp", text)
        self.assertEqual([fault.split(": ", 1)[0] for fault in faults],
                         ["src/desktop/a.cpp:2", "src/desktop/a.cpp:3"])

    def test_a_folder_no_layer_owns_fails(self):
        for relative in ("src/platform/cocoa/window.hpp", "src/extra/thing.cpp"):
            with self.subTest(file=relative):
                faults = self.faults(relative, "#include <string>\n")
                self.assertEqual(len(faults), 1)
                self.assertIn("in no layer", faults[0])


if __name__ == "__main__":
    unittest.main()
