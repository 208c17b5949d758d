#!/usr/bin/python3
"""Compares two builds of callsift on one log, run by run (A/B pairs).

    ab_bench.py [--pairs N] [--goal RATIO] OLD_CALLSIFT NEW_CALLSIFT LOG

For each form (the report, JSON Lines, the summary, and the report written
to a file and through a pipe, the I/O figures), the two programs run in
alternating order N times (9 by default); each run's wall and CPU seconds
are taken, and the table shows the medians and NEW/OLD against the goal
(1.10 by default: at most 10% slower), judged on wall time. Alternating the runs spreads a noisy
machine's load over both programs, so the ratio holds where the seconds
do not. It only reports; the exit status is 0 unless a run failed.
"""

import argparse
import os
import resource
import statistics
import subprocess
import sys
import tempfile
import time

FORMS = (
    ("text", [], None),
    ("--format=json", ["--format=json"], None),
    ("--summary", ["--summary"], None),
    ("text > file", [], "file"),
    ("text | cat", [], "pipe"),
)


def run_once(program, options, log, sink, scratch):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    command = [program, *options, log]
    if sink == "file":
        with open(os.path.join(scratch, "report.txt"), "wb") as out:
            status = subprocess.run(command, stdout=out).returncode
    elif sink == "pipe":
        producer = subprocess.Popen(command, stdout=subprocess.PIPE)
        consumer = subprocess.Popen(["cat"], stdin=producer.stdout, stdout=subprocess.DEVNULL)
        producer.stdout.close()
        consumer.wait()
        status = producer.wait()
    else:
        status = subprocess.run(command, stdout=subprocess.DEVNULL).returncode
    wall = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    if status != 0:
        sys.exit(f"ab_bench: {program} {' '.join(options)} {log} exited with status {status}")
    return wall, cpu


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--pairs", type=int, default=9)
    parser.add_argument("--goal", type=float, default=1.10)
    parser.add_argument("old")
    parser.add_argument("new")
    parser.add_argument("log")
    args = parser.parse_args()

    print(f"OLD {args.old}\nNEW {args.new}\nlog {args.log}, {args.pairs} alternating pairs, medians")
    print(f"{'form':<16} {'OLD wall s':>10} {'NEW wall s':>10} {'OLD cpu s':>10} {'NEW cpu s':>10}"
          f" {'NEW/OLD wall':>13} {'NEW/OLD cpu':>12}  goal <= {args.goal:.2f}")
    with tempfile.TemporaryDirectory(prefix="ab_bench.") as scratch:
        for label, options, sink in FORMS:
            times = {args.old: [], args.new: []}
            for pair in range(args.pairs):
                order = (args.old, args.new) if pair % 2 == 0 else (args.new, args.old)
                for program in order:
                    times[program].append(run_once(program, options, args.log, sink, scratch))
            old_wall = statistics.median(t[0] for t in times[args.old])
            new_wall = statistics.median(t[0] for t in times[args.new])
            old_cpu = statistics.median(t[1] for t in times[args.old])
            new_cpu = statistics.median(t[1] for t in times[args.new])
            wall_ratio = new_wall / old_wall
            cpu_ratio = new_cpu / old_cpu
            verdict = "met" if wall_ratio <= args.goal else "MISSED"
            print(f"{label:<16} {old_wall:10.3f} {new_wall:10.3f} {old_cpu:10.3f} {new_cpu:10.3f}"
                  f" {wall_ratio:13.2f} {cpu_ratio:12.2f}  {verdict}")


if __name__ == "__main__":
    main()
