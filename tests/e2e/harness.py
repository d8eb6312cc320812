"""The end-to-end harness: a private X display with a window manager and a session
bus, a local HTTPS server under a test host name on the fixed address the e2e build
of the app shows, and that app.

Helpers wait for named events with a timeout (a window mapped, a page loaded, a
result posted by a page); none of them sleeps blindly.
"""

import http.server
import io
import json
import os
import shutil
import signal
import socket
import ssl
import subprocess
import tempfile
import threading
import time
import unittest
import urllib.parse
from pathlib import Path

import tls
from tls import APP_HOST, FOREIGN_HOST, OTHER_HOST  # noqa: F401  (for the cases)

PAGES = Path(__file__).resolve().parent / "pages"
WINDOW_TITLE = "Halvardine \u2014 Tamsel"
# The window's class, program name and Wayland application id.
APPLICATION_ID = "com.brackenfold.halvardine"
DEFAULT_TIMEOUT = 30.0
# A cold start of the web engine on a loaded two-core machine can take a while.
WINDOW_TIMEOUT = 60.0

# Set by run.py from what the build tree records (tests/e2e/e2e-build.json there).
BUILD_DIR = None
# The address compiled into both programs below, and the programs: the second has the
# zoom hot keys on.
FRONTEND_URL = None
APP = None
ZOOM_APP = None
DRAG_SOURCE = None
VIRTUAL_KEYBOARD = None
TLS_MATERIAL = None


class TimedOut(AssertionError):
    pass


def wait_until(condition, timeout, what, lock):
    """Waits on a threading.Condition until condition() holds."""
    deadline = time.monotonic() + timeout
    with lock:
        while True:
            value = condition()
            if value:
                return value
            remaining = deadline - time.monotonic()
            if remaining <= 0:
                raise TimedOut(f"timed out after {timeout:.0f} s waiting for {what}")
            lock.wait(remaining)


def poll(probe, timeout, what):
    """Asks probe() every tenth of a second until it gives a true value, and returns that.
    For state outside this process, such as the X server's windows, which sends no event
    to wait on."""
    deadline = time.monotonic() + timeout
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() > deadline:
            raise TimedOut(f"timed out after {timeout:.0f} s waiting for {what}")
        time.sleep(0.1)


def end_process(process, terminate=True):
    """Ends a helper process: asked to stop (SIGTERM, unless it stops by other means
    already under way, such as its standard input closing), then killed if it has not
    within five seconds."""
    if process.poll() is not None:
        return
    if terminate:
        process.terminate()
    try:
        process.wait(5)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait(5)


class Display:
    """Xvfb on a free display number, openbox, and one session bus. With accessibility,
    also the accessibility bus, and programs started on the display load their bridge to
    it; without, they are told not to (NO_AT_BRIDGE), which spares them its start-up."""

    def __init__(self, workdir, accessibility=False):
        self.workdir = Path(workdir)
        self.accessibility = accessibility
        self.processes = []
        read_end, write_end = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1920x1080x24", "-nolisten", "tcp"],
            pass_fds=[write_end], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as pipe:
            number = pipe.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start")
        self.processes.append(self.xvfb)
        self.name = f":{number}"
        self.env = self._environment()
        bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=self.env, text=True)
        self.processes.append(bus)
        self.env["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.readline().strip()
        if accessibility:
            self._start_accessibility_bus()
        self.openbox = subprocess.Popen(["openbox", "--sm-disable"], env=self.env,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.processes.append(self.openbox)
        # openbox owns the WM selection once it manages the screen.
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            probe = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self.env,
                                   capture_output=True, text=True)
            if "window id" in probe.stdout:
                break
            time.sleep(0.05)  # polling an external process: nothing to wait on

    def _start_accessibility_bus(self):
        """The bus launcher takes its name on the session bus once the accessibility bus
        runs; a program that asked before then would have the session bus start another."""
        launcher = subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
                                    env=self.env, stdout=subprocess.DEVNULL,
                                    stderr=subprocess.DEVNULL)
        self.processes.append(launcher)

        def owned():
            probe = subprocess.run(
                ["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                 "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner",
                 "string:org.a11y.Bus"], env=self.env, capture_output=True, text=True)
            return "boolean true" in probe.stdout
        poll(owned, DEFAULT_TIMEOUT, "the accessibility bus")

    def _environment(self):
        env = {key: value for key, value in os.environ.items()
               if not key.startswith(("WAYLAND", "XDG_", "DBUS_"))}
        env["DISPLAY"] = self.name
        env["GDK_BACKEND"] = "x11"
        env["GSETTINGS_BACKEND"] = "memory"
        if not self.accessibility:
            env["NO_AT_BRIDGE"] = "1"
        for name in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"):
            path = self.workdir / name.lower()
            path.mkdir(mode=0o700, exist_ok=True)
            env[name] = str(path)
        return env

    def xdotool(self, *args, timeout=DEFAULT_TIMEOUT):
        result = subprocess.run(["xdotool", *args], env=self.env, capture_output=True, text=True,
                                timeout=timeout)
        return result

    def close(self):
        for process in reversed(self.processes):
            end_process(process)
        for process in self.processes:
            if process.stdout:
                process.stdout.close()


