"""What the benchmarks share: a local server and its origin, the two programs built
against it (the app and bench/bare_web_view.cpp), their launches on the private X
display of the end-to-end harness, the memory and processor time of their process
trees, their end, and the pieces of the reports that every measurement uses.

beside_bare.py serves bench/pages through PageServer and hands each launch's page
its tasks; first_paint.py serves a frontend of its own through serve_locally."""

import argparse
import json
import math
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse
from http.server import SimpleHTTPRequestHandler, ThreadingHTTPServer
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
# The private X display (Xvfb, a window manager and a session bus, with XDG directories
# of its own) and the waits are the end-to-end harness's; it is no package, so its folder
# goes on the path here, once, for every benchmark.
sys.path.insert(0, str(ROOT / "tests" / "e2e"))
from harness import Display, poll, wait_until  # noqa: E402,F401  (for the benchmarks)

PAGES = Path(__file__).resolve().parent / "pages"
BUILD_OPTIONS_TEMPLATE = ROOT / "src" / "build_options.hpp.in"
TIMEOUT = 120.0
# Time given to the processes after the load event before their memory is read: the
# engine finishes its start-up work (caches, the first paints) just after the load.
SETTLE_SECONDS = 2.0
MIB = 1024 * 1024
TRANSPORTS = ("scheme", "message")


def serve_locally(handler):
    """Serves with handler on a free port of 127.0.0.1, from a thread of its own: the
    server and its origin. A program ended while its connections were open leaves them
    broken, which is nothing to report."""
    httpd = ThreadingHTTPServer(("127.0.0.1", 0), handler)
    httpd.daemon_threads = True
    httpd.handle_error = lambda request, address: None
    threading.Thread(target=httpd.serve_forever, daemon=True).start()
    return httpd, f"http://127.0.0.1:{httpd.server_address[1]}"


class PageServer:
    """Serves bench/pages over plain HTTP on 127.0.0.1, the benchmark page at /desktop.
    The page reports to /__result and asks /__next for its next task, which waits
    until the benchmark hands one over."""

    def __init__(self):
        self.condition = threading.Condition()
        self.results = {}
        self.tasks = []
        # Each launch is a generation: a page of an earlier one still waiting for a task
        # when its program was ended must not take the next launch's task.
        self.generation = 0
        self.page_requested_at = None
        # A page isolated from other origins reads its clock in steps of 20 µs rather
        # than of 1 ms, fine enough to time a single call. Its engine then loads it in a
        # web process of its own, which adds to the start and to the memory, so only the
        # measurements that time calls or frames ask for it.
        self.isolated = False
        server = self

        class Handler(SimpleHTTPRequestHandler):
            def __init__(self, *args, **kwargs):
                super().__init__(*args, directory=str(PAGES), **kwargs)

            def log_message(self, *args):
                pass

            def do_GET(self):
                path = urllib.parse.urlsplit(self.path).path
                if path == "/desktop":
                    with server.condition:
                        server.page_requested_at = time.time()
                    self.path = "/desktop.html"
                elif path == "/__next":
                    self._answer(json.dumps(server._next_task()).encode())
                    return
                super().do_GET()

            def do_POST(self):
                body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
                if urllib.parse.urlsplit(self.path).path == "/__result":
                    result = json.loads(body)
                    with server.condition:
                        server.results[result["name"]] = result["value"]
                        server.condition.notify_all()
                self.send_response(204)
                self.end_headers()

            def _answer(self, body):
                self.send_response(200)
                self.send_header("Content-Type", "application/json")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def end_headers(self):
                self.send_header("Cache-Control", "no-store")
                if server.isolated:
                    self.send_header("Cross-Origin-Opener-Policy", "same-origin")
                    self.send_header("Cross-Origin-Embedder-Policy", "require-corp")
                super().end_headers()

        self.httpd, self.origin = serve_locally(Handler)

    def _next_task(self):
        with self.condition:
            generation = self.generation
            self.condition.wait_for(lambda: self.tasks or self.generation != generation)
            if self.generation != generation:
                return {"kind": "gone"}
            return self.tasks.pop(0)

    def reset(self):
        with self.condition:
            self.generation += 1
            self.condition.notify_all()
            self.results.clear()
            self.tasks.clear()
            self.page_requested_at = None

    def give(self, task):
        with self.condition:
            self.tasks.append(task)
            self.condition.notify_all()

    def result(self, name, timeout=TIMEOUT):
        deadline = time.monotonic() + timeout
        with self.condition:
            while name not in self.results:
                remaining = deadline - time.monotonic()
                if remaining <= 0:
                    raise TimeoutError(f"no '{name}' from the page within {timeout:.0f} s")
                self.condition.wait(remaining)
            value = self.results.pop(name)
        if isinstance(value, dict) and "error" in value:
            raise RuntimeError(f"the page failed: {value['error']}")
        return value

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


