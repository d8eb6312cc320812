"""Latency: single calls timed by the page, with payloads of several sizes over each
transport, the first call of a launch apart from the warm ones, and what the script
engine's collections and the engine's preflight requests had to do with them."""

import re
import statistics

from session import (MIB, TRANSPORTS, Launch, add_counts, interleaved, percentile,
                     print_methods, scheme_requests, spread)



# Payloads of single timed calls: the label, the length of the payload's string, the
# calls made to warm up after the first and the calls timed then. Fewer of the larger
# ones, which take longer; enough of each for a 99th percentile per round.
LATENCY_SIZES = (
    ("100 B", 100, 500, 1000),
    ("64 KiB", 64 * 1024, 100, 400),
    ("1 MiB", MIB, 20, 100),
)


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
