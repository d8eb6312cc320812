"""Input: what the user's keys and mouse wheel cost, sent through the window system as a
person's are, the app beside the bare web view, on each kind of screen: an X11 screen
without a compositing manager (as under many light window managers and tiling setups),
one with a compositing manager (xcompmgr), and Wayland (sway's headless compositor). The
pages are those of bench/pages/input:

- key repeat: the Down key held for some seconds in a grid of 3,000 rows, which moves
  its selection a row per repeat and keeps it in sight;
- typing: characters typed one by one at a steady pace into a rich-text editor;
- wheel: the mouse wheel turned, notch by notch, over a long document (X11 only: the
  headless compositor has no pointer to turn it with).

For each: the time from the first input sent to the frame that shows the last (a
program that keeps up takes as long as the input lasts), the input events the page
saw, and the gaps between the page's animation frames meanwhile (95th percentile, and
those over 50 ms)."""

import contextlib
import ctypes
import statistics
import subprocess
import time
from pathlib import Path

import harness
from frames import LONG_GAP_MS, program_window
from session import TIMEOUT, Display, Launch, interleaved, percentile, poll, spread
from wayland import WaylandDisplay

# The text typed into the editor: 210 characters of words and spaces.
TYPED_TEXT = ("the quarterly return was filed on time and the receipts are kept "
              "with the statement of the bank for the audit of the year while the "
              "ledger balances carry forward to the next period without any change "
              "at all now")
# Milliseconds between the characters typed (xdotool waits half its delay after a key's
# press and half after its release), and between the notches of the wheel.
TYPING_INTERVAL_MS = 10
WHEEL_DELAY_MS = 25
WHEEL_NOTCHES = 80
# The X server's key repeat while the Down key is held: its first repeat after this
# many milliseconds, then one every this many, as desktops commonly set it.
REPEAT_DELAY_MS = 250
REPEAT_INTERVAL_MS = 25
SCENES = ("key repeat", "typing", "wheel")


@contextlib.contextmanager
def xlib_display(display_name):
    """Xlib, and a connection of its own to the display, closed afterwards."""
    xlib = ctypes.CDLL("libX11.so.6")
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = xlib.XOpenDisplay(display_name.encode())
    if not display:
        raise RuntimeError(f"cannot open the display {display_name}")
    try:
        yield xlib, display
    finally:
        xlib.XCloseDisplay(display)


def set_key_repeat(display_name):
    """Sets the X server's key repeat, which it applies to the keys the test extension
    holds down too."""
    with xlib_display(display_name) as (xlib, display):
        xlib.XkbSetAutoRepeatRate.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_uint,
                                              ctypes.c_uint]
        xlib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        use_core_keyboard = 0x0100
        xlib.XkbSetAutoRepeatRate(display, use_core_keyboard, REPEAT_DELAY_MS,
                                  REPEAT_INTERVAL_MS)
        xlib.XSync(display, 0)


def has_compositing_manager(display_name):
    """Whether a compositing manager owns the screen's _NET_WM_CM_S0 selection, which is
    what GTK asks."""
    with xlib_display(display_name) as (xlib, display):
        xlib.XInternAtom.restype = ctypes.c_ulong
        xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        xlib.XGetSelectionOwner.restype = ctypes.c_ulong
        xlib.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        selection = xlib.XInternAtom(display, b"_NET_WM_CM_S0", 0)
        return xlib.XGetSelectionOwner(display, selection) != 0


