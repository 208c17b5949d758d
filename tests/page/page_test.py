#!/usr/bin/python3
"""The page of `callsift -f html` in a real browser: headless Chromium driven by
Selenium, on pages written by the built callsift.

    page_test.py --callsift EXE --sample LOG --every-call LOG --bench-log EXE
                 --hostile-log EXE [TEST...]

TEST names test classes or methods (unittest's names); none runs them all.
One browser session serves the whole run; logs and pages go to a temporary
folder. Exits 77 (skipped) when the browser or Selenium is missing.

What each page shows is held to callsift itself: its lines to `callsift -v`,
its filter counts to `callsift -v -e LIST` and `grep -i` on that report, and
which filter terms are calls to callsift's own reading of -e lists.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import page_browser  # noqa: E402

CONFIG = None  # the command line's paths
BROWSER = None  # the one browser session
WORK = None  # the temporary folder

# The elements of the call list's rows; the list is virtualised, so a page of
# any size holds only the rows on screen and a few more.
ROW_SELECTOR = "#rows .row"
LIST_SCROLL = "#rows-scroll"
MOST_ROWS = 300

# The bytes of a -v line that the page holds; the rest is cut.
LONGEST_LINE = 65536

# Any of the hostile log's strings, put into the document as markup, would
# set this variable or this title.
HOSTILE_VARIABLE = "callsiftHostile"
HOSTILE_LOG_NAME = "<img src=x onerror=window.callsiftHostile=9>.calllog"


def run(argv, input_bytes=None, ok=(0,)):
    result = subprocess.run(argv, input=input_bytes, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, check=False)
    if result.returncode not in ok:
        raise AssertionError(f"{' '.join(argv)}: status {result.returncode}: "
                             f"{result.stderr.decode(errors='replace').strip()}")
    return result


class Logs:
    """The logs the tests read, each made once."""

    def __init__(self):
        self._made = {}  # what each maker made
        self._records = {}  # the records of each generated log, as its generator counted them

    def _bench(self, profile, size):
        path = os.path.join(WORK, f"{profile}-{size}.calllog")
        out = run([CONFIG.bench_log, profile, size, path]).stdout.decode()
        self._records[path] = int(re.search(r"(\d+) records", out).group(1))
        return path

    def made(self, key, maker):
        if key not in self._made:
            self._made[key] = maker()
        return self._made[key]

    def sample(self):
        return CONFIG.sample

    def every_call(self):
        return CONFIG.every_call

    def generated(self):
        """A few thousand records of some three hundred calls, each decoded by its prototype."""
        return self.made("generated", lambda: self._bench("prototype", "128K"))

    def mixed(self):
        """Mostly short records, file calls with paths, now and then a large payload."""
        return self.made("mixed", lambda: self._bench("mixed", "128K"))

    def million(self):
        """Somewhat more than 1,000,000 records: a page lists the first million."""
        return self.made("million", lambda: self._bench("prototype", "33M"))

    def records_of(self, path):
        return self._records[path]

    def hostile(self):
        def make():
            path = os.path.join(WORK, HOSTILE_LOG_NAME)
            run([CONFIG.hostile_log, path])
            return path
        return self.made("hostile", make)


LOGS = Logs()
_pages = {}
_verbose = {}


def page_of(log, *options):
    """The page that `callsift -f html [OPTIONS] LOG` writes, written once."""
    key = (log, options)
    if key not in _pages:
        path = os.path.join(WORK, f"page-{len(_pages)}.html")
        run([CONFIG.callsift, "-f", "html", "-q", *options, "-o", path, log])
        _pages[key] = path
    return _pages[key]


def verbose_lines(log, *options):
    """`callsift -v [OPTIONS] LOG`'s lines, without their line ends."""
    key = (log, options)
    if key not in _verbose:
        text = run([CONFIG.callsift, "-v", "-q", *options, log]).stdout
        _verbose[key] = text.decode("ascii").split("\n")[:-1]
    return _verbose[key]


def is_call_term(term):
    """Whether callsift reads `term` as a call list (`-e TERM`), not as text."""
    status = run([CONFIG.callsift, "--list-calls", "-e", term], ok=(0, 2)).returncode
    return status == 0


def glob_pattern(text):
    """An extended regular expression for grep that matches `text` as a glob."""
    pattern = ""
    for c in text:
        if c == "*":
            pattern += ".*"
        elif c == "?":
            pattern += "."
        elif c in ".[]()+{}|^$\\":
            pattern += "\\" + c
        else:
            pattern += c
    return pattern


