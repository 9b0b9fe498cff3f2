"""The page's inside view, driven in headless Chromium as a user drives it:
F10 and Step take the run's steps one at a time, its figures and its curve
end at brelvik-trainer --double's figures, a copied link opens the same
screen (figures, panel, stage, caption and every chart's pixels), Start over
takes the settings and says a bad one, the keyboard reaches every control
(Tab; Space ticks a box; the arrows move the stages and the selection), and
at 375 x 667 every control can be reached."""

import unittest

import test_page
import web_build
from test_page import PageTest

# The controls a user works, in the page's order.
CONTROLS = (["input-%d" % n for n in range(1, 11)] +
            ["training", "view-speed", "step-button", "try-pattern", "start-over", "copy-link", "learning-rate",
             "hidden-units", "random-state", "go-step", "go-to-step", "stage-back", "stage-next", "network", "panel"])
CANVASES = ["curve", "counts", "units", "network"]


def setUpModule():
    test_page.setUpModule()


class InsidePage(PageTest):
    def press(self, *keys):
        from selenium.webdriver.common.action_chains import ActionChains
        actions = ActionChains(self.driver)
        for key in keys:
            actions.send_keys(key)
        actions.perform()

    def screen(self):
        """What the inside view shows: its texts and each chart's pixels."""
        texts = {id_: self.element(id_).text
                 for id_ in ["view-step", "view-figures", "stage", "diagram-caption", "panel", "figures"]}
        texts["inputs"] = self.input_bits()
        texts["outputs"] = self.output_states()
        for canvas in CANVASES:
            texts[canvas] = self.driver.execute_script("return arguments[0].toDataURL()", self.element(canvas))
        return texts

    def copied_link(self):
        self.element("copy-link").click()
        self.wait_for(lambda: self.element("link-text").is_displayed(), "the link to be shown")
        return self.element("link-text").text


class Stepping(InsidePage):
    def test_f10_and_step_take_the_runs_steps_one_at_a_time(self):
        from selenium.webdriver.common.keys import Keys
        self.assertEqual(self.open(), "ready")
        self.assertEqual(self.element("stage").text, "After a Step: its stages")
        self.press(Keys.F10, Keys.F10)
        self.element("step-button").click()
        self.press(Keys.F10)
        self.assertEqual(self.element("view-step").text, "Step 4")
        self.assertEqual(self.element("view-figures").text, web_build.trainer_line(4))
        self.assertEqual(self.figures(), web_build.trainer_line(4))
        self.assertEqual(self.element("network").get_attribute("aria-label"), "One training step on the network")
        self.assertTrue(self.element("diagram-caption").text.startswith("Step 4 on the pattern of the input boxes"))
        # The boxes show the step's pattern and its count ticked among the outputs.
        count = bin(self.input_bits()).count("1")
        self.assertEqual(self.output_states(), [2 if k == count else 0 for k in range(11)])
        self.assertEqual(self.element("stage").text, "The whole step")
        # The stages by the keyboard: Right and Page Down forward, Left and Page Up back, within the four.
        for key, stage in [(Keys.ARROW_RIGHT, "Stage 1 of 4: forward pass"),
                           (Keys.PAGE_DOWN, "Stage 2 of 4: output error terms"),
                           (Keys.ARROW_RIGHT, "Stage 3 of 4: hidden error terms"),
                           (Keys.ARROW_RIGHT, "Stage 4 of 4: weight and threshold changes"),
                           (Keys.ARROW_RIGHT, "Stage 4 of 4: weight and threshold changes"),
                           (Keys.PAGE_UP, "Stage 3 of 4: hidden error terms")]:
            self.press(key)
            self.assertEqual(self.element("stage").text, stage)
        # A tick on an input box is a recall: the diagram shows the network on it, and the stages rest.
        self.element("input-1").click()
        self.assertEqual(self.element("network").get_attribute("aria-label"),
                         "Network for the pattern on the input boxes")
        self.assertEqual(self.element("view-figures").text, web_build.trainer_line(4))

    def test_a_run_at_ten_steps_a_second_shows_each_step(self):
        from selenium.webdriver.support.ui import Select
        self.assertEqual(self.open("?step=200"), "ready")
        Select(self.element("view-speed")).select_by_visible_text("10 steps/s")
        self.element("training").click()
        self.wait_for(lambda: int(self.element("view-step").text.split()[1]) >= 203, "three steps of the run")
        self.assertEqual(self.element("network").get_attribute("aria-label"), "One training step on the network")
        self.element("training").click()
        steps = int(self.element("view-step").text.split()[1])
        self.assertEqual(self.element("view-figures").text, web_build.trainer_line(steps))
        self.assertIn("steps/s in the last run", self.element("run-rate").text)

    def test_the_views_figures_and_curve_end_at_the_trainers(self):
        for step in [1, 5000, 220000]:
            with self.subTest(step=step):
                self.assertEqual(self.open("?step=%d" % step), "ready")
                line = web_build.trainer_line(step)
                self.assertEqual(self.element("view-figures").text, line)
                _, _, _, shown, _, largest, _, mse = line.split()
                description = self.element("curve").get_attribute("aria-description")
                self.assertEqual(description, "At step %d: shown correctly %s of 1024, largest output correct %s "
                                 "of 1024, mean squared error %s." % (step, shown.split("/")[0],
                                                                       largest.split("/")[0], mse))
        # After 220,000 steps the network ticks the count of two to eight boxes.
        description = self.element("counts").get_attribute("aria-description")
        for count, patterns in [(2, 45), (5, 252), (8, 45)]:
            self.assertIn("count %d: %d of %d" % (count, patterns, patterns), description)


