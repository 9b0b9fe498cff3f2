#!/usr/bin/python3
"""The browser page's speed in headless Chromium: the page file's size, the
time from navigation to its first drawing (first contentful paint) and to
the network's being ready, and the training steps a second of a full-speed
run with the inside view beside the window (its figures, curve, counts,
units and diagram refreshed ten times a second, the curve's points scored
as the run passes them), beside the native double variant's steps a second
in the same run (the ratio says what WebAssembly and the view cost).

    python3 bench/web/page_speed.py PAGE REFERENCE [--seconds 5] [--repeat 3]

PAGE is the web build's brelvik-demo.html, REFERENCE the native build's
tests/web/web_reference_run.
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.support.ui import WebDriverWait

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "python"))
from machine import processor  # noqa: E402


def start_chromium(profile):
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for argument in ["--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                     "--disable-component-update", "--disable-sync", "--user-data-dir=" + profile]:
        options.add_argument(argument)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    return webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)


def open_page(driver, page):
    """Opens the page; returns the milliseconds to its first drawing and to ready."""
    driver.get("file://" + page)
    WebDriverWait(driver, 60).until(lambda d: d.find_element("tag name", "body").get_attribute("data-state"))
    return driver.execute_script(
        "var paint = performance.getEntriesByName('first-contentful-paint')[0];"
        "var ready = performance.getEntriesByName('brelvik-ready')[0];"
        "return [paint ? paint.startTime : null, ready ? ready.startTime : null];")


def page_steps_per_second(driver, seconds):
    button = driver.find_element("id", "training")
    steps = lambda: int(driver.find_element("id", "figures").text.split()[1])
    before = steps()
    button.click()
    start = time.monotonic()
    time.sleep(seconds)
    button.click()
    elapsed = time.monotonic() - start
    return (steps() - before) / elapsed


def native_steps_per_second(reference, steps):
    start = time.monotonic()
    subprocess.run([reference, "0.2", "10", "0", str(steps)], check=True, capture_output=True)
    return steps / (time.monotonic() - start)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("page")
    parser.add_argument("reference")
    parser.add_argument("--seconds", type=float, default=5.0)
    parser.add_argument("--repeat", type=int, default=3)
    arguments = parser.parse_args()
    print("processor: %s" % processor())
    print("page: %s, %d bytes" % (arguments.page, os.path.getsize(arguments.page)))
    profile = tempfile.mkdtemp(prefix="brelvik-bench-")
    driver = start_chromium(profile)
    try:
        opened = [open_page(driver, arguments.page) for _ in range(arguments.repeat)]
        page_rates = []
        for _ in range(arguments.repeat):
            open_page(driver, arguments.page)
            page_rates.append(page_steps_per_second(driver, arguments.seconds))
    finally:
        driver.quit()
        shutil.rmtree(profile, ignore_errors=True)
    native_rates = [native_steps_per_second(arguments.reference, 2_000_000) for _ in range(arguments.repeat)]
    print("first drawing: median %.0f ms; network ready: median %.0f ms (of %d loads)"
          % (statistics.median(p for p, _ in opened), statistics.median(r for _, r in opened), len(opened)))
    page, native = statistics.median(page_rates), statistics.median(native_rates)
    print("full-speed training with the inside view: page %.0f steps a second, native TBrelvikDouble %.0f "
          "(page/native %.2f)"
          % (page, native, page / native))


if __name__ == "__main__":
    main()
