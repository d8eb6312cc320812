#!/usr/bin/env python3
"""The app beside a bare web view program (bench/bare_web_view.cpp) on the same
private X display, against the same local page (bench/pages/desktop.html):

- start: from exec to the page's load event;
- memory: proportional set size (PSS) of the whole process tree after the load;
- round trips per second over the scheme POST and over the message handler, once
  both programs are warm: the first calls of a launch, while the engine still
  compiles the page's scripts, are made but not counted;
- latency: single calls timed by the page, from before each call to its answer, with
  payloads of 100 B, 64 KiB and 1 MiB over each transport: the first call over the
  transport in a launch, then the 50th and 99th percentiles and the maximum of warm
  calls; beside them the script engine's collections while the warm calls ran (from
  its own log, and from an object the page holds weakly over each call), and the
  scheme requests the bare web view answered, by method, which tells whether the
  engine sends preflight requests before the calls;
- frames: the gaps between the page's animation frames, and the time from asking the
  X server to resize the window to the page's resize event, with the page idle and
  while it loads the bridge: 300 calls kept in flight (also with 64 KiB bodies, which
  the app parses on its worker threads), 1 MiB bodies back to back, and refusals as
  long as each transport answers, through a command name as long.
- soak: a long session in one launch, many refused calls per transport and then many
  navigations within the app: the growth of each program's own process, of its page's
  process and of the whole tree.

The two programs are launched in turn, the order swapped every round (app, bare,
bare, app, ...) so that the machine's load falls on both alike, and every figure is
given as the median of the rounds with its spread (lowest to highest), or, for
percentiles of many samples, over the samples of all rounds with the spread of the
same figure per round.

usage: beside_bare.py BUILD_DIR [--rounds N] [--seconds S] [--cpus LIST] [--soak CALLS]
                      [--navigations N] [--latency ROUNDS] [--frames ROUNDS]
                      [--frame-seconds S] [--resizes N] [--bare-answers reply|script]
"""

import argparse
import ctypes
import itertools
import json
import math
import os
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse
from http.server import SimpleHTTPRequestHandler, ThreadingHTTPServer
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "tests" / "e2e"))
import harness  # noqa: E402

PAGES = Path(__file__).resolve().parent / "pages"
BUILD_OPTIONS_TEMPLATE = ROOT / "src" / "build_options.hpp.in"
TIMEOUT = 120.0
# Time given to the processes after the load event before their memory is read: the
# engine finishes its start-up work (caches, the first paints) just after the load.
SETTLE_SECONDS = 2.0
# Calls made over a transport before its round trips are timed. Until then the
# engine is still compiling the scripts on the call path (more of them in the app
# than in the bare page), a cost paid once per launch rather than per call.
WARM_UP_CALLS = 500
MIB = 1024 * 1024
# The engine's web process as /proc names it (15 characters at most).
WEB_PROCESS_KIND = "WebKitWebProces"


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


# --- Processes and their memory ----------------------------------------------------------------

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


# --- The two programs ---------------------------------------------------------------------------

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


# --- Measuring ----------------------------------------------------------------------------------

TRANSPORTS = ("scheme", "message")


def prime(programs, env, server):
    """One run of each that is not counted: files read from disk for the first time and
    website data directories created on the first launch are not what is measured."""
    for name in programs:
        Launch(programs[name], env, server).close()


def interleaved(round_index):
    """The order of the two programs in a round: app, bare, bare, app, and again."""
    return ["app", "bare"] if round_index % 4 in (0, 3) else ["bare", "app"]


def measure_rounds(programs, env, server, rounds, seconds):
    samples = {name: {"start": [], "pss": [], "private": [], "timeline": [],
                      **{transport: [] for transport in TRANSPORTS},
                      **{transport + " cpu": [] for transport in TRANSPORTS}}
               for name in programs}
    for round_index in range(rounds):
        for name in interleaved(round_index):
            launch = Launch(programs[name], env, server)
            try:
                time.sleep(SETTLE_SECONDS)  # a quiet time the memory figure is taken after
                pss, private = launch.pss(), launch.private()
                done = {}
                for transport in TRANSPORTS:
                    launch.calls(transport, count=WARM_UP_CALLS)
                    done[transport] = launch.calls(transport, seconds=seconds)
            finally:
                launch.close()
            sample = samples[name]
            sample["start"].append(launch.start_ms())
            sample["timeline"].append(launch.timeline())
            sample["pss"].append(pss / MIB)
            sample["private"].append(private / MIB)
            for transport in TRANSPORTS:
                sample[transport].append(done[transport]["count"] / done[transport]["seconds"])
                sample[transport + " cpu"].append(done[transport]["cpuPerCall"])
            print(f"  round {round_index + 1} {name:<4} start {launch.start_ms():7.1f} ms   "
                  f"PSS {pss / MIB:6.1f} MiB   "
                  + "   ".join(f"{transport} {sample[transport][-1]:7.1f}/s"
                             for transport in TRANSPORTS), flush=True)
    return samples