class Links(InsidePage):
    def test_a_copied_link_opens_the_same_screen(self):
        from selenium.webdriver.common.keys import Keys
        query = "?rate=0.5&hidden=20&random-state=7&speed=10&step=1000"
        self.assertEqual(self.open(query), "ready")
        self.press(Keys.ARROW_RIGHT, Keys.ARROW_RIGHT)
        self.element("network").click()
        self.press(Keys.ESCAPE, Keys.ARROW_DOWN, Keys.ARROW_DOWN, Keys.ARROW_DOWN)
        # A setting typed but not applied by Start over is not the screen's.
        self.element("learning-rate").clear()
        self.element("learning-rate").send_keys("3")
        shown = self.screen()
        link = self.copied_link()
        self.assertTrue(link.endswith(query + "&unit=input-3&stage=2"), link)
        self.driver.get("about:blank")
        self.assertEqual(self.open(link[len("file://" + web_build.PAGE):]), "ready")
        self.assertEqual(self.screen(), shown)
        self.assertIn("Input 3", self.element("panel").text)
        self.assertEqual(self.element("stage").text, "Stage 2 of 4: output error terms")

    def test_start_over_takes_the_settings_and_its_link_opens_them(self):
        from selenium.webdriver.common.keys import Keys
        self.assertEqual(self.open(), "ready")
        for field, value in [("learning-rate", "0.5"), ("hidden-units", "20"), ("random-state", "7")]:
            self.element(field).clear()
            self.element(field).send_keys(value)
        self.element("start-over").click()
        self.assertEqual(self.element("view-step").text, "Step 0")
        self.press(Keys.F10, Keys.F10, Keys.F10)
        self.assertEqual(self.element("view-figures").text, web_build.reference_run(3, "0.5", 20, 7)[0])
        shown = self.screen()
        link = self.copied_link()
        self.assertTrue(link.endswith("?rate=0.5&hidden=20&random-state=7&speed=full&step=3&stage=0"), link)
        self.assertEqual(self.open(link[len("file://" + web_build.PAGE):]), "ready")
        self.assertEqual(self.screen(), shown)

    def test_a_bad_setting_for_start_over_is_said_and_changes_nothing(self):
        self.assertEqual(self.open("?step=10"), "ready")
        for field, value, said in [
                ("hidden-units", "65", "Start over: hidden takes a whole number from 1 to 64, not '65'"),
                ("learning-rate", "fast", "Start over: rate takes a number from 0.001 to 10, not 'fast'"),
                ("random-state", "4294967296",
                 "Start over: random-state takes a whole number from 0 to 4294967295, not '4294967296'")]:
            with self.subTest(field=field, value=value):
                self.open("?step=10")
                self.element(field).clear()
                self.element(field).send_keys(value)
                self.element("start-over").click()
                self.assertEqual(self.element("view-message").text, said)
                self.assertEqual(self.element("view-step").text, "Step 10")
                self.assertEqual(self.element("view-figures").text, web_build.trainer_line(10))


