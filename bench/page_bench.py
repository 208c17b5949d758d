#!/usr/bin/python3
"""Times the page of `callsift -f html` in headless Chromium (make bench).

    page_bench.py [--runs N] [--size SIZE] [--scratch DIR] CALLSIFT BENCH_LOG LOG_DIR

A prototype-profile log of SIZE (33M by default: somewhat more than 1,000,000
records) is generated into LOG_DIR, and its page, which lists the first
1,000,000 records, written into the scratch folder (/dev/shm when there is
one). Each run opens the page anew and takes:
- Ready: from the start of the navigation to the first look that sees
  data-state="ready" (reading the file, parsing it, inflating the records);
- Filter: callsiftReport.setFilter with a text, then with a call list, right after
  the page is ready, each from the call to the next frame after its answer.
The table shows the median of the runs against the goals. It only reports:
a goal missed is marked, but the exit status is 0 unless something failed.
Where the browser or Selenium is missing it says so and exits 77.
"""

import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
import page_browser  # noqa: E402

READY_GOAL_S = 3.0
FILTER_GOAL_S = 0.5
# A text filter, case-blind and with a glob, and a call filter: a class, a
# glob and a name, as the filter box reads them.
FILTERS = (
    ("Filter: text", "file_synchronous*alert"),
    ("Filter: calls", "%file,Ke*Event,NtClose"),
)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--size", default="33M")
    parser.add_argument("--scratch")
    parser.add_argument("callsift")
    parser.add_argument("bench_log")
    parser.add_argument("logs")
    options = parser.parse_args()
    lacks = page_browser.missing()
    if lacks:
        print(f"page timings skipped: {lacks}")
        return 77

    os.makedirs(options.logs, exist_ok=True)
    log = os.path.join(options.logs, f"page-prototype-{options.size}.calllog")
    made = subprocess.run([options.bench_log, "prototype", options.size, log],
                          capture_output=True, text=True, check=True).stdout
    records = int(re.search(r"(\d+) records", made).group(1))
    base = options.scratch or ("/dev/shm" if os.access("/dev/shm", os.W_OK) else options.logs)
    scratch = tempfile.mkdtemp(prefix="callsift-page-bench-", dir=base)
    try:
        page = os.path.join(scratch, "page.html")
        start = time.monotonic()
        subprocess.run([options.callsift, "-q", "-f", "html", "-o", page, log], check=True)
        written = time.monotonic() - start
        browser = page_browser.Browser()
        try:
            ready = []
            filters = {label: [] for label, _ in FILTERS}
            listed = None
            for _ in range(options.runs):
                ready.append(browser.open(page, timeout=300) / 1000)
                listed = browser.script("return window.callsiftReport.recordCount;")
                for label, text in FILTERS:
                    shown, milliseconds = browser.filter_timed(text)
                    if shown is None or not 0 < shown < listed:
                        raise SystemExit(f"page_bench: the filter {text!r} showed {shown}")
                    filters[label].append(milliseconds / 1000)
                    browser.filter_timed("")
        finally:
            browser.close()
        print(f"\npage of {listed:,} records ({records:,} in the log {log}): "
              f"{os.path.getsize(page) / 1e6:.1f} MB, written in {written:.2f} s")
        print(f"{'page in headless Chromium':<40} {'median s':>9}   {'best s':>7}   "
              f"{'must meet':<14} (median of {options.runs})")
        rows = [("Ready", ready, READY_GOAL_S)]
        rows += [(f"{label} '{text}'", filters[label], FILTER_GOAL_S) for label, text in FILTERS]
        for label, times, goal in rows:
            median = statistics.median(times)
            verdict = "met" if median <= goal else "MISSED"
            print(f"{label:<40} {median:9.3f}   {min(times):7.3f}   <= {goal:.2f} {verdict}")
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