def page_pss(root):
    """What the page's processes take: the engine's web processes below the program."""
    total = 0
    for pid in descendants(root):
        try:
            if process_kind(pid, root) == WEB_PROCESS_KIND:
                total += pss_bytes(pid)
        except OSError:
            continue
    return total


def measure_soak(program, env, server, count, navigations):
    """A long session in one launch: the program's own process (not its helpers), the
    page's process and the whole tree before and after count refused calls over each
    transport, then navigations from one document of the app to the next."""
    launch = Launch(program, env, server)
    pid = launch.process.pid

    def figures(label, rate=None):
        # Memory the engine frees lazily is given back before it is read.
        time.sleep(SETTLE_SECONDS)
        return (label, pss_bytes(pid), memory_bytes(pid, ("Private_Clean", "Private_Dirty")),
                page_pss(pid), launch.pss(), rate)

    try:
        rows = [figures("after load")]
        for transport in TRANSPORTS:
            if count:
                done = launch.calls(transport, count=count)
                rows.append(figures(f"after {count} by {transport}",
                                    done["count"] / done["seconds"]))
        if navigations:
            done = launch.task({"kind": "navigate", "count": navigations})
            rows.append(figures(f"after {navigations} navigations",
                                done["count"] / done["seconds"]))
    finally:
        launch.close()
    return rows


# Payloads of single timed calls: the label, the length of the payload's string, the
# calls made to warm up after the first and the calls timed then. Fewer of the larger
# ones, which take longer; enough of each for a 99th percentile per round.
LATENCY_SIZES = (
    ("100 B", 100, 500, 1000),
    ("64 KiB", 64 * 1024, 100, 400),
    ("1 MiB", MIB, 20, 100),
)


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


# A collection as the script engine logs it when JSC_logGC is set: its kind and the
# time it paused the program's script.
COLLECTION_LINE = re.compile(r"=> (\w+)Collection,.* p=([\d.]+)ms .*END\]")


def timed_calls(launch, task):
    """One latency task, and the pauses (ms) of the collections the script engine logged
    in any process of the launch while its warm calls were timed."""
    launch.server.give(task)
    launch.server.result("latency timed")
    _, offset = launch.error_lines()
    done = launch.server.result("latency")
    lines, _ = launch.error_lines(offset)
    done["pauses"] = [float(found.group(2)) for found in map(COLLECTION_LINE.search, lines)
                      if found]
    return done


def measure_latency(programs, env, server, rounds):
    """Single calls timed by the page, one launch per payload size, program and round:
    over the scheme first, then over the message handler. Gives, per program, transport
    and size, each launch's first call, every warm call's time and whether the page's
    script heap was collected while it waited, and the collections' pauses meanwhile;
    and the scheme requests the bare web view saw, by method."""
    env = dict(env, JSC_logGC="1")
    server.isolated = True
    samples = {}
    methods = {}
    for round_index in range(rounds):
        for label, size, warm_up, count in LATENCY_SIZES:
            for name in interleaved(round_index):
                launch = Launch(programs[name], env, server)
                try:
                    done = {transport: timed_calls(launch, {
                        "kind": "latency", "transport": transport, "bytes": size,
                        "warmUp": warm_up, "count": count}) for transport in TRANSPORTS}
                finally:
                    launch.close()
                add_counts(methods, scheme_requests(launch.printed()))
                for transport, result in done.items():
                    sample = samples.setdefault((name, transport, label), {
                        "first": [], "warm": [], "collected": [], "pauses": []})
                    sample["first"].append(result["first"])
                    sample["warm"].append(result["samples"])
                    sample["collected"].append(result["collected"])
                    sample["pauses"].append(result["pauses"])
                print(f"  latency round {round_index + 1} {name:<4} {label:<7}"
                      + "".join(f"   {transport} first {done[transport]['first']:6.1f} ms, "
                                f"p50 {percentile(done[transport]['samples'], 50):6.2f} ms"
                                for transport in TRANSPORTS), flush=True)
    server.isolated = False
    return samples, methods