class Keyboard(InsidePage):
    def test_tab_reaches_every_control_and_space_ticks_a_box(self):
        from selenium.webdriver.common.keys import Keys
        self.assertEqual(self.open("?step=5"), "ready")
        self.driver.find_element("tag name", "body").click()
        reached = []
        for _ in range(60):
            self.press(Keys.TAB)
            reached.append(self.driver.execute_script("return document.activeElement.id"))
        # Back is disabled at the whole step; everything else is reached, in the page's order.
        wanted = [id_ for id_ in CONTROLS if id_ != "stage-back"]
        self.assertEqual([id_ for id_ in reached if id_ in wanted][:len(wanted)], wanted)
        for id_ in wanted:
            label = self.element(id_).get_attribute("aria-label") or self.element(id_).text
            self.assertTrue(label, "%s has no accessible name" % id_)
        self.element("input-4").click()
        self.element("input-4").click()
        self.assertFalse(self.element("input-4").is_selected())
        self.press(Keys.SPACE)
        self.assertTrue(self.element("input-4").is_selected())
        _, _, expected = web_build.reference_run(5, recalls=[self.input_bits()])
        self.assertEqual(self.output_states(), expected[0])


class PhoneSize(InsidePage):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                                   {"width": 375, "height": 667, "deviceScaleFactor": 2, "mobile": True})

    def test_every_control_can_be_reached_at_375_by_667(self):
        self.assertEqual(self.open("?step=300"), "ready")
        self.assertEqual(self.driver.execute_script("return window.innerWidth"), 375)
        self.assertLessEqual(self.driver.execute_script("return document.documentElement.scrollWidth"), 375)
        for id_ in CONTROLS + CANVASES:
            with self.subTest(control=id_):
                box = self.driver.execute_script(
                    "arguments[0].scrollIntoView({block: 'center'});"
                    "var r = arguments[0].getBoundingClientRect();"
                    "return [r.left, r.top, r.right, r.bottom, window.innerWidth, window.innerHeight];",
                    self.element(id_))
                left, top, right, bottom, width, height = box
                self.assertGreaterEqual(left, 0)
                self.assertLessEqual(right, width)
                self.assertGreaterEqual(top, 0)
                self.assertLessEqual(bottom, height)
        # A tap on a unit of the diagram selects it and tells its exact values.
        from selenium.webdriver.common.action_chains import ActionChains
        network = self.element("network")
        self.driver.execute_script("arguments[0].scrollIntoView({block: 'center'})", network)
        width = network.size["width"]
        height = network.size["height"]
        # Hidden unit 1: the middle column, the first of ten rows below the layers' names.
        top = 14 * 1.5
        spacing = (height - top - 7) / 10
        ActionChains(self.driver).move_to_element_with_offset(
            network, 0, int(top + spacing * 0.5 - height / 2)).click().perform()
        # The step opened at is shown as a Step: the lesson's numbers of the unit, and in the panel its stage's.
        self.assertTrue(self.element("hover-text").text.startswith("Hidden 1: weighted sum of inputs "), width)
        self.assertIn("\nHidden 1: weighted sum of inputs ", self.element("panel").text)


if __name__ == "__main__":
    unittest.main()
