"""What the page's tests share: where the web build's page and module are,
the native programs they are compared with, and the skip when the web build
is not configured (the native build's ctest runs these tests against the
page that `cmake --preset web` builds; scripts/test and scripts/web make it)."""

import os
import subprocess
import unittest

WEB_BUILD = os.environ.get("BRELVIK_WEB_BUILD", "")
PAGE = os.path.join(WEB_BUILD, "web", "brelvik-demo.html")
MODULE = os.path.join(WEB_BUILD, "web", "brelvik-page.js")
TRAINER = os.environ.get("BRELVIK_TRAINER", "")
REFERENCE = os.environ.get("BRELVIK_WEB_REFERENCE", "")


def require_web_build():
    """Skips when the web build is not configured; fails when it is but its
    page has not been built, which would otherwise pass unnoticed."""
    if not os.path.exists(os.path.join(WEB_BUILD, "CMakeCache.txt")):
        raise unittest.SkipTest(
            "Web tests skipped: the web build is not configured in %s "
            "(scripts/web, or cmake --preset web && cmake --build --preset web)" % WEB_BUILD)
    for path in (PAGE, MODULE):
        if not os.path.exists(path):
            raise AssertionError("the web build in %s is configured but %s is not built: "
                                 "cmake --build --preset web" % (WEB_BUILD, path))


def trainer_line(steps):
    """The progress line of brelvik-trainer --double at `steps`."""
    output = subprocess.run([TRAINER, "--double", "--steps", str(steps), "--every", str(steps)],
                            check=True, capture_output=True, text=True).stdout
    return [line for line in output.splitlines() if line.startswith("step ")][-1]


def reference_run(steps, rate="0.2", hidden=10, random_state=0, recalls=()):
    """The native run: its figures line, fingerprint, and the output boxes'
    states (0 clear, 1 grey, 2 ticked) for each pattern of `recalls`."""
    output = subprocess.run([REFERENCE, rate, str(hidden), str(random_state), str(steps)] +
                            [str(bits) for bits in recalls],
                            check=True, capture_output=True, text=True).stdout.splitlines()
    return output[0], output[1], [[int(state) for state in line.split()] for line in output[2:]]