# The loads the window is watched under, each for some seconds in one launch, those
# over the scheme first (the app's page cannot go back to it): the label, the
# transport, the chains of calls kept going (each sends its next call once its last
# is answered), the length of each payload's string, and the length of the command's
# name past its group ("plugin:webview|"), which the refusal repeats. No load is the
# reference. The longest names are the longest each transport answers in the app: it
# sets no limit of its own on a name, but reads no message over 16 MiB (the message's
# other members take up to 150 bytes), and the engine fails a scheme request whose
# address is over 64 MiB.
SCHEME_NAME_BYTES = 64 * MIB - 64
MESSAGE_NAME_BYTES = 16 * MIB - 256
FRAME_LOADS = (
    ("none", "scheme", 0, 0, 0),
    ("300 in flight, scheme", "scheme", 300, 100, 0),
    ("300 of 64 KiB, scheme", "scheme", 300, 64 * 1024, 0),
    ("1 MiB bodies, scheme", "scheme", 1, MIB, 0),
    ("64 MiB refusals, scheme", "scheme", 1, 100, SCHEME_NAME_BYTES),
    ("300 in flight, message", "message", 300, 100, 0),
    ("1 MiB bodies, message", "message", 1, MIB, 0),
    ("16 MiB refusals, message", "message", 1, 100, MESSAGE_NAME_BYTES),
)
# Window sizes the benchmark switches between, from the programs' own.
WINDOW_SIZES = ((1000, 700), (1100, 780))
# Gaps between animation frames longer than this are counted: a window that shows
# nothing new for that long looks stuck to the person using it.
LONG_GAP_MS = 50.0


class WindowResizer:
    """Asks the X server, and so the window manager, to resize a window, through Xlib
    itself: a program started for each resize would add its own start-up to the time."""

    def __init__(self, display_name):
        xlib = ctypes.CDLL("libX11.so.6")
        xlib.XOpenDisplay.restype = ctypes.c_void_p
        xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        xlib.XResizeWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_uint,
                                       ctypes.c_uint]
        xlib.XFlush.argtypes = [ctypes.c_void_p]
        xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.xlib = xlib
        self.display = xlib.XOpenDisplay(display_name.encode())
        if not self.display:
            raise RuntimeError(f"cannot open the display {display_name}")

    def resize(self, window, width, height):
        """Sends the request at once; returns when it was sent, in seconds since the epoch."""
        sent = time.time()
        self.xlib.XResizeWindow(self.display, window, width, height)
        self.xlib.XFlush(self.display)
        return sent

    def close(self):
        self.xlib.XCloseDisplay(self.display)


def program_window(display, pid):
    """The program's visible top-level window, once it has one."""
    found = harness.poll(
        lambda: display.xdotool("search", "--onlyvisible", "--pid", str(pid)).stdout.split(),
        TIMEOUT, "the program's window")
    return int(found[0])


def watch_frames(launch, resizer, window, sizes, load, seconds, resizes):
    """One load in a launch: the page's animation frames and calls, and how long each
    of a few resizes, spread over the load, took to reach the page as a resize event
    (None for one that did not). `sizes` cycles through the window's sizes."""
    _, transport, in_flight, payload_bytes, command_bytes = load
    launch.server.give({"kind": "frames", "transport": transport, "seconds": seconds,
                        "inFlight": in_flight, "payloadBytes": payload_bytes,
                        "commandBytes": command_bytes})
    launch.server.result("frames started")
    asked = []
    for _ in range(resizes):
        time.sleep(seconds / (resizes + 1))  # the load runs meanwhile
        width, height = next(sizes)
        asked.append((resizer.resize(window, width, height), width))
    done = launch.server.result("frames", timeout=TIMEOUT + seconds)
    delays = []
    for sent, width in asked:
        reached = [event["at"] for event in done["resizes"]
                   if event["width"] == width and event["at"] >= sent * 1000]
        delays.append(min(reached) - sent * 1000 if reached else None)
    return {"gaps": done["gaps"], "seconds": done["seconds"], "delays": delays,
            "rate": done["count"] / done["seconds"]}


