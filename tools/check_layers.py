#!/usr/bin/env python3
"""Fails when a source file includes a header its layer must not see.

The build keeps a layer from finding a higher layer's headers: each layer's include
path holds its own folder and those below it (src/CMakeLists.txt). It cannot fence off
ICU, GLib, GTK or WebKit that way, whose headers lie in system folders every compiler
searches. This check reads every #include (and __has_include) of the files under src/,
tests/unit and tests/fuzz, decides by folder which layer each file belongs to, and names
the file and line of every include that layer is not allowed. The rules are by folder,
not by file, so that new files fall under them as they come; a new folder under src/
has to be given a place in LAYERS before the check passes.

usage: check_layers.py [--root DIR] [--toolkit-include DIR ...] [--system-include DIR ...]

--toolkit-include names the folders the toolkit's packages put their headers in (the
build passes what pkg-config gives for GTK and WebKit), so that every header found there
counts as the toolkit's, whatever its name; --system-include names the compiler's own
folders among them, which hold the C library's headers too and so do not count.
"""

import argparse
import re
import sys
from pathlib import Path

# The outside libraries some layers may see, as the check names them.
ICU = "ICU"
SIMDJSON = "simdjson"
TOOLKIT = "GLib, GTK, WebKit or the windowing system"

# The layers from the bottom up: a layer may include its own headers and those of the
# layers before it. "libraries" names the outside headers only that layer may see.
LAYERS = (
    ("url", {ICU}),
    ("app", set()),
    ("bridge", {SIMDJSON}),
    ("policy", set()),
    ("desktop", set()),
    ("platform/gtk", {TOOLKIT}),
)
# Where the other files checked stand: the program's start-up sees every layer, and the
# unit and fuzz tests run the portable core without a display, so they see it up to the
# desktop layer and none of the outside libraries.
PROGRAM = "the program"
PORTABLE_TESTS = {"tests/unit": "the unit tests", "tests/fuzz": "the fuzz targets"}
TOP = len(LAYERS)
DESKTOP = [name for name, _ in LAYERS].index("desktop")

# ICU's headers are all in one folder of their own; simdjson's is one file.
ICU_FOLDERS = {"unicode"}
SIMDJSON_HEADERS = {"simdjson.h"}
# Headers of the toolkit and of the windowing systems beneath it, which are in the
# system's main include folder rather than one the toolkit's packages name.
TOOLKIT_NAMES = re.compile(r"(gtk|gdk|gdk-pixbuf|glib|gio|gobject|gmodule|webkit2?|"
                           r"JavaScriptCore|jsc|libsoup|cairo|pango|atk|harfbuzz|X11|EGL|GL|"
                           r"epoxy|xkbcommon|wayland-[\w-]+)(\.h|/|-|$)")

INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^>"]+)[>"]|__has_include\s*\(\s*[<"]([^>"]+)[>"]')
SOURCE_SUFFIXES = {".cpp", ".hpp", ".h", ".cc", ".hh", ".inc", ".in"}


class Place:
    """Where a file stands: what to call it, how many layers it may include, from the
    bottom, and which outside libraries it may see."""

    def __init__(self, name, layers, libraries=frozenset()):
        self.name = name
        self.layers = layers
        self.libraries = libraries


def place_of(relative):
    """The Place of a file given relative to the root, or None for one in a folder under
    src/ that no layer owns."""
    text = relative.as_posix()
    for folder, name in PORTABLE_TESTS.items():
        if text.startswith(folder + "/"):
            return Place(name, DESKTOP + 1)
    if not text.startswith("src/"):
        return None
    inner = text[len("src/"):]
    if "/" not in inner:
        return Place(PROGRAM, TOP)
    for index, (folder, libraries) in enumerate(LAYERS):
        if inner.startswith(folder + "/"):
            return Place(f"the {folder} layer", index + 1, frozenset(libraries))
    return None


class Libraries:
    """Tells which outside library a header belongs to, by its name and, for the
    toolkit, by whether one of the toolkit's include folders holds it."""

    def __init__(self, toolkit_folders, system_folders):
        system = {Path(folder).resolve() for folder in system_folders}
        self.toolkit_folders = [Path(folder) for folder in toolkit_folders
                                if Path(folder).resolve() not in system]

    def of(self, header):
        first = header.split("/", 1)[0]
        if first in ICU_FOLDERS:
            return ICU
        if header in SIMDJSON_HEADERS:
            return SIMDJSON
        if TOOLKIT_NAMES.match(header) or any((folder / header).exists()
                                              for folder in self.toolkit_folders):
            return TOOLKIT
        return None


def layer_of(header):
    """The index of the layer a project header belongs to (its first folders name it),
    or None for any other header."""
    for index, (folder, _) in enumerate(LAYERS):
        if header.startswith(folder + "/"):
            return index
    # A header of a layer that is not the one named above, such as "platform/cocoa/…".
    if header.startswith("platform/"):
        return TOP
    return None


def faults_in(path, relative, libraries):
    """One line per include in the file that its place does not allow."""
    place = place_of(relative)
    if place is None:
        return [f"{relative}: the folder is in no layer; give it a place in LAYERS "
                f"({Path(__file__).name})"]
    faults = []
    text = path.read_text(errors="replace")
    for number, line in enumerate(text.splitlines(), 1):
        for found in INCLUDE.finditer(line):
            header = found.group(1) or found.group(2)
            layer = layer_of(header)
            if layer is not None and layer >= place.layers:
                what = LAYERS[layer][0] if layer < TOP else header.rsplit("/", 1)[0]
                faults.append(f"{relative}:{number}: includes <{header}>, a header of the "
                              f"{what} layer, which is above {place.name}")
                continue
            library = libraries.of(header)
            if library is not None and library not in place.libraries:
                allowed = " and ".join(f"the {folder} layer" for folder, own in LAYERS
                                       if library in own)
                faults.append(f"{relative}:{number}: includes <{header}>, a header of "
                              f"{library}, which only {allowed} may include, not {place.name}")
    return faults


def checked_files(root):
    for top in ("src", *PORTABLE_TESTS):
        for path in sorted((root / top).rglob("*")):
            if path.is_file() and path.suffix in SOURCE_SUFFIXES:
                yield path


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--root", type=Path, default=Path(__file__).resolve().parent.parent,
                        help="the checkout (default: the one this script is in)")
    parser.add_argument("--toolkit-include", nargs="*", default=[], metavar="DIR")
    parser.add_argument("--system-include", nargs="*", default=[], metavar="DIR")
    args = parser.parse_args()
    libraries = Libraries(args.toolkit_include, args.system_include)
    files = list(checked_files(args.root))
    if not files:
        print(f"no source files under {args.root}/src: is it a checkout?", file=sys.stderr)
        return 1
    faults = [fault for path in files
              for fault in faults_in(path, path.relative_to(args.root), libraries)]
    for fault in faults:
        print(fault, file=sys.stderr)
    if faults:
        print(f"{len(faults)} includes cross the layers' fence (see ARCHITECTURE.md)",
              file=sys.stderr)
        return 1
    print(f"{len(files)} files include only what their layers may see")
    return 0


if __name__ == "__main__":
    sys.exit(main())
