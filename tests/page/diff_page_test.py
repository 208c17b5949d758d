#!/usr/bin/python3
"""The page of `callsift-diff -f html` in a real browser: headless Chromium driven
by Selenium, on pages written by the built callsift-diff.

    diff_page_test.py --callsift-diff EXE --log-pair EXE --sample LOG
                      --hostile-log EXE [TEST...]

TEST names test classes or methods (unittest's names); none runs them all.
Exits 77 (skipped) when the browser or Selenium is missing.

What each page shows is held to callsift-diff itself: its operations to
`callsift-diff --format=json`, its rows to those operations.
"""

import argparse
import base64
import gzip
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import page_browser  # noqa: E402

CONFIG = None
BROWSER = None
WORK = None

HOSTILE_VARIABLE = "callsiftHostile"
HOSTILE_LOG_NAME = "<img src=x onerror=window.callsiftHostile=9>.calllog"


def run(argv, ok=(0, 1)):
    result = subprocess.run(argv, stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=False)
    if result.returncode not in ok:
        raise AssertionError(f"{' '.join(argv)}: status {result.returncode}: "
                             f"{result.stderr.decode(errors='replace').strip()}")
    return result


_made = {}


def made(key, maker):
    if key not in _made:
        _made[key] = maker()
    return _made[key]


def log_pair(size="1M", edits="40"):
    """Two mixed logs that differ in EDITS scattered records."""
    def make():
        old = os.path.join(WORK, f"old-{size}-{edits}.calllog")
        new = os.path.join(WORK, f"new-{size}-{edits}.calllog")
        run([CONFIG.log_pair, "mixed", size, edits, old, new], ok=(0,))
        return old, new
    return made(("pair", size, edits), make)


def hostile_pair():
    """The hostile log against the sample log."""
    def make():
        path = os.path.join(WORK, HOSTILE_LOG_NAME)
        run([CONFIG.hostile_log, path], ok=(0,))
        return CONFIG.sample, path
    return made("hostile", make)


def page_of(old, new, *options):
    def make():
        path = os.path.join(WORK, f"diff-page-{len(_made)}.html")
        run([CONFIG.callsift_diff, "-q", "-f", "html", *options, "-o", path, old, new])
        return path
    return made(("page", old, new, options), make)


def json_ops(old, new, *options):
    text = run([CONFIG.callsift_diff, "-q", "--format=json", "--fold", *options, old, new]).stdout
    return [json.loads(line) for line in text.decode("utf-8").splitlines()]


def expected_rows(ops):
    """(kind, OLD index, NEW index) of each record row the operations give."""
    rows = []
    for op in ops:
        o, n = op["old_index"], op["new_index"]
        kind = op["op"]
        if kind == "equal":
            rows += [("equal", o + j, n + j) for j in range(op["count"])]
        elif kind == "change":
            rows.append(("change", o, n))
        elif kind == "delete":
            rows.append(("moved" if "moved_to" in op else "delete", o, None))
        elif kind == "insert":
            rows.append(("moved" if "moved_from" in op else "insert", None, n))
        elif kind == "repeat":
            for j in range(op["length"]):
                rows.append(("repeat", o + j if op["old_times"] else None,
                             n + j if op["new_times"] else None))
    return rows


# Every record row of the page, all runs open: its kind, its indexes, and
# whether its element, drawn by goTo, carries the kind.
PAGE_ROWS = """
const diff = window.callsiftDiff;
const count = diff.openAll();
const rows = [];
for (let k = 0; k < count; k++) {
  const row = diff.row(k);
  if (['fold', 'note', 'repeat-head'].includes(row.kind)) continue;
  let drawn = null;
  if (k % arguments[0] === 0) {
    diff.goTo(k);
    const elem = document.querySelector('#rows .row[data-row="' + k + '"]');
    drawn = elem ? elem.dataset.kind + ' ' + elem.className : 'missing';
  }
  rows.push([row.moved ? 'moved' : row.kind, row.oldIndex, row.newIndex, drawn]);
}
return rows;
"""


