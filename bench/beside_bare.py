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
- input: key repeat in a long grid, typing into a rich-text editor and the mouse
  wheel over a long document, sent through the window system, on an X11 screen
  without a compositing manager, one with a compositing manager, and on Wayland
  (see input.py);
- soak: a long session in one launch, many refused calls per transport and then many
  navigations within the app: the growth of each program's own process, of its page's
  process and of the whole tree.

The two programs are launched in turn, the order swapped every round (app, bare,
bare, app, ...) so that the machine's load falls on both alike, and every figure is
given as the median of the rounds with its spread (lowest to highest), or, for
percentiles of many samples, over the samples of all rounds with the spread of the
same figure per round.
"""

import os
import sys
import tempfile
from pathlib import Path

from frames import measure_frames, print_frames
from input import SCREENS, measure_input, open_screens, print_input
from latency import measure_latency, print_latency
from session import (Display, PageServer, argument_parser, build, end_session, load_average,
                     prime)
from soak import measure_soak, print_soak
from start_and_calls import measure_rounds, print_table


def main():
    parser = argument_parser(__doc__)
    parser.add_argument("build_dir", type=Path, help="a release build tree, such as build/release")
    parser.add_argument("--rounds", type=int, default=7,
                        help="rounds of start, memory and round trips: a launch per program in "
                             "each (0: none)")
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
    parser.add_argument("--input", type=int, default=3, metavar="ROUNDS",
                        help="rounds of key repeat, typing and the wheel: a launch per program "
                             "and screen in each (0: none)")
    parser.add_argument("--input-screens", default=",".join(SCREENS), metavar="LIST",
                        help="the screens the input is sent on, of " + ", ".join(SCREENS))
    parser.add_argument("--hold-seconds", type=float, default=3.0,
                        help="seconds the Down key is held in the grid")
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
        display = Display(workdir)
        # The bare web view counts the scheme requests it answers, by method.
        env = dict(display.env, BARE_WEB_VIEW_COUNT_METHODS="1")
        print(f"load average before: {load_average()}, {os.cpu_count()} CPUs", flush=True)
        prime(programs, env, server)
        samples = (measure_rounds(programs, env, server, args.rounds, args.seconds)
                   if args.rounds else None)
        latency = measure_latency(programs, env, server, args.latency) if args.latency else None
        frames = (measure_frames(programs, display, env, server, args.frames,
                                 args.frame_seconds, args.resizes) if args.frames else None)
        input_samples = None
        if args.input:
            screens = open_screens(args.input_screens.split(","), workdir, build_dir)
            try:
                input_samples = measure_input(programs, screens, server, args.input,
                                              args.hold_seconds)
            finally:
                for screen in screens:
                    screen.close()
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
        if input_samples:
            print_input(input_samples, args.input, args.hold_seconds)
        for name, rows in (soak or {}).items():
            print_soak(name, rows)
        print(f"\nload average after: {load}")
    finally:
        end_session(server, display, workdir)
    return 0


if __name__ == "__main__":
    sys.exit(main())
