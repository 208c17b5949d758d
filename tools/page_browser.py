"""Headless Chromium driven by Selenium, on pages that `callsift -f html` writes.

Shared by the page's browser tests (tests/page), its timings in `make bench`
(bench/page_bench.py) and tools/page-screenshot. Everything comes from
Debian's packages chromium, chromium-driver and python3-selenium, run with
Debian's own /usr/bin/python3; tools/setup-test-machine installs them.
"""

import os
import time

CHROMIUM = "/usr/bin/chromium"
CHROMEDRIVER = "/usr/bin/chromedriver"


def missing():
    """What this machine lacks for the browser, as a sentence; None when nothing."""
    lacks = []
    try:
        import selenium  # noqa: F401
    except ImportError:
        lacks.append("python3-selenium")
    if not os.access(CHROMIUM, os.X_OK):
        lacks.append("chromium")
    if not os.access(CHROMEDRIVER, os.X_OK):
        lacks.append("chromium-driver")
    if not lacks:
        return None
    return "the page's browser needs the Debian packages " + " ".join(lacks) + \
        " (tools/setup-test-machine installs them)"


class PageError(Exception):
    """The page set data-state="error", or never became ready."""


class Browser:
    """One headless Chromium session; pages are opened one after the other."""

    def __init__(self, width=1280, height=900):
        from selenium import webdriver
        from selenium.webdriver.chrome.service import Service

        options = webdriver.ChromeOptions()
        options.binary_location = CHROMIUM
        for argument in (
            "--headless=new",
            # The sandbox needs user namespaces, which containers and root
            # often lack; the browser only opens pages written by the tests.
            "--no-sandbox",
            "--disable-gpu",
            "--disable-extensions",
            "--no-first-run",
            "--hide-scrollbars",
            "--force-device-scale-factor=1",
            f"--window-size={width},{height}",
        ):
            options.add_argument(argument)
        # Every console message, for the checks that a page logs no error.
        options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
        self.driver = webdriver.Chrome(service=Service(CHROMEDRIVER), options=options)
        self.driver.set_script_timeout(300)
        self.driver.set_page_load_timeout(300)

    def close(self):
        self.driver.quit()

    def script(self, source, *args):
        return self.driver.execute_script(source, *args)

    def async_script(self, source, *args):
        """Runs `source` with a callback as its last argument; returns what it is called with."""
        return self.driver.execute_async_script(source, *args)

    def console(self):
        """The console's messages since the last call: [{level, message, source}]."""
        return self.driver.get_log("browser")

    def open(self, path, timeout=60):
        """Opens the page at `path` and waits until it is ready.

        Returns the milliseconds from the start of the navigation to the first
        look that saw data-state="ready". Raises PageError with the page's
        reason when it sets data-state="error", or when it is not ready within
        `timeout` seconds.
        """
        self.console()  # drops the previous page's messages
        self.driver.get("file://" + os.path.abspath(path))
        deadline = time.monotonic() + timeout
        while True:
            state, at, reason = self.script(
                "const error = document.getElementById('error');"
                "return [document.documentElement.dataset.state, performance.now(),"
                "        error ? error.textContent : ''];")
            if state == "ready":
                return at
            if state == "error":
                raise PageError(f"{path}: the page says: {reason.strip()}")
            if time.monotonic() > deadline:
                raise PageError(f"{path}: not ready after {timeout} s (data-state={state!r})")
            time.sleep(0.01)

    def filter_timed(self, text):
        """Applies `text` as the filter box's; returns (records shown, milliseconds).

        The time runs from the call to the next frame after its answer: until
        the list shown could have been drawn.
        """
        return self.async_script(
            "const done = arguments[arguments.length - 1];"
            "const start = performance.now();"
            "Promise.resolve(window.callsiftReport.setFilter(arguments[0])).then(shown =>"
            "  requestAnimationFrame(() => done([shown, performance.now() - start])),"
            "  failure => done([null, String(failure)]));",
            text)