class TestServer:
    """Serves tests/e2e/pages and collects what pages report to /__result.

    By default it serves HTTPS under the app's test host name with a certificate the
    test runs trust; host picks another test host (another site), secure=False plain
    HTTP on 127.0.0.1, and trusted=False a certificate from an authority nobody trusts.
    It listens on the given port; 0, which every server but the frontend's keeps, picks
    a free one. A case can stop and start it again on the same port, slow it down, cut
    every connection it accepts, or answer the frontend's path with an error."""

    def __init__(self, start_page="blank.html", host=tls.APP_HOST, secure=True, trusted=True,
                 port=0):
        self.start_page = start_page
        # Extra answers by path: {path: (status, {header: value}, body bytes)}.
        self.routes = {}
        # What pages read from /__data as JSON (addresses of other servers, for example).
        self.page_data = {}
        self.results = []
        self.requests = []
        # Connections accepted, whether or not a request followed.
        self.connections = 0
        # Seconds every answer waits before it is sent.
        self.delay = 0.0
        # When set, every connection is closed as soon as it is accepted.
        self.cutting = False
        # When set, a request whose header lines take more bytes than this is turned away,
        # as production servers do (8 to 16 KiB): answered with turned_away_status, or with
        # the connection closed and no answer when that is None. The request's whole header
        # is read first, so that the client reads the answer rather than a reset.
        self.header_limit = None
        self.turned_away_status = 431
        # The paths of the requests turned away.
        self.turned_away = []
        self.condition = threading.Condition()
        self.host = host if secure else "127.0.0.1"
        self.tls_context = None
        if secure:
            self.tls_context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            self.tls_context.load_cert_chain(*tls.certificate(TLS_MATERIAL, trusted))
        self.port = port
        self.httpd = None
        self.start()
        self.origin = f"{'https' if secure else 'http'}://{self.host}:{self.port}"

    def _handler(self):
        server = self

        class Handler(http.server.SimpleHTTPRequestHandler):
            def __init__(self, *args, **kwargs):
                super().__init__(*args, directory=str(PAGES), **kwargs)

            def log_message(self, *args):
                pass

            def setup(self):
                with server.condition:
                    server.connections += 1
                    server.condition.notify_all()
                if server.cutting:
                    # A reset rather than an orderly close: what a dropped network does.
                    self.request.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER,
                                            b"\x01\x00\x00\x00\x00\x00\x00\x00")
                    self.request.close()
                    raise ConnectionResetError("cut")
                if server.tls_context is not None:
                    self.request = server.tls_context.wrap_socket(self.request, server_side=True)
                super().setup()

            def handle(self):
                # The web view drops connections it no longer wants (a cancelled download),
                # and refuses a certificate it does not trust.
                try:
                    super().handle()
                except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
                    pass

            def parse_request(self):
                if server.header_limit is None:
                    return super().parse_request()
                lines = []
                while (line := self.rfile.readline()) not in (b"\r\n", b"\n", b""):
                    lines.append(line)
                too_large = sum(map(len, lines)) > server.header_limit
                # The standard parser reads the header lines from rfile, and refuses one over
                # 64 KiB itself: it is handed those read here, or none of a request turned away.
                stream = self.rfile
                self.rfile = io.BytesIO(b"".join([] if too_large else lines) + b"\r\n")
                try:
                    parsed = super().parse_request()
                finally:
                    self.rfile = stream
                if not parsed or not too_large:
                    return parsed
                with server.condition:
                    server.turned_away.append(self.path)
                    server.condition.notify_all()
                self.close_connection = True
                if server.turned_away_status is not None:
                    self.send_error(server.turned_away_status)
                return False

            def do_GET(self):
                path = urllib.parse.urlsplit(self.path).path
                with server.condition:
                    server.requests.append(self.path)
                    server.condition.notify_all()
                if server.delay:
                    time.sleep(server.delay)
                if path == "/desktop" and "://" in server.start_page:
                    self.send_response(302)
                    self.send_header("Location", server.start_page)
                    self.end_headers()
                    return
                if path == "/__data":
                    self._answer(200, {"Content-Type": "application/json"},
                                 json.dumps(server.page_data).encode())
                    return
                if path in server.routes:
                    self._answer(*server.routes[path])
                    return
                if path == "/desktop":
                    self.path = "/" + server.start_page
                super().do_GET()

            def _answer(self, status, headers, body):
                self.send_response(status)
                for name, value in headers.items():
                    self.send_header(name, value)
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def do_POST(self):
                length = int(self.headers.get("Content-Length", "0"))
                body = self.rfile.read(length)
                if urllib.parse.urlsplit(self.path).path == "/__result":
                    with server.condition:
                        server.results.append(json.loads(body))
                        server.condition.notify_all()
                self.send_response(204)
                self.end_headers()

            def end_headers(self):
                self.send_header("Cache-Control", "no-store")
                super().end_headers()

        return Handler

    def start(self):
        """Listens (again) on its port; when that is 0, the first time on a free one."""
        if self.httpd is not None:
            return
        http.server.ThreadingHTTPServer.allow_reuse_address = True
        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", self.port), self._handler())
        self.httpd.daemon_threads = True
        # Cut and refused connections are the point of some cases, not errors to print.
        self.httpd.handle_error = lambda request, address: None
        self.port = self.httpd.server_address[1]
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def stop(self):
        """Stops listening: connections to its port are refused until start()."""
        if self.httpd is None:
            return
        self.httpd.shutdown()
        self.httpd.server_close()
        self.httpd = None

    def wait_for_result(self, name, timeout=DEFAULT_TIMEOUT, count=1):
        """The value of the count-th result reported under name."""
        def found():
            values = [r["value"] for r in self.results if r.get("name") == name]
            return values[count - 1:count] or None
        return wait_until(found, timeout, f"result '{name}'", self.condition)[0]

    def results_named(self, name):
        with self.condition:
            return [r["value"] for r in self.results if r.get("name") == name]

    def requests_for(self, path_prefix):
        with self.condition:
            return [p for p in self.requests if p.startswith(path_prefix)]

    def wait_for_connections(self, count, timeout=DEFAULT_TIMEOUT):
        wait_until(lambda: self.connections >= count, timeout, f"{count} connections",
                   self.condition)

    def wait_for_request(self, path_prefix, timeout=DEFAULT_TIMEOUT, count=1):
        def found():
            return len([p for p in self.requests if p.startswith(path_prefix)]) >= count
        wait_until(found, timeout, f"a request for {path_prefix}", self.condition)

    def close(self):
        self.stop()


