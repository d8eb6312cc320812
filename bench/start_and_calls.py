"""Start, memory and round trips: in each launch of the interleaved rounds, the time
from exec to the page's load event and the steps of the start-up on the way, the
process tree's memory once the page has loaded, and the round trips per second over
each transport, with the processor time each kind of process spends per call."""

import statistics
import time

from session import MIB, SETTLE_SECONDS, TRANSPORTS, Launch, interleaved, spread

# Calls made over a transport before its round trips are timed. Until then the
# engine is still compiling the scripts on the call path (more of them in the app
# than in the bare page), a cost paid once per launch rather than per call.
WARM_UP_CALLS = 500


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
