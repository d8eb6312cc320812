#!/usr/bin/env python3
"""Measures page-to-native round trips per second in the real app and in a bare
web view program, over the scheme POST and over the message handler."""

import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "tests" / "e2e"))
import harness  # noqa: E402

TIMEOUT = 120.0


def rate(results, key):
    if "error" in results:
        raise RuntimeError(f"the page failed: {results['error']}")
    return results[key]["perSecond"]


def main():
    if len(sys.argv) != 2:
        print("usage: app_round_trips.py BUILD_DIR", file=sys.stderr)
        return 2
    build_dir = Path(sys.argv[1]).resolve()
    harness.BUILD_DIR = str(build_dir)
    harness.FRONTEND_HEADER = str(build_dir / "tests/e2e/frontend/build_options.hpp")
    harness.PAGES = Path(__file__).resolve().parent / "pages"
    subprocess.run(["cmake", "--build", str(build_dir), "--target", "bare_round_trip"],
                   check=True, stdout=subprocess.DEVNULL)
    bare_program = next(build_dir.rglob("bare_round_trip"))

    workdir = tempfile.mkdtemp(prefix="halvardine-bench-")
    display = server = app = None
    try:
        display = harness.Display(workdir)
        server = harness.TestServer("round_trips.html")
        program = harness.build_app(server.origin + "/desktop", Path(workdir) / "app")
        app = harness.App(program, display.env)
        shell = server.wait_for_result("round_trips", timeout=TIMEOUT)
        app.close()

        bare = subprocess.run([str(bare_program), server.origin + "/bare_round_trips.html"],
                              env=display.env, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL, timeout=TIMEOUT)
        if bare.returncode != 0:
            raise RuntimeError(f"bare_round_trip exited with {bare.returncode}")
        plain = server.wait_for_result("bare_round_trips", timeout=TIMEOUT)
    finally:
        if app is not None:
            app.close()
        if server is not None:
            server.close()
        if display is not None:
            display.close()
        shutil.rmtree(workdir, ignore_errors=True)

    print(f"{'transport':<16}{'app /s':>12}{'bare /s':>12}{'app/bare':>10}")
    for label, key in (("scheme POST", "primary"), ("message handler", "fallback")):
        ours, theirs = rate(shell, key), rate(plain, key)
        print(f"{label:<16}{ours:>12.1f}{theirs:>12.1f}{ours / theirs:>10.2f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
