#!/usr/bin/env python3
"""Runs the fuzz targets for a bounded time (or number of executions) each, one after
the other, and prints the executions and findings per target.

    run_fuzzers.py --build-dir build/fuzz [--seconds N | --runs N] [--max-len N] [target ...]

Every target also looks for slow inputs: one that takes longer than --slow-unit seconds
(5 by default) is a finding (slow-unit-…), and one that takes 20 s a hang (timeout-…).
Readers of page input must take time in proportion to their input, so a slow unit
points at one that does not. Lengths are capped per target for speed; --max-len lifts
the cap, so that inputs long enough to show a reader that grows faster than its input
can be found (for example --max-len 65536 url script_message).

New inputs that reach new code go to <build-dir>/fuzz-work/<target>/corpus, never into
the corpus in the repository; findings (the inputs that crashed, leaked, hung or ran out
of memory) go to <build-dir>/fuzz-work/<target>/findings. Copy a finding into
corpus/<target> once it is fixed, so that every later run replays it. Exits with 1 when
any target found something.
"""

import argparse
import re
import subprocess
import sys
from pathlib import Path

HERE = Path(__file__).resolve().parent
FINDING_PREFIXES = ("crash-", "leak-", "timeout-", "oom-", "slow-unit-")
# Inputs longer than these tell the target nothing more (versions, labels and channel
# ids are short), and shorter inputs run many times faster.
MAX_LEN = {"semantic_version": 256, "label_glob": 256, "channel_reader": 256, "url": 1024}


def targets_in(build_dir):
    return sorted(path.name[len("fuzz_"):] for path in (build_dir / "tests" / "fuzz").glob("fuzz_*")
                  if path.is_file() and path.stat().st_mode & 0o111)


def run_target(build_dir, name, seconds, runs, slow_unit, max_len):
    program = build_dir / "tests" / "fuzz" / f"fuzz_{name}"
    work = build_dir / "fuzz-work" / name
    found_corpus = work / "corpus"
    findings = work / "findings"
    found_corpus.mkdir(parents=True, exist_ok=True)
    findings.mkdir(parents=True, exist_ok=True)
    before = {path.name for path in findings.iterdir()}

    command = [str(program), "-print_final_stats=1", "-timeout=20",
               f"-report_slow_units={slow_unit}", "-rss_limit_mb=2048",
               f"-artifact_prefix={findings}/"]
    command.append(f"-runs={runs}" if runs else f"-max_total_time={seconds}")
    if max_len or name in MAX_LEN:
        command.append(f"-max_len={max_len or MAX_LEN[name]}")
    dictionary = HERE / "dictionaries" / f"{name}.dict"
    if dictionary.exists():
        command.append(f"-dict={dictionary}")
    command += [str(found_corpus), str(HERE / "corpus" / name)]

    log = work / "last-run.log"
    with open(log, "w") as output:
        result = subprocess.run(command, stdout=output, stderr=subprocess.STDOUT)
    text = log.read_text(errors="replace")
    executed = re.findall(r"stat::number_of_executed_units:\s*(\d+)", text)
    executions = int(executed[-1]) if executed else 0
    new = sorted(path for path in findings.iterdir()
                 if path.name not in before and path.name.startswith(FINDING_PREFIXES))
    failed = result.returncode != 0 or bool(new)
    return executions, new, failed, log


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", required=True, type=Path)
    limit = parser.add_mutually_exclusive_group()
    limit.add_argument("--seconds", type=int, default=60)
    limit.add_argument("--runs", type=int)
    parser.add_argument("--slow-unit", type=int, default=5)
    parser.add_argument("--max-len", type=int)
    parser.add_argument("targets", nargs="*")
    args = parser.parse_args()

    build_dir = args.build_dir.resolve()
    names = args.targets or targets_in(build_dir)
    if not names:
        print(f"no fuzz targets in {build_dir}: build them with the fuzz preset", file=sys.stderr)
        return 2
    any_failed = False
    for name in names:
        executions, new, failed, log = run_target(build_dir, name, args.seconds, args.runs,
                                                    args.slow_unit, args.max_len)
        any_failed |= failed
        print(f"{name}: {executions} executions, {len(new)} findings", flush=True)
        for path in new:
            print(f"    {path}")
        if failed and not new:
            print(f"    the target failed without a finding; see {log}")
        if failed:
            print(log.read_text(errors="replace")[-4000:], file=sys.stderr)
    return 1 if any_failed else 0


if __name__ == "__main__":
    sys.exit(main())