def expected_count(log, filter_text):
    """The records a filter box holding `filter_text` should show, from callsift
    and grep: a call term is an -e list, any other term a case-blind grep."""
    lists = []
    greps = []
    positive_lists = 0
    for term in filter_text.split():
        negated = term.startswith("!")
        body = term[1:] if negated else term
        if is_call_term(body):
            lists += ["-e", term]
            positive_lists += not negated
        else:
            greps += [["grep", "-i", "-E", *(["-v"] if negated else []), "-e", glob_pattern(body)]]
    # callsift adds up its -e lists, where the box wants every term to hold:
    # alike for one list of calls to keep and any number to leave out.
    assert positive_lists <= 1, f"{filter_text!r}: callsift cannot say this one"
    report = run([CONFIG.callsift, "-v", "-q", *lists, log]).stdout
    for grep in greps:
        report = run(grep, input_bytes=report, ok=(0, 1)).stdout
    return report.count(b"\n")


class PageTest(unittest.TestCase):
    maxDiff = 4000

    def open(self, page, timeout=60):
        try:
            BROWSER.open(page, timeout)
        except page_browser.PageError as error:
            self.fail(str(error))

    def report(self, expression, *args):
        return BROWSER.script("return window.callsiftReport." + expression, *args)

    def held_lines(self, count):
        lines = []
        step = 20000
        for start in range(0, count, step):
            lines += BROWSER.script(
                "const report = window.callsiftReport, lines = [];"
                "for (let i = arguments[0]; i < arguments[1]; i++) lines.push(report.line(i));"
                "return lines;", start, min(start + step, count))
        return lines

    def assert_lines(self, expected, what):
        """The page's held lines are `expected`, every one (cut past 64 KiB)."""
        self.assertEqual(self.report("recordCount"), len(expected), what)
        lines = self.held_lines(len(expected))
        for number, (got, whole) in enumerate(zip(lines, expected)):
            want = whole[:LONGEST_LINE]
            if got != want:
                self.fail(f"{what}: line({number}) is\n  {got!r}\nnot callsift -v's\n  {want!r}")

    def set_filter(self, text):
        """Applies a filter; returns the records shown, which the page says too."""
        shown = self.report("setFilter(arguments[0])", text)
        self.assertEqual(self.report("shownCount"), shown, f"shownCount after {text!r}")
        said = BROWSER.script("return document.getElementById('shown-count').textContent;")
        self.assertRegex(said, rf"(?<![\d,]){shown:,}(?![\d,])", f"the count shown after {text!r}")
        return shown

    def severe_console_messages(self):
        return [entry["message"] for entry in BROWSER.console() if entry["level"] == "SEVERE"]


class CleanLoadTest(PageTest):
    def test_pages_become_ready_without_errors_or_requests(self):
        for name, log in (("the sample log", LOGS.sample()), ("a generated log", LOGS.generated())):
            with self.subTest(name):
                self.open(page_of(log))
                self.assertEqual(self.severe_console_messages(), [], f"{name}: console errors")
                resources = BROWSER.script(
                    "return performance.getEntriesByType('resource').map(entry => entry.name);")
                self.assertEqual(resources, [], f"{name}: the page made requests")
                records = len(verbose_lines(log))
                self.assertEqual(self.report("recordCount"), records)
                self.assertEqual(self.report("logRecords"), records)
                self.assertEqual(self.report("shownCount"), records)


class LinesTest(PageTest):
    def test_every_line_is_callsift_verbose_line(self):
        cases = (
            ("the sample log", LOGS.sample(), ()),
            ("the log of every call", LOGS.every_call(), ()),
            ("a generated log of many calls", LOGS.generated(), ()),
            ("a generated mixed log", LOGS.mixed(), ()),
            ("a generated log's file calls", LOGS.generated(), ("-e", "%file,%io")),
        )
        for name, log, options in cases:
            with self.subTest(name):
                self.open(page_of(log, *options))
                expected = verbose_lines(log, *options)
                self.assertGreater(len(expected), 0)
                self.assert_lines(expected, name)


