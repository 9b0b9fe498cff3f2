"""The page, driven in headless Chromium through Selenium as a user drives it:
ticking input boxes shows the network's recall in three states, Start and
Stop train and stop, the figures line at step N of the query is the one
brelvik-trainer --double prints at step N, settings reach the network, a bad
query is said on the page, and the page asks for nothing over the network."""

import os
import re
import shutil
import tempfile
import unittest

import web_build

CHROMIUM = os.environ.get("BRELVIK_CHROMIUM", "/usr/bin/chromium")
CHROMEDRIVER = os.environ.get("BRELVIK_CHROMEDRIVER", "/usr/bin/chromedriver")
# How long a page may take to open (the steps of ?step= included) or to show a change.
WAIT_SECONDS = 60


def setUpModule():
    web_build.require_web_build()
    for program, package in [(CHROMIUM, "chromium"), (CHROMEDRIVER, "chromium-driver")]:
        if not os.access(program, os.X_OK):
            raise AssertionError("the page's tests need %s (%s; scripts/install-deps installs it)" % (package, program))


def start_chromium(profile):
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    options = webdriver.ChromeOptions()
    options.binary_location = CHROMIUM
    for argument in ["--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                     "--disable-component-update", "--disable-sync", "--window-size=900,800",
                     "--user-data-dir=" + profile]:
        options.add_argument(argument)
    if os.geteuid() == 0:
        # Chromium's sandbox refuses to run as root.
        options.add_argument("--no-sandbox")
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    return webdriver.Chrome(service=Service(CHROMEDRIVER), options=options)


class PageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.profile = tempfile.mkdtemp(prefix="brelvik-web-")
        cls.driver = start_chromium(cls.profile)

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()
        shutil.rmtree(cls.profile, ignore_errors=True)

    def open(self, query=""):
        """Opens the page from disk with `query` and waits until it is ready or has refused."""
        from selenium.webdriver.support.ui import WebDriverWait
        self.driver.get("file://" + web_build.PAGE + query)
        WebDriverWait(self.driver, WAIT_SECONDS).until(
            lambda driver: driver.find_element("tag name", "body").get_attribute("data-state"))
        return self.driver.find_element("tag name", "body").get_attribute("data-state")

    def element(self, id_):
        return self.driver.find_element("id", id_)

    def figures(self):
        return self.element("figures").text

    def output_states(self):
        names = {"false": 0, "mixed": 1, "true": 2}
        return [names[self.element("output-%d" % k).get_attribute("aria-checked")] for k in range(11)]

    def input_bits(self):
        return sum(1 << i for i in range(10) if self.element("input-%d" % (i + 1)).is_selected())

    def wait_for(self, condition, what):
        from selenium.webdriver.support.ui import WebDriverWait
        WebDriverWait(self.driver, WAIT_SECONDS, poll_frequency=0.05).until(lambda _: condition(), what)


class Recall(PageTest):
    def test_ticking_input_boxes_shows_the_recall_of_the_network(self):
        # After 1,000 steps many outputs lie between 0.1 and 0.9 (grey); after
        # 220,000 the network ticks the count of two to eight boxes.
        for step, patterns in [(1000, [0b1, 0b1011, 0b1111100000]), (220000, [0b11, 0b1010100101, 0b11111111])]:
            self.assertEqual(self.open("?step=%d" % step), "ready")
            _, _, expected = web_build.reference_run(step, recalls=patterns)
            for bits, states in zip(patterns, expected):
                for i in range(10):
                    box = self.element("input-%d" % (i + 1))
                    if box.is_selected() != bool(bits >> i & 1):
                        box.click()
                with self.subTest(step=step, inputs=bin(bits)):
                    self.assertEqual(self.input_bits(), bits)
                    self.assertEqual(self.output_states(), states)
            if step == 1000:
                self.assertIn(1, sum(expected, []), "the cases show no grey box")
            else:
                self.assertEqual(expected[-1], [2 if k == 8 else 0 for k in range(11)])
        # Ticking does not train: the figures are still those of the step opened at.
        self.assertEqual(self.figures(), web_build.trainer_line(220000))


class Training(PageTest):
    def test_start_trains_and_stop_stops_at_the_trainers_network(self):
        self.assertEqual(self.open(), "ready")
        button = self.element("training")
        self.assertEqual(button.text, "Start training")
        button.click()
        self.assertEqual(button.text, "Stop training")
        self.wait_for(lambda: int(self.figures().split()[1]) > 2000, "the run to pass step 2000")
        button.click()
        self.assertEqual(button.text, "Start training")
        stopped = self.figures()
        steps = int(stopped.split()[1])
        self.assertEqual(stopped, web_build.trainer_line(steps))
        # The boxes show the last step's pattern and its count ticked among the outputs.
        count = bin(self.input_bits()).count("1")
        self.assertEqual(self.output_states(), [2 if k == count else 0 for k in range(11)])
        # No step is taken after Stop: a run started again goes on from the same network.
        self.assertEqual(self.figures(), stopped)
        button.click()
        self.wait_for(lambda: int(self.figures().split()[1]) > steps + 500, "the second run to take steps")
        button.click()
        again = self.figures()
        self.assertEqual(again, web_build.trainer_line(int(again.split()[1])))