def sanitized_build():
    """Whether the app under test is built with AddressSanitizer, whose allocator holds
    freed memory back for a while: its resident memory tells nothing about leaks."""
    cache = Path(BUILD_DIR) / "CMakeCache.txt"
    return cache.exists() and "HALVARDINE_SANITIZE:BOOL=ON" in cache.read_text()


def frontend_port():
    """The port of the address the e2e build shows; the frontend's server listens on it.
    Each case has a network namespace of its own (see run.py), so the port is free in
    every case, however many run at once."""
    address = urllib.parse.urlsplit(FRONTEND_URL)
    if (address.scheme, address.hostname, address.path) != ("https", tls.APP_HOST, "/desktop"):
        raise RuntimeError(f"the e2e build shows {FRONTEND_URL}, which no TestServer serves")
    return address.port or 443


class App:
    """One run of the app; its standard error is collected line by line, and the
    named events it prints to standard output as they come."""

    def __init__(self, program, env, close_stdout=False):
        self.stderr_lines = []
        self.events = []
        self.condition = threading.Condition()
        preexec = (lambda: os.close(1)) if close_stdout else None
        self.process = subprocess.Popen([str(program)], env=env, stdin=subprocess.DEVNULL,
                                        stdout=None if close_stdout else subprocess.PIPE,
                                        stderr=subprocess.PIPE, preexec_fn=preexec, text=True)
        self.reader = threading.Thread(target=self._read_stderr, daemon=True)
        self.reader.start()
        if not close_stdout:
            threading.Thread(target=self._read_events, daemon=True).start()

    def _read_stderr(self):
        for line in self.process.stderr:
            with self.condition:
                self.stderr_lines.append(line.rstrip("\n"))
                self.condition.notify_all()

    def _read_events(self):
        for line in self.process.stdout:
            event = json.loads(line)
            with self.condition:
                self.events.append((event["event"], event["payload"]))
                self.condition.notify_all()

    def events_named(self, name):
        """The payloads of every event of this name so far, in order."""
        with self.condition:
            return [payload for event, payload in self.events if event == name]

    def wait_for_event(self, name, matches=lambda payload: True, timeout=DEFAULT_TIMEOUT, after=0):
        """The payload of the first event of this name, among those after the first
        `after` events, for which matches(payload) holds."""
        def found():
            for event, payload in self.events[after:]:
                if event == name and matches(payload):
                    return [payload]
            return None
        return wait_until(found, timeout, f"the event {name}", self.condition)[0]

    def events_among(self, names, after=0):
        """Every event with one of these names so far, after the first `after` events, in
        order, as (name, payload)."""
        with self.condition:
            return [(event, payload) for event, payload in self.events[after:] if event in names]

    def event_count(self):
        with self.condition:
            return len(self.events)

    def wait_for_exit(self, timeout=DEFAULT_TIMEOUT):
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise TimedOut(f"the app did not exit within {timeout:.0f} s")

    def shell_stderr(self):
        """Standard error without the toolkit's own warnings.

        The web engine's sandboxed helpers share this stream and log without a
        program name, as "(process:N)"; the shell's own lines carry its name.
        """
        self.reader.join(5)
        return [line for line in self.stderr_lines if line.strip()
                and not any(noise in line for noise in ("Gtk-", "GLib-", "dbind-", "libEGL", "MESA",
                                                       "Gdk-", "WebKit", "AT-SPI", "(process:"))]

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait(5)