class FilterTest(PageTest):
    # What each kind of term is, and the filters; each count is checked
    # against callsift -v -e and grep -i.
    SAMPLE_FILTERS = (
        ("a name", "NtReadFile"),
        ("a name in other case", "ntclose"),
        ("a glob", "Nt*File"),
        # As text it would also hold NtCreateMutant(FileHandle=...).
        ("a glob in other case", "nt*file"),
        ("a glob with ?", "Ke?et*"),
        ("a class", "%sync"),
        ("a class in other case", "%SYNC"),
        ("an -e list", "NtCreateFile,187,%memory,Rtl*"),
        ("a negated name", "!NtClose"),
        ("a negated -e list", "!%file,KeSetEvent"),
        ("a text", "title.xpr"),
        ("a text in other case", "generic_write"),
        ("a text glob", "u:\\*.dat"),
        ("a text glob with ?", "cdrom?"),
        ("a negated text", "!FILE_SHARE_READ"),
        ("a combination", "%file !NtClose !Nt*Information* 0x000000a?"),
        ("a combination of texts", "share*read !media synchronous"),
        ("a text no record holds", "no-such-text"),
    )
    GENERATED_FILTERS = (
        ("a name", "NtWaitForSingleObject"),
        ("a glob", "Ke*"),
        ("a class", "%memory"),
        ("an -e list", "%file,%io,KeSetEvent,187"),
        ("a negation", "!%time"),
        ("a text", "status_"),
        ("a combination", "%file !NtClose FILE_SYNCHRONOUS*ALERT"),
    )

    def check_filters(self, log, filters):
        self.open(page_of(log))
        total = len(verbose_lines(log))
        for what, text in filters:
            with self.subTest(what, filter=text):
                self.assertEqual(self.set_filter(text), expected_count(log, text))
        self.assertEqual(self.set_filter(""), total, "an empty filter shows every record")

    def test_sample_log_counts_are_callsift_and_grep_counts(self):
        self.check_filters(LOGS.sample(), self.SAMPLE_FILTERS)

    def test_generated_log_counts_are_callsift_and_grep_counts(self):
        self.check_filters(LOGS.generated(), self.GENERATED_FILTERS)


def handle_value(value):
    return int(value, 16) if isinstance(value, str) else value


# The path a -v line names in its object attributes, in the written form.
NAMED_PATH = re.compile(
    r'ObjectName=0x[0-9A-F]{8}\{Length=0x[0-9A-F]+,MaximumLength=0x[0-9A-F]+,'
    r'Buffer=0x[0-9A-F]{8}\{"(.*)"\}\},Attributes=')


def named_paths(lines):
    """[(record number from 1, call, path)] for each -v line naming a path."""
    named = []
    for number, line in enumerate(lines, 1):
        found = NAMED_PATH.search(line)
        if found and found.group(1):
            named.append((number, line.split()[3].split("(")[0], found.group(1)))
    return named


class FilesTest(PageTest):
    def test_sample_files_with_their_inferred_handles(self):
        log = LOGS.sample()
        self.open(page_of(log))
        files = self.report("files()")
        named = named_paths(verbose_lines(log))

        # One row per path that an open, a create, an attribute query or a
        # delete names, first named first, with the records and calls that
        # name it.
        paths = list(dict.fromkeys(path for _, _, path in named))
        self.assertEqual(len(paths), 5)
        self.assertEqual([row["path"] for row in files], paths)
        for row in files:
            with self.subTest(row["path"]):
                naming = [(number, call) for number, call, path in named if path == row["path"]]
                self.assertEqual((row["first"], row["last"]), (naming[0][0], naming[-1][0]))
                calls = {}
                for _, call in naming:
                    calls[call] = calls.get(call, 0) + 1
                self.assertEqual(row["calls"], calls)

        # The handle each open's file was bound to, and the reads, writes and
        # queries made through it; a path opened and never used has none.
        through = {
            "\\Device\\CdRom0": ([0xA8], dict(reads=0, readBytes=0, writes=0, writeBytes=0, queries=2)),
            "D:\\media\\title.xpr": ([0xAC], dict(reads=2, readBytes=0x10000, writes=0, writeBytes=0,
                                                   queries=1)),
            "U:\\settings.dat": ([0xB0], dict(reads=0, readBytes=0, writes=1, writeBytes=0x100, queries=0)),
        }
        unused = ([], dict(reads=0, readBytes=0, writes=0, writeBytes=0, queries=0))
        for row in files:
            with self.subTest(row["path"]):
                handles, counts = through.get(row["path"], unused)
                inferred = row["inferred"]
                self.assertEqual([handle_value(h) for h in inferred["handles"]], handles)
                self.assertEqual({k: inferred[k] for k in counts}, counts)
        self.assertLessEqual(through.keys(), set(paths))

        # The names of the access, share and disposition values seen.
        by_path = {row["path"]: row for row in files}
        cdrom = by_path["\\Device\\CdRom0"]
        self.assertEqual(set(cdrom["access"]), {"SYNCHRONIZE", "GENERIC_READ"})
        self.assertEqual(set(cdrom["share"]), {"FILE_SHARE_READ", "FILE_SHARE_WRITE", "FILE_SHARE_DELETE"})
        title = by_path["D:\\media\\title.xpr"]
        self.assertEqual(set(title["access"]),
                         {"FILE_READ_ATTRIBUTES", "SYNCHRONIZE", "GENERIC_WRITE", "GENERIC_READ"})
        self.assertEqual(title["share"], ["FILE_SHARE_READ"])
        self.assertEqual(title["disposition"], ["FILE_OPEN"])
        self.assertEqual(by_path["U:\\settings.dat"]["disposition"], ["FILE_OVERWRITE_IF"])