def measure_frames(programs, display, env, server, rounds, seconds, resizes):
    """Every load of FRAME_LOADS in one launch per program and round, the programs
    interleaved. Gives the figures of watch_frames per program and load, a list with
    one entry per round, and the scheme requests the bare web view saw, by method."""
    samples = {}
    methods = {}
    resizer = WindowResizer(display.name)
    server.isolated = True
    try:
        for round_index in range(rounds):
            for name in interleaved(round_index):
                launch = Launch(programs[name], env, server)
                try:
                    window = program_window(display, launch.process.pid)
                    # Both programs open at the larger size.
                    sizes = itertools.cycle(WINDOW_SIZES)
                    for load in FRAME_LOADS:
                        watched = watch_frames(launch, resizer, window, sizes, load, seconds,
                                               resizes)
                        samples.setdefault((name, load[0]), []).append(watched)
                finally:
                    launch.close()
                add_counts(methods, scheme_requests(launch.printed()))
                print(f"  frames round {round_index + 1} {name:<4} longest gap between frames, "
                      "ms: " + ", ".join(f"{max(samples[(name, load[0])][-1]['gaps']):.0f}"
                                          for load in FRAME_LOADS), flush=True)
    finally:
        server.isolated = False
        resizer.close()
    return samples, methods


# --- Reporting ----------------------------------------------------------------------------------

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


def print_latency(samples, methods, rounds):
    """Per transport and size: the first call of each launch (median and spread over the
    launches), and the warm calls' 50th and 99th percentiles and maximum over all rounds
    (spread: the same figure per round). Then what the script engine's collections had
    to do with the slow calls."""
    print(f"\nlatency of one call as the page sees it, ms: the first over the transport in "
          f"each of {rounds} launches, then warm calls (after "
          + ", ".join(f"{warm_up} of {label}" for label, _, warm_up, _ in LATENCY_SIZES)
          + ") pooled over the launches (spread: per launch)")
    print(f"{'figure':<34}{'app':>10}{'spread':>18}{'bare':>10}{'spread':>18}{'app - bare':>12}")
    warm_figures = (("p50", lambda values: percentile(values, 50)),
                    ("p99", lambda values: percentile(values, 99)),
                    ("max", max))
    for transport in TRANSPORTS:
        for label, _, _, _ in LATENCY_SIZES:
            app, bare = samples[("app", transport, label)], samples[("bare", transport, label)]
            rows = [("first", statistics.median(app["first"]), app["first"],
                     statistics.median(bare["first"]), bare["first"])]
            for figure, of in warm_figures:
                rows.append((figure, of(sum(app["warm"], [])), [of(v) for v in app["warm"]],
                             of(sum(bare["warm"], [])), [of(v) for v in bare["warm"]]))
            for figure, ours, our_launches, theirs, their_launches in rows:
                print(f"{transport + ' ' + label + ' ' + figure:<34}{ours:>10.2f}"
                      f"{spread(our_launches, 2):>18}{theirs:>10.2f}"
                      f"{spread(their_launches, 2):>18}{ours - theirs:>+12.2f}")
    print_methods(methods, "these launches")

    print("\nthe script engine's collections during the warm calls: how many it logged in all "
          "the launch's processes, their longest and total pause (ms); the share of calls "
          "during which the page's heap was collected, among all and among the slowest 1% "
          "(a lower bound), and the median ms of calls with and without one")
    print(f"{'':<24}{'program':<9}{'logged':>8}{'longest':>9}{'total':>9}{'all':>8}"
          f"{'slowest':>9}{'with':>9}{'without':>9}")
    for transport in TRANSPORTS:
        for label, _, _, _ in LATENCY_SIZES:
            for name in ("app", "bare"):
                sample = samples[(name, transport, label)]
                pauses = sum(sample["pauses"], [])
                pairs = list(zip(sum(sample["warm"], []), sum(sample["collected"], [])))
                slow = percentile([ms for ms, _ in pairs], 99)
                slowest = [gc for ms, gc in pairs if ms >= slow]
                during = [ms for ms, gc in pairs if gc]
                outside = [ms for ms, gc in pairs if not gc]
                with_gc = f"{statistics.median(during):.2f}" if during else "-"
                print(f"{transport + ' ' + label if name == 'app' else '':<24}{name:<9}"
                      f"{len(pauses):>8}{max(pauses, default=0):>9.1f}{sum(pauses):>9.1f}"
                      f"{sum(gc for _, gc in pairs) / len(pairs):>8.1%}"
                      f"{sum(slowest) / len(slowest):>9.1%}{with_gc:>9}"
                      f"{statistics.median(outside):>9.2f}")


