"""Frames: the gaps between the page's animation frames and the time a resize of the
window takes to reach the page, with the page idle and under loads of the bridge."""

import ctypes
import itertools
import statistics
import time

from session import (MIB, TIMEOUT, Launch, add_counts, interleaved, percentile, poll,
                     print_methods, scheme_requests, spread)


# The loads the window is watched under, each for some seconds in one launch, those
# over the scheme first (the app's page cannot go back to it): the label, the
# transport, the chains of calls kept going (each sends its next call once its last
# is answered), the length of each payload's string, and the length of the command's
# name past its group ("plugin:webview|"). No load is the reference. The longest names
# are the longest each transport carries: no message over 16 MiB is read (the message's
# other members take up to 150 bytes), and the engine fails a scheme request whose
# address is over 64 MiB. Both programs refuse a name over 1 KiB with a short error that
# does not repeat it, so these loads carry a long name in and a short answer out. A
# document of the app keeps at most 256 messages waiting for their answers, and refuses
# more at once, so fewer chains load the message handler than the scheme.
SCHEME_NAME_BYTES = 64 * MIB - 64
MESSAGE_NAME_BYTES = 16 * MIB - 256
FRAME_LOADS = (
    ("none", "scheme", 0, 0, 0),
    ("300 in flight, scheme", "scheme", 300, 100, 0),
    ("300 of 64 KiB, scheme", "scheme", 300, 64 * 1024, 0),
    ("1 MiB bodies, scheme", "scheme", 1, MIB, 0),
    ("64 MiB refusals, scheme", "scheme", 1, 100, SCHEME_NAME_BYTES),
    ("250 in flight, message", "message", 250, 100, 0),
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
    found = poll(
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