# --- Processes and their memory ---------------------------------------------------------------

def descendants(root):
    """root and every process below it, found through the parent ids in /proc."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            stat = Path(f"/proc/{entry}/stat").read_text()
        except OSError:
            continue
        # The name may hold spaces and parentheses; the fields after its last ")" do not.
        parent = int(stat[stat.rindex(")") + 2:].split()[1])
        children.setdefault(parent, []).append(int(entry))
    found, pending = [], [root]
    while pending:
        pid = pending.pop()
        found.append(pid)
        pending.extend(children.get(pid, []))
    return found


def memory_bytes(pid, fields):
    """The sum of the named fields of the process's memory summary, in bytes."""
    total = 0
    try:
        for line in Path(f"/proc/{pid}/smaps_rollup").read_text().splitlines():
            name, _, rest = line.partition(":")
            if name in fields:
                total += int(rest.split()[0]) * 1024
    except OSError:
        pass
    return total


def pss_bytes(pid):
    return memory_bytes(pid, ("Pss",))


def tree_pss(root):
    return sum(pss_bytes(pid) for pid in descendants(root))


def tree_private(root):
    """Memory that only the tree's processes use. Unlike PSS, it does not fall when
    other programs on the machine map the same libraries."""
    return sum(memory_bytes(pid, ("Private_Clean", "Private_Dirty")) for pid in descendants(root))


def process_kind(pid, root):
    """The program itself, or the name of one of the engine's helper processes."""
    if pid == root:
        return "program"
    stat = Path(f"/proc/{pid}/stat").read_text()
    return stat[stat.index("(") + 1:stat.rindex(")")]


def cpu_ms_by_kind(root):
    """Processor time (user and system) used so far by each kind of process in the tree."""
    tick = os.sysconf("SC_CLK_TCK")
    used = {}
    for pid in descendants(root):
        try:
            kind = process_kind(pid, root)
            stat = Path(f"/proc/{pid}/stat").read_text()
        except OSError:
            continue
        fields = stat[stat.rindex(")") + 2:].split()
        used[kind] = used.get(kind, 0.0) + (int(fields[11]) + int(fields[12])) * 1000 / tick
    return used


def end_tree(process):
    """Ends the program and whatever it started that outlives it (its sandboxed
    helpers end when they lose their parent, but not always at once)."""
    tree = descendants(process.pid)
    process.send_signal(signal.SIGTERM)
    try:
        process.wait(10)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait(10)
    deadline = time.monotonic() + 10
    for pid in tree[1:]:
        while Path(f"/proc/{pid}").exists() and time.monotonic() < deadline:
            time.sleep(0.05)  # another process's exit: nothing to wait on
        if Path(f"/proc/{pid}").exists():
            os.kill(pid, signal.SIGKILL)


# --- The two programs, their launches and what they print -------------------------------------

def build(build_dir, origin, bare_answers="reply"):
    """Builds the bare web view, and the app against the benchmark server's address.
    The bare web view answers messages through the engine's replies, or by evaluating
    a script in the page (bare_answers "script")."""
    header = build_dir / "bench" / "frontend" / "build_options.hpp"
    text = BUILD_OPTIONS_TEMPLATE.read_text()
    text = text.replace("@HALVARDINE_FRONTEND_URL@", origin + "/desktop")
    # Every developer switch is off, as in the shipped program.
    text = re.sub(r"@HALVARDINE_\w+_VALUE@", "false", text)
    # The page's memory limit sized from the machine, and the translations where the
    # build tree keeps them.
    text = text.replace("@HALVARDINE_PAGE_MEMORY_LIMIT_MB@", "0")
    text = text.replace("@HALVARDINE_LOCALE_DIR@", str(build_dir / "locale"))
    left = re.findall(r"@\w+@", text)
    if left:
        raise SystemExit(f"the benchmark does not know what to build {', '.join(left)} as")
    if not header.exists() or header.read_text() != text:
        header.write_text(text)
    subprocess.run(["cmake", "--build", str(build_dir), "--target", "halvardine-desktop-bench",
                    "--target", "bare_web_view"], check=True, stdout=subprocess.DEVNULL)
    app = next(build_dir.rglob("halvardine-desktop-bench"))
    bare = next(build_dir.rglob("bare_web_view"))
    if bare_answers == "script":
        return {"app": [str(app)],
                "bare": [str(bare), "--answer-by-script", origin + "/desktop?answers=script"]}
    return {"app": [str(app)], "bare": [str(bare), origin + "/desktop"]}