def long_gaps_per_second(watched):
    gaps = sum((w["gaps"] for w in watched), [])
    return sum(gap > LONG_GAP_MS for gap in gaps) / sum(w["seconds"] for w in watched)


def print_frames(samples, methods, rounds, seconds):
    """Per load and program: the calls answered per second (median of the rounds), the
    gaps between animation frames (50th and 99th percentiles and maximum over all
    rounds, and the long ones per second of load, with their spread per round), and the
    resizes' time to reach the page (median and maximum)."""
    print(f"\nthe window under load, {seconds:g} s per load in each of {rounds} rounds, pooled "
          f"over the rounds: calls answered per second, gaps between animation frames (ms) "
          f"and those over {LONG_GAP_MS:.0f} ms per second of load (spread: per round), time "
          f"from a resize request to the page's resize event (ms; missed: resizes that "
          f"never reached it)")
    print(f"{'load':<26}{'program':<9}{'calls/s':>9}{'gap p50':>9}{'gap p99':>9}{'gap max':>9}"
          f"{'long/s':>8}{'spread':>12}{'resize p50':>12}{'resize max':>12}{'missed':>8}")
    for load in FRAME_LOADS:
        for name in ("app", "bare"):
            watched = samples[(name, load[0])]
            gaps = sum((w["gaps"] for w in watched), [])
            delays = [d for w in watched for d in w["delays"] if d is not None]
            missed = sum(d is None for w in watched for d in w["delays"])
            resize = (f"{statistics.median(delays):>12.1f}{max(delays):>12.1f}" if delays
                      else f"{'-':>12}{'-':>12}")
            print(f"{load[0] if name == 'app' else '':<26}{name:<9}"
                  f"{statistics.median(w['rate'] for w in watched):>9.1f}"
                  f"{percentile(gaps, 50):>9.1f}{percentile(gaps, 99):>9.1f}{max(gaps):>9.1f}"
                  f"{long_gaps_per_second(watched):>8.2f}"
                  f"{spread([long_gaps_per_second([w]) for w in watched], 2):>12}"
                  f"{resize}{missed:>8}")
    print_methods(methods, "these launches")


def print_table(samples, rounds):
    app, bare = samples["app"], samples["bare"]
    print(f"\nmedians of {rounds} interleaved rounds (spread: lowest\u2013highest); round trips "
          f"timed after {WARM_UP_CALLS} calls per transport")
    print(f"{'figure':<34}{'app':>10}{'spread':>18}{'bare':>10}{'spread':>18}{'app vs bare':>14}")

    def row(label, key, unit, digits, compare):
        ours, theirs = statistics.median(app[key]), statistics.median(bare[key])
        print(f"{label:<34}{ours:>10.{digits}f}{spread(app[key], digits):>18}"
              f"{theirs:>10.{digits}f}{spread(bare[key], digits):>18}{compare(ours, theirs):>14}")

    ratio = lambda ours, theirs: f"{ours / theirs:.3f}"  # noqa: E731
    difference = lambda ours, theirs: f"{ours - theirs:+.1f} MiB"  # noqa: E731
    row("start to page loaded (ms)", "start", "ms", 1, ratio)
    row("PSS of the process tree (MiB)", "pss", "MiB", 1, difference)
    row("private memory of the tree (MiB)", "private", "MiB", 1, difference)
    row("round trips/s, scheme POST", "scheme", "/s", 0, ratio)
    row("round trips/s, message handler", "message", "/s", 0, ratio)

    print("\nprocessor time per round trip, median \u00b5s (program: the app's or the bare "
          "web view's own process)")
    for transport in TRANSPORTS:
        kinds = sorted({kind for per_call in app[transport + " cpu"] + bare[transport + " cpu"]
                        for kind in per_call})
        print(f"{transport:<34}{'app':>10}{'bare':>10}{'app - bare':>12}")
        for kind in kinds:
            ours = statistics.median(c.get(kind, 0.0) for c in app[transport + " cpu"])
            theirs = statistics.median(c.get(kind, 0.0) for c in bare[transport + " cpu"])
            if ours or theirs:
                print(f"  {kind:<32}{ours:>10.0f}{theirs:>10.0f}{ours - theirs:>+12.0f}")

    print("\nstart-up timeline, median ms after exec")
    steps = list(app["timeline"][0])
    print(f"{'step':<34}{'app':>10}{'bare':>10}{'app - bare':>12}")
    for step in steps:
        ours = statistics.median(t[step] for t in app["timeline"] if step in t)
        theirs_values = [t[step] for t in bare["timeline"] if step in t]
        if not theirs_values:
            continue
        theirs = statistics.median(theirs_values)
        print(f"{step:<34}{ours:>10.1f}{theirs:>10.1f}{ours - theirs:>+12.1f}")


