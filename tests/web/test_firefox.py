"""The page in Debian's firefox-esr, headless, driven through Firefox's own
Marionette (marionette.py; Debian packages no geckodriver): it opens from
disk at a step with the trainer's figures, draws its charts and diagram,
and takes a Step and a recall as in Chromium."""

import base64
import os
import time
import unittest

import web_build
from marionette import Firefox

FIREFOX = os.environ.get("BRELVIK_FIREFOX", "/usr/bin/firefox-esr")
WAIT_SECONDS = 60


def setUpModule():
    web_build.require_web_build()
    if not os.access(FIREFOX, os.X_OK):
        raise AssertionError("the page's Firefox test needs firefox-esr (%s; scripts/install-deps installs it)"
                             % FIREFOX)


# How many of a canvas's pixels are not white or transparent.
DRAWN_PIXELS = """
var canvas = document.getElementById(arguments[0]);
var data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
var drawn = 0;
for (var n = 0; n < data.length; n += 4) {
    if (data[n + 3] > 0 && (data[n] < 250 || data[n + 1] < 250 || data[n + 2] < 250)) {
        ++drawn;
    }
}
return drawn;
"""


class FirefoxPage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.firefox = Firefox(FIREFOX)

    @classmethod
    def tearDownClass(cls):
        cls.firefox.quit()

    def open(self, query):
        self.firefox.navigate("file://" + web_build.PAGE + query)
        deadline = time.monotonic() + WAIT_SECONDS
        while time.monotonic() < deadline:
            state = self.firefox.script("return document.body.dataset.state || ''")
            if state:
                return state
            time.sleep(0.1)
        self.fail("the page did not open in %d s" % WAIT_SECONDS)

    def text(self, id_):
        return self.firefox.script("return document.getElementById(arguments[0]).textContent", id_)

    def test_the_page_runs_and_draws_in_firefox(self):
        self.assertEqual(self.open("?step=1000&unit=hidden-2&stage=3"), "ready")
        line = web_build.trainer_line(1000)
        self.assertEqual(self.text("figures"), line)
        self.assertEqual(self.text("view-figures"), line)
        self.assertEqual(self.text("stage"), "Stage 3 of 4: hidden error terms")
        self.assertIn("\nHidden 2: ", self.text("panel"))
        for canvas in ["curve", "counts", "units", "network"]:
            with self.subTest(canvas=canvas):
                self.assertGreater(self.firefox.script(DRAWN_PIXELS, canvas), 500)
        self.firefox.click("step-button")
        self.assertEqual(self.text("view-figures"), web_build.trainer_line(1001))
        self.assertEqual(self.text("view-step"), "Step 1001")
        self.firefox.click("input-1")
        _, _, expected = web_build.reference_run(1001, recalls=[self._input_bits()])
        states = self.firefox.script(
            "return Array.from({length: 11}, function (_, k) {"
            " return document.getElementById('output-' + k).getAttribute('aria-checked'); })")
        names = {"false": 0, "mixed": 1, "true": 2}
        self.assertEqual([names[state] for state in states], expected[0])
        png = base64.b64decode(self.firefox.screenshot())
        self.assertTrue(png.startswith(b"\x89PNG"))
        screenshot = os.environ.get("BRELVIK_FIREFOX_SCREENSHOT")
        if screenshot:
            with open(screenshot, "wb") as out:
                out.write(png)

    def _input_bits(self):
        return self.firefox.script(
            "var bits = 0; for (var i = 0; i < 10; ++i) {"
            " if (document.getElementById('input-' + (i + 1)).checked) { bits |= 1 << i; } } return bits;")


if __name__ == "__main__":
    unittest.main()