class AppTestCase(unittest.TestCase):
    """Starts a display, a server and the app for each test."""

    start_page = "blank.html"
    launch = True
    zoom_hotkeys = False
    # The session the app runs in: X (Xvfb with openbox), or wayland.WaylandDisplay.
    display_class = Display
    # True runs the accessibility bus on the X display, and the app with its bridge to it.
    accessibility = False
    # False serves the frontend with a certificate from an authority nobody trusts.
    trusted_certificate = True
    # True starts a second server (self.other), on another port under another host name:
    # another site, as far as the app can tell. Each server's pages learn the other's
    # address from /__data ("other") before the app starts. Its host is other_host:
    # OTHER_HOST shares the app's registrable domain, FOREIGN_HOST has one of its own.
    other_site = False
    other_host = OTHER_HOST

    def setUp(self):
        self.workdir = tempfile.mkdtemp(prefix="halvardine-e2e-")
        self.addCleanup(shutil.rmtree, self.workdir, ignore_errors=True)
        options = {"accessibility": True} if self.accessibility else {}
        self.display = self.display_class(self.workdir, **options)
        self.addCleanup(self.display.close)
        self.server = TestServer(self.start_page, trusted=self.trusted_certificate,
                                 port=frontend_port())
        self.addCleanup(self.server.close)
        if self.other_site:
            self.other = TestServer(host=self.other_host)
            self.addCleanup(self.other.close)
            self.server.page_data["other"] = self.other.origin
            self.other.page_data["other"] = self.server.origin
        self.prepare_pages()
        self.program = ZOOM_APP if self.zoom_hotkeys else APP
        self.app = None
        if self.launch:
            self.app = self.start_app()

    def prepare_pages(self):
        """Called once the servers run and before the app starts."""

    def start_app(self, **kwargs):
        app = App(self.program, self.display.env, **kwargs)
        self.addCleanup(app.close)
        return app

    def wait_for_window(self, timeout=WINDOW_TIMEOUT):
        """The X window id of the main window, once it is mapped."""
        def mapped():
            if self.app is not None and self.app.process.poll() is not None:
                self.fail(f"the app exited with {self.app.process.returncode} before its window "
                          f"appeared: {self.app.stderr_lines}")
            return self.visible_windows()
        return poll(mapped, timeout, "a window titled " + WINDOW_TITLE)[0]

    def visible_windows(self):
        result = self.display.xdotool("search", "--onlyvisible", "--name", "^" + WINDOW_TITLE + "$")
        return result.stdout.split()

    def app_windows(self):
        """Every visible window of the app's process, whatever its title."""
        result = self.display.xdotool("search", "--onlyvisible", "--pid", str(self.app.process.pid))
        return result.stdout.split()

    def window_size(self, window):
        result = self.display.xdotool("getwindowgeometry", window).stdout
        geometry = dict(line.strip().split(": ", 1) for line in result.splitlines()[1:])
        width, height = (int(v) for v in geometry["Geometry"].split("x"))
        return width, height

    def click(self, window, x, y):
        """A real primary click at x, y inside the window. The server handles the move
        before the press; waiting for the move (--sync) would hang when the pointer is
        already there."""
        self.display.xdotool("mousemove", "--window", window, str(x), str(y))
        self.display.xdotool("click", "1")

    def key(self, window, keys):
        self.display.xdotool("windowfocus", "--sync", window)
        self.display.xdotool("key", "--clearmodifiers", keys)

    def press_close_button(self, window):
        """Asks the window manager to close the window, as its close button does."""
        subprocess.run(["wmctrl", "-i", "-c", window], env=self.display.env, check=True)


