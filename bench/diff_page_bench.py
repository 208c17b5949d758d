#!/usr/bin/python3
"""Times the page of `callsift-diff -f html` in headless Chromium (make bench).

    diff_page_bench.py [--runs N] PAGE

PAGE is the page bench/diff_bench.sh writes of its pair of logs. Each run
opens it anew and takes the time from the start of the navigation to the
first look that sees data-state="ready" (reading the file, parsing it,
inflating the operations and the record lines, laying out the rows). The
median of the runs is shown against the goal; a goal missed is marked, but
the exit status is 0 unless something failed. Where the browser or Selenium
is missing it says so and exits 77.
"""

import argparse
import os
import statistics
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
import page_browser  # noqa: E402

READY_GOAL_S = 3.0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=9)
    parser.add_argument("page")
    args = parser.parse_args()
    lacks = page_browser.missing()
    if lacks:
        print(f"skipped: {lacks}")
        return 77
    browser = page_browser.Browser()
    try:
        times = [browser.open(args.page, 120) / 1000 for _ in range(args.runs)]
    finally:
        browser.close()
    median = statistics.median(times)
    mark = "" if median <= READY_GOAL_S else "  (goal missed)"
    print(f"{'callsift-diff page: ready':44} {median:7.2f} s median of {args.runs}, "
          f"goal {READY_GOAL_S:.1f} s{mark}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