class DiffPageTest(unittest.TestCase):
    maxDiff = 4000

    def open(self, page, timeout=60):
        try:
            return BROWSER.open(page, timeout)
        except page_browser.PageError as error:
            self.fail(str(error))

    def diff(self, expression, *args):
        return BROWSER.script("return window.callsiftDiff." + expression, *args)

    def severe_console_messages(self):
        return [entry["message"] for entry in BROWSER.console() if entry["level"] == "SEVERE"]

    def assert_rows(self, ops, every=1):
        got = BROWSER.script(PAGE_ROWS, every)
        want = expected_rows(ops)
        self.assertEqual([tuple(row[:3]) for row in got], [tuple(row) for row in want])
        for kind, _, _, drawn in got:
            if drawn is not None:
                self.assertTrue(drawn.startswith(kind + " ") and kind.split("-")[0] in drawn.split(),
                                f"a {kind} row is drawn as {drawn!r}")


class CleanLoadTest(DiffPageTest):
    def test_ready_without_errors_or_requests_and_ops_are_json_lines(self):
        old, new = log_pair()
        for options in ((), ("--compare=exact",), ("--ignore=%sync", "-U", "1")):
            with self.subTest(options=options):
                self.open(page_of(old, new, *options))
                self.assertEqual(self.severe_console_messages(), [])
                self.assertEqual(BROWSER.script(
                    "return performance.getEntriesByType('resource').length;"), 0)
                ops = json_ops(old, new, *options)
                self.assertGreater(len(ops), 10)
                self.assertEqual(self.diff("ops()"), ops)
                first = run([CONFIG.callsift_diff, "-q", *options, old, new]).stdout
                self.assertEqual(self.diff("firstDifference"), first.decode().split("\n")[0])
                self.assert_rows(ops, every=7)
                # The page's API cannot be replaced or changed.
                BROWSER.script("try { window.callsiftDiff = 1; } catch (e) {}"
                               "try { window.callsiftDiff.goTo = null; } catch (e) {}")
                self.assertEqual(self.diff("goTo(0)"), True)

    def test_logs_that_agree(self):
        old, _ = log_pair()
        self.open(page_of(old, old))
        self.assertEqual(self.diff("ops()"), [])
        self.assertIsNone(self.diff("firstDifference"))
        self.assertEqual(BROWSER.script("return document.getElementById('first-difference').textContent;"),
                         "the logs agree")