class HostileStringsTest(PageTest):
    def test_strings_of_a_log_stay_text(self):
        log = LOGS.hostile()
        page = page_of(log)
        self.open(page)
        self.assertEqual(self.severe_console_messages(), [])
        # Nothing of theirs ran.
        self.assertIsNone(BROWSER.script(f"return window.{HOSTILE_VARIABLE};"))
        self.assertNotEqual(BROWSER.script("return document.title;"), "hostile")
        # Nothing of theirs became an element: no image, no element with an
        # event handler attribute, no script but the page's own code and data.
        made = BROWSER.script(
            "const all = [...document.querySelectorAll('*')];"
            "return {images: document.querySelectorAll('img').length,"
            "        handlers: all.filter(e => [...e.attributes].some(a => /^on/i.test(a.name)))"
            "                     .map(e => e.outerHTML.slice(0, 200)),"
            "        code: [...document.scripts].filter(s => !s.type).length,"
            "        styles: document.querySelectorAll('style').length};")
        self.assertEqual(made, {"images": 0, "handlers": [], "code": 1, "styles": 1})
        # Their text is in the document as text: the log's name and each path.
        lines = verbose_lines(log)
        paths = [path for _, _, path in named_paths(lines)]
        self.assertEqual(len(paths), 9)
        texts = BROWSER.script(
            "const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);"
            "const texts = [];"
            "for (let node; (node = walker.nextNode());)"
            "  if (!node.parentElement.closest('script')) texts.push(node.data);"
            "return texts.join('\\n');")
        self.assertIn(HOSTILE_LOG_NAME, texts)
        for path in paths:
            self.assertIn(path, texts)
        self.assertGreater(max(len(line) for line in lines), LONGEST_LINE)
        self.assert_lines(lines, "the hostile log")
        self.assertEqual([row["path"] for row in self.report("files()")], paths)


class MillionRecordsTest(PageTest):
    def test_a_million_records_page_is_ready_with_a_few_rows_in_the_document(self):
        log = LOGS.million()
        records = LOGS.records_of(log)
        self.assertGreater(records, 1_000_000)
        self.open(page_of(log), timeout=300)
        self.assertEqual(self.severe_console_messages(), [])
        self.assertEqual(self.report("recordCount"), 1_000_000)
        self.assertEqual(self.report("logRecords"), records)
        # The first and last held lines are callsift -v's.
        with subprocess.Popen([CONFIG.callsift, "-v", "-q", log], stdout=subprocess.PIPE) as verbose:
            wanted = {}
            for number, line in enumerate(verbose.stdout):
                if number in (0, 999_999):
                    wanted[number] = line.decode("ascii").rstrip("\n")
                if number == 999_999:
                    verbose.kill()
                    break
        for number, line in wanted.items():
            self.assertEqual(self.report("line(arguments[0])", number), line)

        def rows():
            return BROWSER.script("return document.querySelectorAll(arguments[0]).length;", ROW_SELECTOR)

        self.assertGreater(rows(), 0, f"no {ROW_SELECTOR} in the document")
        self.assertLessEqual(rows(), MOST_ROWS)
        # Still a few after the list is scrolled to its end, and filtered.
        BROWSER.script(
            "const list = document.querySelector(arguments[0]);"
            "list.scrollTop = list.scrollHeight;", LIST_SCROLL)
        BROWSER.async_script("requestAnimationFrame(() => requestAnimationFrame(arguments[0]));")
        self.assertLessEqual(rows(), MOST_ROWS)
        shown = BROWSER.script(
            "return [...document.querySelectorAll(arguments[0])].map(row => row.textContent);",
            ROW_SELECTOR)
        self.assertTrue(any(wanted[999_999] in row for row in shown),
                        "the list scrolled to its end does not show the last record")
        self.assertGreater(self.set_filter("%file"), 0)
        self.assertLessEqual(rows(), MOST_ROWS)


def main():
    global CONFIG, BROWSER, WORK
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    for name in ("callsift", "sample", "every-call", "bench-log", "hostile-log"):
        parser.add_argument("--" + name, required=True)
    CONFIG, tests = parser.parse_known_args()
    lacks = page_browser.missing()
    if lacks:
        print(f"skipped: {lacks}")
        return 77
    WORK = tempfile.mkdtemp(prefix="callsift-page-test-")
    try:
        BROWSER = page_browser.Browser()
        try:
            program = unittest.main(argv=[sys.argv[0], "-v", *tests], exit=False)
        finally:
            BROWSER.close()
    finally:
        shutil.rmtree(WORK, ignore_errors=True)
    return 0 if program.result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
