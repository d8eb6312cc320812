#!/usr/bin/env python3
"""Runs one end-to-end case by its name, or lists them all (--list)."""

import argparse
import atexit
import os
import shutil
import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import harness  # noqa: E402
import tls  # noqa: E402


def all_cases():
    loader = unittest.TestLoader()
    suite = loader.discover(str(Path(__file__).resolve().parent), pattern="test_*.py")
    def flatten(item):
        if isinstance(item, unittest.TestSuite):
            for child in item:
                yield from flatten(child)
        else:
            yield item
    return {case.id(): case for case in flatten(suite)}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("case", nargs="?")
    parser.add_argument("--list", action="store_true")
    parser.add_argument("--build-dir")
    parser.add_argument("--header")
    parser.add_argument("--drag-source")
    args = parser.parse_args()
    cases = all_cases()
    if args.list:
        print("\n".join(sorted(cases)))
        return 0
    harness.BUILD_DIR = args.build_dir
    harness.FRONTEND_HEADER = args.header
    harness.DRAG_SOURCE = args.drag_source
    if os.environ.get("HALVARDINE_E2E_PRIVATE_VIEW") != "1":
        # Each case runs in a mount namespace of its own, in which the test hosts
        # resolve and the test authority is trusted (see tls.py).
        os.environ["HALVARDINE_E2E_PRIVATE_VIEW"] = "1"
        os.execvp("unshare", ["unshare", "--mount", "--propagation", "private",
                              sys.executable, *sys.argv])
    with harness.build_lock():
        harness.TLS_MATERIAL = tls.ensure_material(Path(args.build_dir) / "e2e-tls")
    view = tempfile.mkdtemp(prefix="halvardine-e2e-view-")
    atexit.register(shutil.rmtree, view, ignore_errors=True)
    tls.enter_private_view(harness.TLS_MATERIAL, view)
    result = unittest.TextTestRunner(verbosity=2).run(cases[args.case])
    if result.skipped:
        return 0
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
