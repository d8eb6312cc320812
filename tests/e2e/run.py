#!/usr/bin/env python3
"""Runs one end-to-end case by its name, or lists them all (--list).

A case runs in a network and a mount namespace of its own. In the network namespace
only the loopback device exists, so the frontend's server can listen on the fixed port
the e2e build of the app was made for while other cases do the same beside it; in the
mount namespace the test hosts resolve, the test authority is trusted (see tls.py) and
/tmp is the case's own.

Everything else it needs it finds from the build tree given with --build-dir: the
programs, the frontend address they were built for and the test certificates, which
the build names in tests/e2e/e2e-build.json there.

A case that fails is run once more in fresh namespaces, with a fresh display and work
directory: on a loaded machine a case can miss one of its waits. When it passes then,
its name is added to e2e-reruns.txt in the build tree, so that the run can say so. A
case that cannot run on this machine at all is not run again: one line says why."""

import argparse
import atexit
import ctypes
import json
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
# The exit status of an attempt that found the case cannot run here, which a second
# attempt would only repeat.
CANNOT_RUN = 2
# What the build writes into its tree for this script (tests/e2e/CMakeLists.txt).
BUILD_RECORD = Path("tests") / "e2e" / "e2e-build.json"
SOURCE_DIR = Path(__file__).resolve().parent.parent.parent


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
    if status in (0, CANNOT_RUN):
        return status
    print(f"\n{case} failed (exit status {status}); running it once more in a fresh session\n",
          flush=True)
    status = attempt()
    if status == 0:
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


def private_tmp(trees):
    """Gives the case a /tmp of its own. Xvfb picks the first display number whose
    socket it can bind, and abstract sockets belong to a network namespace, so
    cases running side by side would all take display 0 and replace one another's
    socket and lock files in a shared /tmp; the web engine's sandboxed page process
    reaches the display through that file and could then not open it.

    A checkout or build tree under /tmp would be hidden by the new one, so each of the
    trees that lies there is bind-mounted back to its own path. The old /tmp is still
    reached through a descriptor opened before it was covered: a path walk that starts
    at an open directory does not step onto what is mounted over it since."""
    under_tmp = [tree for tree in trees if tree.is_relative_to("/tmp")
                 and not any(tree != other and tree.is_relative_to(other) for other in trees)]
    old_tmp = os.open("/tmp", os.O_PATH | os.O_DIRECTORY)
    subprocess.run(["mount", "-t", "tmpfs", "-o", "mode=1777", "halvardine-e2e-tmp", "/tmp"],
                   check=True)
    libc = ctypes.CDLL(None, use_errno=True)
    libc.mount.argtypes = [ctypes.c_char_p, ctypes.c_char_p, ctypes.c_char_p, ctypes.c_ulong,
                           ctypes.c_void_p]
    bind, recursive = 4096, 16384  # MS_BIND, MS_REC
    for tree in under_tmp:
        relative = tree.relative_to("/tmp")
        (Path("/tmp") / relative).mkdir(parents=True, exist_ok=True)
        source = f"/proc/self/fd/{old_tmp}/{relative}".encode()
        if libc.mount(source, str(tree).encode(), None, bind | recursive, None) != 0:
            cannot_run(f"{tree} lies under /tmp, which each case replaces with its own, and "
                       f"could not be mounted back there: {os.strerror(ctypes.get_errno())}")
    os.close(old_tmp)


def cannot_run(reason):
    print(f"the end-to-end case cannot run here: {reason}", file=sys.stderr, flush=True)
    sys.exit(CANNOT_RUN)


def read_build(build_dir):
    """What the build tree holds for the cases (see tests/e2e/CMakeLists.txt), once it is
    known to be there: the paths of the programs, the certificates and the rerun list,
    and the address the programs show."""
    record = build_dir / BUILD_RECORD
    if not record.is_file():
        cannot_run(f"{build_dir} is not a configured build tree with the end-to-end tests "
                   f"(it has no {BUILD_RECORD}); configure one with cmake --preset debug")
    build = json.loads(record.read_text())
    missing = [path for key, path in build.items()
               if key in ("app", "zoom_app", "drag_source", "virtual_keyboard", "tls_dir")
               and not Path(path).exists()]
    if missing:
        cannot_run(f"{build_dir} lacks {', '.join(missing)}; build it first with "
                   f"cmake --build {build_dir}")
    return build


def run_inside(build_dir, build, case):
    bring_up_network()
    private_tmp([SOURCE_DIR, build_dir])
    harness.BUILD_DIR = str(build_dir)
    harness.FRONTEND_URL = build["frontend"]
    harness.APP = Path(build["app"])
    harness.ZOOM_APP = Path(build["zoom_app"])
    harness.DRAG_SOURCE = build["drag_source"]
    harness.VIRTUAL_KEYBOARD = build["virtual_keyboard"]
    harness.TLS_MATERIAL = Path(build["tls_dir"])
    view = tempfile.mkdtemp(prefix="halvardine-e2e-view-")
    atexit.register(shutil.rmtree, view, ignore_errors=True)
    tls.enter_private_view(harness.TLS_MATERIAL, view)
    result = unittest.TextTestRunner(verbosity=2).run(case)
    if result.skipped:
        return 0
    return 0 if result.wasSuccessful() else 1


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("case", nargs="?", help="the case's name, as --list gives it")
    parser.add_argument("--list", action="store_true", help="print every case's name")
    parser.add_argument("--build-dir", type=Path,
                        help="a build tree with the end-to-end tests built, such as build/debug")
    args = parser.parse_args()
    cases = all_cases()
    if args.list:
        print("\n".join(sorted(cases)))
        return 0
    if args.case not in cases:
        parser.error(f"no end-to-end case is named {args.case} (--list names them)")
    if args.build_dir is None:
        parser.error("--build-dir is needed to run a case")
    build_dir = args.build_dir.resolve()
    build = read_build(build_dir)
    if os.environ.get(INSIDE) == "1":
        return run_inside(build_dir, build, cases[args.case])
    if os.geteuid() != 0:
        cannot_run("each case makes network and mount namespaces of its own, which takes "
                   "root; run it as root")
    return run_with_one_rerun(args.case, build["reruns"])


if __name__ == "__main__":
    sys.exit(main())