class Settings(PageTest):
    def test_the_figures_at_step_n_are_the_trainers(self):
        for step in [1, 1000, 20000, 123457]:
            with self.subTest(step=step):
                self.assertEqual(self.open("?step=%d" % step), "ready")
                self.assertEqual(self.figures(), web_build.trainer_line(step))
        self.assertEqual(self.open(), "ready")
        self.assertEqual(self.figures(), web_build.reference_run(0)[0])

    def test_rate_hidden_and_random_state_set_up_the_network(self):
        for rate, hidden, state in [("0.5", 20, 7), ("1e-3", 1, 4294967295), ("10", 64, 0)]:
            with self.subTest(rate=rate, hidden=hidden, random_state=state):
                query = "?rate=%s&hidden=%d&random-state=%d&speed=10&step=300" % (rate, hidden, state)
                self.assertEqual(self.open(query), "ready")
                self.assertEqual(self.figures(), web_build.reference_run(300, rate, hidden, state)[0])

    def test_a_bad_parameter_is_said_and_no_window_opens(self):
        cases = [
            ("?rate=0", "rate takes a number from 0.001 to 10, not '0'"),
            ("?rate=10.5", "rate takes a number from 0.001 to 10, not '10.5'"),
            ("?rate=fast", "rate takes a number from 0.001 to 10, not 'fast'"),
            ("?rate=nan", "rate takes a number from 0.001 to 10, not 'nan'"),
            ("?rate=", "rate takes a number from 0.001 to 10, not ''"),
            ("?hidden=0", "hidden takes a whole number from 1 to 64, not '0'"),
            ("?hidden=65", "hidden takes a whole number from 1 to 64, not '65'"),
            ("?hidden=%2B5", "hidden takes a whole number from 1 to 64, not '+5'"),
            ("?random-state=4294967296", "random-state takes a whole number from 0 to 4294967295, not '4294967296'"),
            ("?random-state=0x10", "random-state takes a whole number from 0 to 4294967295, not '0x10'"),
            ("?speed=fast", "speed takes full, 1000, 100, 10 or 1, not 'fast'"),
            ("?step=-1", "step takes a whole number from 0 to 2147483647, not '-1'"),
            ("?step=2147483648", "step takes a whole number from 0 to 2147483647, not '2147483648'"),
            ("?steps=10", "unknown parameter 'steps': the page takes rate, hidden, random-state, speed, step, unit "
                          "and stage"),
            ("?unit=hidden-11", "unit takes input-1 .. input-10, hidden-1 .. hidden-10 or output-0 .. output-10, "
                                "not 'hidden-11'"),
            ("?unit=hidden-20&hidden=19", "unit takes input-1 .. input-10, hidden-1 .. hidden-19 or output-0 .. "
                                          "output-10, not 'hidden-20'"),
            ("?unit=input-0", "unit takes input-1 .. input-10, hidden-1 .. hidden-10 or output-0 .. output-10, "
                              "not 'input-0'"),
            ("?unit=output-+1", "unit takes input-1 .. input-10, hidden-1 .. hidden-10 or output-0 .. output-10, "
                                "not 'output-+1'"),
            ("?stage=5&step=3", "stage takes 0, 1, 2, 3 or 4, not '5'"),
            ("?stage=2", "stage shows a stage of a step: it needs step 1 or more"),
            ("?rate=0.5&hidden=3&rate=0.5", "'rate' is given twice"),
            ("?hidden=%0A", "hidden takes a whole number from 1 to 64, not '\\n'"),
            ("?rate=%zz", "the address's query has a broken %-escape: ?rate=%zz"),
        ]
        for query, said in cases:
            with self.subTest(query=query):
                self.assertEqual(self.open(query), "refused")
                message = self.element("message")
                self.assertTrue(message.is_displayed())
                self.assertEqual(message.text, said)
                self.assertFalse(self.element("window").is_displayed())
        long_value = "9" * 100
        self.assertEqual(self.open("?hidden=" + long_value), "refused")
        self.assertEqual(self.element("message").text,
                         "hidden takes a whole number from 1 to 64, not '%s...'" % ("9" * 32))


class SelfContained(PageTest):
    def test_the_page_asks_for_nothing_over_the_network(self):
        self.assertEqual(self.open("?step=10"), "ready")
        resources = self.driver.execute_script(
            "return performance.getEntriesByType('resource').map(function (entry) { return entry.name; })")
        self.assertEqual([name for name in resources if not name.startswith("data:")], [])
        # The page's policy refuses every request but its own data; a refused one is logged as an error.
        errors = [entry for entry in self.driver.get_log("browser") if entry["level"] == "SEVERE"]
        self.assertEqual(errors, [])
        self.assertTrue(re.fullmatch(r"step 10 shown \d+/1024 largest \d+/1024 mse \d\.\d{10}", self.figures()))


if __name__ == "__main__":
    unittest.main()
