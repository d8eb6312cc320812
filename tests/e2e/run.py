#!/usr/bin/env python3
"""Runs one end-to-end case by its name, or lists them all (--list).

A case runs in a network and a mount namespace of its own. In the network namespace
only the loopback device exists, so the frontend's server can listen on the fixed port
the e2e build of the app was made for while other cases do the same beside it; in the
mount namespace the test hosts resolve and the test authority is trusted (see tls.py).

A case that fails is run once more in fresh namespaces, with a fresh display and work
directory: on a loaded machine a case can miss one of its waits. When it passes then,
its name is added to the file given with --reruns, so that the run can say so."""

import argparse
import atexit
import os
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import harness  # noqa: E402
import tls  # noqa: E402

# Set in the environment of the attempt that runs inside the namespaces.
INSIDE = "HALVARDINE_E2E_PRIVATE_VIEW"
# Seconds one attempt may take; CTest's timeout for the case covers two (CMakeLists.txt).
ATTEMPT_TIMEOUT = 120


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


def attempt():
    """Runs this command again inside new network and mount namespaces; its exit status.
    Its output is not buffered, so that what a case printed shows even when it hangs."""
    env = dict(os.environ, **{INSIDE: "1"})
    command = ["unshare", "--net", "--mount", "--propagation", "private",
               sys.executable, "-u", *sys.argv]
    try:
        return subprocess.run(command, env=env, timeout=ATTEMPT_TIMEOUT).returncode
    except subprocess.TimeoutExpired:
        print(f"\nthe attempt took more than {ATTEMPT_TIMEOUT} s", flush=True)
        return 1


def run_with_one_rerun(case, reruns):
    status = attempt()
    if status == 0:
        return 0
    print(f"\n{case} failed (exit status {status}); running it once more in a fresh session\n",
          flush=True)
    status = attempt()
    if status == 0 and reruns:
        with open(reruns, "a") as names:
            names.write(case + "\n")
    return status


def bring_up_network():
    """Makes the new network namespace look like a connected machine's, with nothing
    outside it: the loopback device, which starts down, and the only one there is."""
    for command in (
            ["ip", "link", "set", "lo", "up"],
            # Name lookups for one address family at a time ask only for families the
            # machine has an address of its own in, and the loopback address does not
            # count: without a second one, the web engine's lookups of the test hosts
            # would find nothing.
            ["ip", "address", "add", "198.51.100.1/32", "dev", "lo"],
            # The desktop counts the network as up when there is a default route; with
            # one, the app tells an unreachable server from a missing connection, as on
            # a connected machine.
            ["ip", "route", "add", "default", "dev", "lo"]):
        subprocess.run(command, check=True)


def run_inside(args, case):
    bring_up_network()
    harness.BUILD_DIR = args.build_dir
    harness.FRONTEND_URL = args.frontend
    harness.APP = Path(args.app)
    harness.ZOOM_APP = Path(args.zoom_app)
    harness.DRAG_SOURCE = args.drag_source
    harness.VIRTUAL_KEYBOARD = args.virtual_keyboard
    harness.TLS_MATERIAL = Path(args.tls_dir)
    view = tempfile.mkdtemp(prefix="halvardine-e2e-view-")
    atexit.register(shutil.rmtree, view, ignore_errors=True)
    tls.enter_private_view(harness.TLS_MATERIAL, view)
    result = unittest.TextTestRunner(verbosity=2).run(case)
    if result.skipped:
        return 0
    return 0 if result.wasSuccessful() else 1


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("case", nargs="?")
    parser.add_argument("--list", action="store_true")
    parser.add_argument("--build-dir")
    parser.add_argument("--frontend", help="the frontend address both programs were built for")
    parser.add_argument("--app")
    parser.add_argument("--zoom-app", help="the same program with the zoom hot keys on")
    parser.add_argument("--tls-dir", help="the certificates tls.py made")
    parser.add_argument("--drag-source")
    parser.add_argument("--virtual-keyboard")
    parser.add_argument("--reruns", help="a file to name the case in if it passed only when rerun")
    args = parser.parse_args()
    cases = all_cases()
    if args.list:
        print("\n".join(sorted(cases)))
        return 0
    if args.case not in cases:
        parser.error(f"no end-to-end case is named {args.case}")
    if os.environ.get(INSIDE) != "1":
        return run_with_one_rerun(args.case, args.reruns)
    return run_inside(args, cases[args.case])


if __name__ == "__main__":
    sys.exit(main())