class Launch:
    """One run of a program up to the page's load event."""

    def __init__(self, command, env, server):
        server.reset()
        self.server = server
        self.started = time.time()
        # What the program prints (the bare web view's count of scheme requests), read
        # once it has ended, and what it and its helper processes write to standard
        # error (the script engine's log of its collections, when it is asked for).
        self.output = tempfile.TemporaryFile()
        self.errors = tempfile.TemporaryFile()
        self.process = subprocess.Popen(command, env=env, stdin=subprocess.DEVNULL,
                                        stdout=self.output, stderr=self.errors)
        try:
            self.loaded = server.result("loaded")
        except BaseException:
            self.close()
            raise
        self.page_requested = server.page_requested_at

    def start_ms(self):
        return self.loaded["at"] - self.started * 1000

    def timeline(self):
        """Milliseconds from exec to each step of the start-up."""
        origin = self.loaded["timeOrigin"] - self.started * 1000
        steps = {
            "page requested": (self.page_requested - self.started) * 1000,
            "navigation start": origin,
            "response end": origin + self.loaded["responseEnd"],
            "DOM content loaded": origin + self.loaded["domContentLoaded"],
        }
        for name, at in self.loaded.get("paint", {}).items():
            steps[name] = origin + at
        steps["load event"] = self.start_ms()
        return steps

    def pss(self):
        return tree_pss(self.process.pid)

    def private(self):
        return tree_private(self.process.pid)

    def task(self, task):
        self.server.give(task)
        return self.server.result(task["kind"], timeout=max(TIMEOUT, task.get("count", 0) / 200))

    def calls(self, transport, seconds=None, count=None):
        """Calls in a row over one transport: how many, in how long, and the processor
        time per call that each kind of process used meanwhile, in microseconds."""
        before = cpu_ms_by_kind(self.process.pid)
        task = {"kind": "calls", "transport": transport}
        task.update({"seconds": seconds} if seconds else {"count": count})
        done = self.task(task)
        after = cpu_ms_by_kind(self.process.pid)
        done["cpuPerCall"] = {kind: (after[kind] - before.get(kind, 0.0)) * 1000 / done["count"]
                              for kind in after}
        return done

    def close(self):
        end_tree(self.process)

    def printed(self):
        """What the program printed, once it has ended."""
        self.output.seek(0)
        text = self.output.read().decode(errors="replace")
        self.output.close()
        self.errors.close()
        return text

    def error_lines(self, start=0):
        """The lines written to standard error so far, from the byte offset start on, and
        the offset of their end. Read without moving the file's offset, which the writing
        processes share."""
        descriptor = self.errors.fileno()
        text = os.pread(descriptor, os.fstat(descriptor).st_size - start, start)
        return text.decode(errors="replace").splitlines(), start + len(text)


def prime(programs, env, server):
    """One run of each that is not counted: files read from disk for the first time and
    website data directories created on the first launch are not what is measured."""
    for name in programs:
        Launch(programs[name], env, server).close()


def interleaved(round_index):
    """The order of the two programs in a round: app, bare, bare, app, and again."""
    return ["app", "bare"] if round_index % 4 in (0, 3) else ["bare", "app"]


def scheme_requests(printed):
    """The bare web view's count of scheme requests by method, from what it printed."""
    found = re.search(r"^scheme requests: (.*)$", printed, re.MULTILINE)
    counts = {}
    for entry in found.group(1).split(", ") if found else ():
        method, count = entry.rsplit(" ", 1)
        counts[method] = int(count)
    return counts


def add_counts(total, counts):
    for key, value in counts.items():
        total[key] = total.get(key, 0) + value


# --- Reporting --------------------------------------------------------------------------------

def spread(values, digits):
    return f"{min(values):.{digits}f}\u2013{max(values):.{digits}f}"


def percentile(values, q):
    """The nearest-rank percentile: the smallest value that q per cent of them do not
    exceed (the 99th of 100 values is the second largest)."""
    ordered = sorted(values)
    return ordered[max(0, math.ceil(q / 100 * len(ordered)) - 1)]


def print_methods(methods, what):
    counted = ", ".join(f"{method} {count}" for method, count in sorted(methods.items()))
    print(f"scheme requests the bare web view answered during {what}: {counted or 'none'}")


def argument_parser(doc):
    """A parser whose --help shows the benchmark's whole description and the default of
    every option that has one."""
    class Help(argparse.RawDescriptionHelpFormatter, argparse.ArgumentDefaultsHelpFormatter):
        def _get_help_string(self, action):
            return action.help if action.default is None else super()._get_help_string(action)
    return argparse.ArgumentParser(description=doc, formatter_class=Help)


def load_average():
    """The machine's load averages over the last 1, 5 and 15 minutes."""
    return " ".join(f"{value:.2f}" for value in os.getloadavg())


def end_session(server, display, workdir):
    """Ends what a benchmark started, whichever of it had started."""
    if server is not None:
        server.close()
    if display is not None:
        display.close()
    shutil.rmtree(workdir, ignore_errors=True)