class DragSource:
    """The tests' drag source (tests/e2e/drag_source): a small window at 40,40 whose area
    starts a real drag offering the given URIs as text/uri-list and as text; with
    answer_after_drop it hands the data over only once the drop was made. What it prints
    (ready, begin, data, failed, end) is collected as it comes."""

    TITLE = "Halvardine drag source"

    def __init__(self, display, uris, answer_after_drop=False):
        self.lines = []
        self.condition = threading.Condition()
        options = ["--answer-after-drop"] if answer_after_drop else []
        self.process = subprocess.Popen([DRAG_SOURCE, *options, *uris], env=display.env,
                                        stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL, text=True)
        threading.Thread(target=self._read, daemon=True).start()
        self.wait_for("ready", timeout=WINDOW_TIMEOUT)
        # Mapped is not yet viewable: the window manager frames it first.
        def shown():
            found = display.xdotool("search", "--onlyvisible", "--name", "^" + self.TITLE + "$")
            return found.stdout.split()
        self.window = poll(shown, DEFAULT_TIMEOUT, "the drag source's window")[0]

    def _read(self):
        for line in self.process.stdout:
            with self.condition:
                self.lines.append(json.loads(line))
                self.condition.notify_all()

    def wait_for(self, event, timeout=DEFAULT_TIMEOUT, after=0):
        """The first line of this event among those after the first `after` lines."""
        def found():
            return [line for line in self.lines[after:] if line["event"] == event][:1] or None
        return wait_until(found, timeout, f"the drag source's '{event}'", self.condition)[0]

    def events(self):
        with self.condition:
            return list(self.lines)

    def close(self):
        end_process(self.process)
        self.process.stdout.close()
