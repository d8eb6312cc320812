"""The memory soak: a long session in one launch, many refused calls per transport and
then many navigations within the app, with the growth of each program's own process,
of its page's process and of the whole tree."""

import time

from session import (MIB, SETTLE_SECONDS, TRANSPORTS, Launch, descendants, memory_bytes,
                     process_kind, pss_bytes)

# The engine's web process as /proc names it (15 characters at most).
WEB_PROCESS_KIND = "WebKitWebProces"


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