def print_soak(name, rows):
    program = "the app" if name == "app" else "the bare web view"
    print(f"\n{program}'s memory over a long session in one launch (MiB; rate: calls or "
          "navigations per second)")
    print(f"{'':<34}{'own PSS':>10}{'own private':>13}{'page PSS':>10}{'tree PSS':>10}"
          f"{'rate':>10}")
    for label, own, private, page, tree, per_second in rows:
        rate = f"{per_second:.0f}" if per_second else ""
        print(f"{label:<34}{own / MIB:>10.1f}{private / MIB:>13.1f}{page / MIB:>10.1f}"
              f"{tree / MIB:>10.1f}{rate:>10}")
    first, last = rows[0], rows[-1]
    print(f"{'growth':<34}" + "".join(f"{(last[i] - first[i]) / MIB:>+{width}.1f}"
                                      for i, width in ((1, 10), (2, 13), (3, 10), (4, 10))))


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


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("build_dir", type=Path)
    parser.add_argument("--rounds", type=int, default=7)
    parser.add_argument("--seconds", type=float, default=3.0,
                        help="seconds of round trips per transport and launch")
    parser.add_argument("--cpus", metavar="LIST",
                        help="run both programs (and every process they start) on these CPUs "
                             "only, a taskset list such as 0 or 0,1: on a small virtual machine "
                             "one CPU for both keeps the hand-over between the processes alike "
                             "from launch to launch")
    parser.add_argument("--soak", type=int, default=100000,
                        help="refused calls per transport for the memory soak (0: none)")
    parser.add_argument("--navigations", type=int, default=1000,
                        help="navigations from one document to the next in the memory soak, "
                             "after its calls (0: none)")
    parser.add_argument("--latency", type=int, default=3, metavar="ROUNDS",
                        help="rounds of single timed calls: a launch per payload size and "
                             "program in each (0: none)")
    parser.add_argument("--frames", type=int, default=3, metavar="ROUNDS",
                        help="rounds of animation frames and resizes under the loads: a "
                             "launch per program in each (0: none)")
    parser.add_argument("--frame-seconds", type=float, default=3.0,
                        help="seconds of each load while the frames are watched")
    parser.add_argument("--resizes", type=int, default=3,
                        help="resizes of the window during each load")
    parser.add_argument("--bare-answers", choices=("reply", "script"), default="reply",
                        help="how the bare web view answers a message: through the engine's "
                             "reply to it (as the app does), or by a script it evaluates in "
                             "the page")
    args = parser.parse_args()
    build_dir = args.build_dir.resolve()

    workdir = tempfile.mkdtemp(prefix="halvardine-bench-")
    display = server = None
    try:
        server = PageServer()
        programs = build(build_dir, server.origin, args.bare_answers)
        if args.cpus:
            programs = {name: ["taskset", "-c", args.cpus, *command]
                        for name, command in programs.items()}
        # Xvfb, a window manager and a session bus, with XDG directories of its own.
        display = harness.Display(workdir)
        # The bare web view counts the scheme requests it answers, by method.
        env = dict(display.env, BARE_WEB_VIEW_COUNT_METHODS="1")
        print(f"load average before: {load_average()}, {os.cpu_count()} CPUs", flush=True)
        prime(programs, env, server)
        samples = (measure_rounds(programs, env, server, args.rounds, args.seconds)
                   if args.rounds else None)
        latency = measure_latency(programs, env, server, args.latency) if args.latency else None
        frames = (measure_frames(programs, display, env, server, args.frames,
                                 args.frame_seconds, args.resizes) if args.frames else None)
        # The bare web view's growth shows what the engine itself keeps over as many calls.
        soak = {name: measure_soak(programs[name], env, server, args.soak, args.navigations)
                for name in ("app", "bare")} if args.soak or args.navigations else None
        load = load_average()
        if samples:
            print_table(samples, args.rounds)
        if latency:
            print_latency(*latency, args.latency)
        if frames:
            print_frames(*frames, args.frames, args.frame_seconds)
        for name, rows in (soak or {}).items():
            print_soak(name, rows)
        print(f"\nload average after: {load}")
    finally:
        end_session(server, display, workdir)
    return 0


if __name__ == "__main__":
    sys.exit(main())