class NavigationTest(DiffPageTest):
    def test_n_and_p_and_the_ruler_reach_each_difference(self):
        from selenium.webdriver.common.action_chains import ActionChains
        from selenium.webdriver.common.by import By
        old, new = log_pair()
        self.open(page_of(old, new))
        starts = BROWSER.script(
            "const d = window.callsiftDiff, s = [];"
            "for (let k = 0; k < d.rowCount; k++) {"
            "  const r = d.row(k), before = k > 0 ? d.row(k - 1) : null;"
            "  const diff = (x) => x && ['change', 'delete', 'insert', 'repeat', 'repeat-head'].includes(x.kind);"
            "  if (diff(r) && !diff(before)) s.push(k);"
            "}"
            "return s;")
        self.assertGreater(len(starts), 5)
        # The page opens on the first difference; n steps through the rest.
        self.assertEqual(self.diff("current"), starts[0])
        body = BROWSER.driver.find_element(By.TAG_NAME, "body")
        for start in starts[1:]:
            body.send_keys("n")
            self.assertEqual(self.diff("current"), start)
        body.send_keys("n")
        self.assertEqual(self.diff("current"), starts[-1])
        for start in reversed(starts[:-1]):
            body.send_keys("p")
            self.assertEqual(self.diff("current"), start)
        # The current row is drawn, marked.
        self.assertEqual(BROWSER.script(
            "return document.querySelectorAll('#rows .row.current').length;"), 1)
        # Opening a fold adds its records to the rows.
        before = self.diff("rowCount")
        BROWSER.script("document.querySelector('#rows .row.fold').click();")
        self.assertGreater(self.diff("rowCount"), before)
        # A click on the ruler goes to the difference there.
        self.open(page_of(old, new))
        ruler = BROWSER.driver.find_element(By.ID, "ruler")
        BROWSER.script("arguments[0].scrollIntoView({block: 'end'});", ruler)
        height = ruler.size["height"]
        count = self.diff("rowCount")
        for start in (starts[len(starts) // 2], starts[-1]):
            y = int((start + 0.5) / count * height)
            ActionChains(BROWSER.driver).move_to_element_with_offset(
                ruler, 0, y - height // 2).click().perform()
            self.assertEqual(self.diff("current"), start)


def gzip_base64(text):
    return base64.b64encode(gzip.compress(text.encode("utf-8"))).decode("ascii")


class HandMadeOpsTest(DiffPageTest):
    """A page whose data is put in by hand: each operation's rows, repeats and
    moved blocks among them."""

    def test_rows_follow_hand_made_operations(self):
        old, new = log_pair()
        with open(page_of(old, new), encoding="utf-8") as source:
            page = source.read()
        record = {"call": "NtClose", "args": []}
        ops = [
            {"op": "equal", "old_index": 0, "new_index": 0, "count": 10},
            {"op": "delete", "old_index": 10, "new_index": 10, "moved_to": 16, "old": record},
            {"op": "change", "old_index": 11, "new_index": 10, "old": record, "new": record,
             "changed": [[0]]},
            {"op": "repeat", "old_index": 12, "new_index": 11, "length": 2, "old_times": 3,
             "new_times": 1, "old_block": [record, record], "new_block": [record, record]},
            {"op": "repeat", "old_index": 18, "new_index": 13, "length": 1, "old_times": 0,
             "new_times": 2, "old_block": [], "new_block": [record]},
            {"op": "equal", "old_index": 18, "new_index": 15, "count": 1},
            {"op": "insert", "old_index": 19, "new_index": 16, "moved_from": 10, "new": record,
             "window_cut": True},
            {"op": "equal", "old_index": 19, "new_index": 17, "count": 20},
        ]
        lines = []
        for op in ops:
            if op["op"] == "equal":
                for j in range(op["count"]):
                    lines += [f"OLD equal {op['old_index'] + j}", f"NEW equal {op['new_index'] + j}"]
            elif op["op"] == "change":
                lines += ["OLD \x01<b>changed</b>\x02 rest", "NEW \x01<i>changed</i>\x02 rest"]
            elif op["op"] == "delete":
                lines.append("OLD deleted")
            elif op["op"] == "insert":
                lines.append("NEW inserted")
            else:
                if op["old_times"]:
                    lines += [f"OLD block {j}" for j in range(op["length"])]
                if op["new_times"]:
                    lines += [f"NEW block {j}" for j in range(op["length"])]
        ops_text = "".join(json.dumps(op) + "\n" for op in ops)
        lines_text = "".join(line + "\n" for line in lines)
        for kind in ("ops", "lines"):
            page = re.sub(r'<script type="application/octet-stream" class="callsift-diff-' + kind +
                          r'">[^<]*</script>\n', "", page)
        data = (f'<script type="application/octet-stream" class="callsift-diff-ops">'
                f'{gzip_base64(ops_text)}</script>\n'
                f'<script type="application/octet-stream" class="callsift-diff-lines">'
                f'{gzip_base64(lines_text)}</script>\n')
        page = page.replace('<script type="application/json" id="callsift-diff-run">',
                            data + '<script type="application/json" id="callsift-diff-run">')
        path = os.path.join(WORK, "hand-made.html")
        with open(path, "w", encoding="utf-8") as out:
            out.write(page)
        self.open(path)
        self.assertEqual(self.severe_console_messages(), [])
        self.assertEqual(self.diff("ops()"), ops)
        self.assert_rows(ops)
        kinds = BROWSER.script(
            "const d = window.callsiftDiff, k = [];"
            "for (let i = 0; i < d.rowCount; i++) k.push(d.row(i).kind);"
            "return k;")
        self.assertEqual(kinds.count("repeat-head"), 2)
        self.assertEqual(kinds.count("note"), 1)
        heads = BROWSER.script(
            "return [...document.querySelectorAll('#rows .row.repeat-head')].map(e => e.textContent);")
        self.assertIn("repeated 3× in OLD, 1× in NEW", " ".join(heads))
        # The changed arguments are marked, as text.
        marked = BROWSER.script(
            "return [...document.querySelectorAll('#rows .row.change .hl')].map(e => e.textContent);")
        self.assertEqual(marked, ["<b>changed</b>", "<i>changed</i>"])
        # The ends of the moved block lead to each other.
        for side, target in (("old", "insert"), ("new", "delete")):
            BROWSER.script("document.querySelector('#rows .row.moved .' + arguments[0] + ' button.link').click();",
                           side)
            self.assertEqual(self.diff("row(window.callsiftDiff.current).kind"), target)


class DamagedPageTest(DiffPageTest):
    def test_a_damaged_page_says_why(self):
        old, new = log_pair()
        with open(page_of(old, new), encoding="utf-8") as source:
            page = source.read()
        lines = '<script type="application/octet-stream" class="callsift-diff-lines">'
        at = page.index(lines) + len(lines)
        cases = (
            ("not base64", page[:at] + "!!" + page[at + 2:], "are not base64"),
            ("not gzip", page[:at] + "AAAA" + page[at + 4:], "do not inflate"),
            ("no data", page.replace('id="callsift-diff-run"', 'id="x"'), "holds no comparison"),
        )
        for name, text, reason in cases:
            with self.subTest(name):
                path = os.path.join(WORK, "damaged.html")
                with open(path, "w", encoding="utf-8") as out:
                    out.write(text)
                with self.assertRaises(page_browser.PageError) as raised:
                    BROWSER.open(path, 30)
                self.assertIn(reason, str(raised.exception))
                self.assertEqual(BROWSER.script("return document.documentElement.dataset.state;"),
                                 "error")


class HostileStringsTest(DiffPageTest):
    def test_strings_of_a_log_stay_text(self):
        old, new = hostile_pair()
        self.open(page_of(old, new, "--html-records=0"))
        self.assertEqual(self.severe_console_messages(), [])
        self.assertIsNone(BROWSER.script(f"return window.{HOSTILE_VARIABLE};"))
        made = BROWSER.script(
            "const all = [...document.querySelectorAll('*')];"
            "return {images: document.querySelectorAll('img').length,"
            "        handlers: all.filter(e => [...e.attributes].some(a => /^on/i.test(a.name))).length,"
            "        code: [...document.scripts].filter(s => !s.type).length,"
            "        styles: document.querySelectorAll('style').length};")
        self.assertEqual(made, {"images": 0, "handlers": 0, "code": 1, "styles": 1})
        self.assertIn(HOSTILE_LOG_NAME, BROWSER.script(
            "return document.getElementById('new-name').textContent;"))
        ops = json_ops(old, new)
        self.assertEqual(self.diff("ops()"), ops)
        # Every row is text: the hostile log's inserted lines hold its markup.
        texts = BROWSER.script(
            "const d = window.callsiftDiff, texts = [];"
            "d.openAll();"
            "for (let k = 0; k < d.rowCount; k++) {"
            "  d.goTo(k);"
            "  const e = document.querySelector('#rows .row[data-row=\"' + k + '\"] .new');"
            "  if (e) texts.push(e.textContent);"
            "}"
            "return texts.join('\\n');")
        self.assertIn("onerror=", texts)
        self.assertIn("</script><script>", texts)
        self.assertIsNone(BROWSER.script(f"return window.{HOSTILE_VARIABLE};"))


def main():
    global CONFIG, BROWSER, WORK
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    for name in ("callsift-diff", "log-pair", "sample", "hostile-log"):
        parser.add_argument("--" + name, required=True)
    CONFIG, tests = parser.parse_known_args()
    lacks = page_browser.missing()
    if lacks:
        print(f"skipped: {lacks}")
        return 77
    WORK = tempfile.mkdtemp(prefix="callsift-diff-page-test-")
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