class X11Screen:
    """The benchmarks' private X display, with a compositing manager or without, and
    input through xdotool, which sends it with the X server's test extension."""

    def __init__(self, workdir, composited):
        self.name = "X11, compositing" if composited else "X11, no compositing"
        self.display = Display(workdir)
        self.env = self.display.env
        if composited:
            self.manager = subprocess.Popen(["xcompmgr"], env=self.env,
                                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            self.display.processes.append(self.manager)
            poll(lambda: has_compositing_manager(self.display.name), TIMEOUT,
                 "the compositing manager")
        set_key_repeat(self.display.name)

    def window(self, launch):
        window = program_window(self.display, launch.process.pid)
        self.display.xdotool("windowfocus", "--sync", str(window))
        return window

    def hold(self, key, seconds):
        sent = time.time()
        self.display.xdotool("keydown", key)
        time.sleep(seconds)  # the key is held meanwhile, which is what is measured
        self.display.xdotool("keyup", key)
        return sent, time.time()

    def type(self, text):
        sent = time.time()
        self.display.xdotool("type", "--delay", str(2 * TYPING_INTERVAL_MS), text,
                             timeout=TIMEOUT)
        return sent, time.time()

    def wheel(self, window, notches):
        self.display.xdotool("mousemove", "--window", str(window), "--sync", "500", "400")
        sent = time.time()
        self.display.xdotool("click", "--repeat", str(notches), "--delay", str(WHEEL_DELAY_MS),
                             "5", timeout=TIMEOUT)
        return sent, time.time()

    def close(self):
        self.display.close()


class WaylandScreen:
    """sway's headless compositor, as the end-to-end cases on Wayland run it, with their
    virtual keyboard, whose held keys the toolkit repeats as the compositor tells it."""

    name = "Wayland"

    def __init__(self, workdir, build_dir):
        subprocess.run(["cmake", "--build", str(build_dir), "--target",
                        "halvardine-virtual-keyboard"], check=True, stdout=subprocess.DEVNULL)
        harness.VIRTUAL_KEYBOARD = str(next(build_dir.rglob("halvardine-virtual-keyboard")))
        self.display = WaylandDisplay(workdir)
        self.env = self.display.env
        self.display.swaymsg("input", "type:keyboard", "repeat_delay", str(REPEAT_DELAY_MS))
        self.display.swaymsg("input", "type:keyboard", "repeat_rate",
                             str(1000 // REPEAT_INTERVAL_MS))

    def window(self, launch):
        pid = launch.process.pid
        poll(lambda: [w for w in self.display.windows() if w.get("pid") == pid], TIMEOUT,
             "the program's window")
        self.display.swaymsg(f"[pid={pid}]", "focus")
        return pid

    def hold(self, key, seconds):
        sent = time.time()
        self.display.key("down " + key)
        time.sleep(seconds)  # the key is held meanwhile, which is what is measured
        self.display.key("up " + key)
        return sent, time.time()

    def type(self, text):
        sent = time.time()
        for index, character in enumerate(text):
            # Each character at its time from the first, however long the last took.
            time.sleep(max(0.0, sent + index * TYPING_INTERVAL_MS / 1000 - time.time()))
            self.display.key("space" if character == " " else character)
        return sent, time.time()

    def close(self):
        self.display.close()


def run_scene(launch, screen, window, scene, hold_seconds):
    """One scene in a launch whose page is ready for it: the input sent, and the page's
    report of it, with the time from the first input sent to the frame that shows the
    last, and how long sending the input lasted (seconds)."""
    server = launch.server
    if scene == "key repeat":
        sent, ended = screen.hold("Down", hold_seconds)
        done = server.result("grid done")
    elif scene == "typing":
        sent, ended = screen.type(TYPED_TEXT)
        done = server.result("editor done")
    else:
        sent, ended = screen.wheel(window, WHEEL_NOTCHES)
        done = server.result("scroll done")
    done["took"] = (done["drawn"] - sent * 1000) / 1000
    done["lasted"] = ended - sent
    return done


# Each scene's page, and the name it reports under.
PAGES = {
    "key repeat": ("/input/grid.html", "grid"),
    "typing": (f"/input/editor.html?chars={len(TYPED_TEXT)}", "editor"),
    "wheel": (f"/input/scroll.html?wheels={WHEEL_NOTCHES}", "scroll"),
}


def measure_input(programs, screens, server, rounds, hold_seconds):
    """Every scene on every screen, in one launch per program, screen and round, the
    programs interleaved. Gives the page's report per screen, scene and program, a list
    with one entry per round."""
    samples = {}
    for screen in screens:
        scenes = [scene for scene in SCENES if scene != "wheel" or hasattr(screen, "wheel")]
        for round_index in range(rounds):
            for name in interleaved(round_index):
                launch = Launch(programs[name], screen.env, server)
                try:
                    window = None
                    for scene in scenes:
                        page, reported = PAGES[scene]
                        server.give({"kind": "open", "page": page})
                        server.result(reported + " ready")
                        window = window or screen.window(launch)
                        done = run_scene(launch, screen, window, scene, hold_seconds)
                        samples.setdefault((screen.name, scene, name), []).append(done)
                finally:
                    launch.close()
                print(f"  input round {round_index + 1} {screen.name:<20} {name:<4} took, s: "
                      + ", ".join(f"{scene} {samples[(screen.name, scene, name)][-1]['took']:.2f}"
                                  for scene in scenes), flush=True)
    return samples


def print_input(samples, rounds, hold_seconds):
    print(f"\ninput sent through the window system, {rounds} interleaved rounds: how long "
          f"sending it lasted, the time from the first input to the frame that shows the last "
          f"(s, median and spread), the input "
          f"events the page saw (median), gaps between animation frames meanwhile, pooled over "
          f"the rounds (95th percentile, ms; over {LONG_GAP_MS:.0f} ms, per round), and app vs "
          f"bare of the median time. Key repeat: Down held {hold_seconds:g} s, repeating after "
          f"{REPEAT_DELAY_MS} ms every {REPEAT_INTERVAL_MS} ms (on Wayland the toolkit repeats "
          f"it, at the rate the compositor gives); typing: {len(TYPED_TEXT)} characters {TYPING_INTERVAL_MS} ms apart; wheel: "
          f"{WHEEL_NOTCHES} notches {WHEEL_DELAY_MS} ms apart")
    print(f"{'screen':<22}{'input':<12}{'program':<9}{'lasted':>7}{'took':>7}{'spread':>13}"
          f"{'events':>8}"
          f"{'gap p95':>9}{'long':>6}{'spread':>10}{'app vs bare':>13}")
    for screen, scene in dict.fromkeys((key[0], key[1]) for key in samples):
        medians = {name: statistics.median(d["took"] for d in samples[(screen, scene, name)])
                   for name in ("app", "bare")}
        ratio = f"{medians['app'] / medians['bare']:.3f}"
        for name in ("app", "bare"):
            done = samples[(screen, scene, name)]
            gaps = sum((d["gaps"] for d in done), [])
            long_gaps = [sum(gap > LONG_GAP_MS for gap in d["gaps"]) for d in done]
            first = name == "app"
            print(f"{screen if first and scene == SCENES[0] else '':<22}"
                  f"{scene if first else '':<12}{name:<9}"
                  f"{statistics.median(d['lasted'] for d in done):>7.2f}{medians[name]:>7.2f}"
                  f"{spread([d['took'] for d in done], 2):>13}"
                  f"{statistics.median(d['events'] for d in done):>8.0f}"
                  f"{percentile(gaps, 95) if gaps else 0:>9.1f}"
                  f"{statistics.median(long_gaps):>6.0f}{spread(long_gaps, 0):>10}"
                  f"{ratio if first else '':>13}")


# The screens the input is sent on, by the names the benchmark's option takes.
SCREENS = ("x11", "x11-composited", "wayland")


def open_screens(names, workdir, build_dir):
    """The named screens, each with a work directory of its own."""
    screens = []
    try:
        for name in names:
            if name not in SCREENS:
                raise SystemExit(f"no screen is named {name}: {', '.join(SCREENS)}")
            folder = Path(workdir) / ("screen-" + name)
            folder.mkdir()
            screens.append(WaylandScreen(folder, build_dir) if name == "wayland"
                           else X11Screen(folder, composited=name == "x11-composited"))
    except BaseException:
        for screen in screens:
            screen.close()
        raise
    return screens
