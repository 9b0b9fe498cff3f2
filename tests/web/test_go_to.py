"""The inside view's Go to step, Try this pattern and the diagram's error
terms, driven in headless Chromium: Go to step N starts over with the
settings typed and shows brelvik-trainer --double's figures at step N, its
Cancel leaves the page at a step of the same run, a tried pattern leaves the
run's next Step the trainer's, and the diagram's labels are the textbook's
error terms, worked out here from the network's own activations and weights."""

import unittest

import test_page
import web_build
from test_inside import InsidePage

# Records every text drawn on a canvas, so that the diagram's labels can be read.
RECORD_TEXTS = """
if (!window.drawnTexts) {
    const fillText = CanvasRenderingContext2D.prototype.fillText;
    CanvasRenderingContext2D.prototype.fillText = function (text) {
        window.drawnTexts.push(String(text));
        return fillText.apply(this, arguments);
    };
}
window.drawnTexts = [];
"""

# A second module in the page, taken to `step` as the page takes it (the steps
# before the last one, then the last as a Step): the pattern's count, the
# hidden-to-output weights before the step, and the step's activations.
NETWORK_AT = """
const step = arguments[0];
const done = arguments[arguments.length - 1];
BrelvikModule().then(function (module) {
    const options = new module.PageOptions();
    options.finish();
    const demo = new module.Demonstration(options);
    demo.train(step - 1);
    const before = demo.diagram();
    demo.takeStep();
    const after = demo.diagram();
    done({count: demo.patternCount(), weights: Array.from(before.hiddenOutput),
          hidden: Array.from(after.hidden), outputs: Array.from(after.outputs)});
});
"""


def setUpModule():
    test_page.setUpModule()


def number(label):
    """The value of a label "δ −0.0233"."""
    assert label.startswith("\u03b4 "), label
    return float(label[2:].replace("\u2212", "-"))


class ExperimentPage(InsidePage):
    def go_to(self, step, settings=()):
        for field, value in list(settings) + [("go-step", str(step))]:
            self.element(field).clear()
            self.element(field).send_keys(value)
        self.element("go-to-step").click()

    def done_going(self):
        self.wait_for(lambda: not self.element("going").is_displayed() and
                      self.element("go-to-step").is_enabled(), "Go to step to end")

    def labels(self, stage_keys):
        """The error terms' labels drawn after pressing `stage_keys`."""
        self.driver.execute_script(RECORD_TEXTS)
        self.press(*stage_keys)
        return [text for text in self.driver.execute_script("return window.drawnTexts")
                if text.startswith("\u03b4 ")]


class GoTo(ExperimentPage):
    def test_go_to_step_n_shows_the_trainers_figures_at_n(self):
        for step, settings, line in [
                (1, [], lambda: web_build.trainer_line(1)),
                (23456, [], lambda: web_build.trainer_line(23456)),
                (300, [("hidden-units", "20"), ("learning-rate", "0.5")],
                 lambda: web_build.reference_run(300, "0.5", 20, 0)[0])]:
            with self.subTest(step=step, settings=settings):
                self.assertEqual(self.open("?step=40"), "ready")
                self.go_to(step, settings)
                self.done_going()
                self.assertEqual(self.element("view-step").text, "Step %d" % step)
                self.assertEqual(self.element("view-figures").text, line())
                self.assertEqual(self.figures(), line())
                # The last step is a Step: the diagram and the panel show its numbers.
                self.assertEqual(self.element("network").get_attribute("aria-label"),
                                 "One training step on the network")
                self.assertTrue(self.element("diagram-caption").text.startswith("Step %d on the pattern" % step))
                self.assertEqual(self.element("stage").text, "The whole step")
                self.assertTrue(self.copied_link().endswith("&speed=full&step=%d&stage=0" % step))
        # The settings reached the network: the link carries them.
        self.assertTrue(self.copied_link().endswith("?rate=0.5&hidden=20&random-state=0&speed=full&step=300&stage=0"))

    def test_a_bad_step_or_setting_is_said_and_changes_nothing(self):
        for settings, step, said in [
                ([], "2147483648", "Go to step: step takes a whole number from 0 to 2147483647, not '2147483648'"),
                ([("hidden-units", "0")], "10", "Go to step: hidden takes a whole number from 1 to 64, not '0'")]:
            with self.subTest(said=said):
                self.assertEqual(self.open("?step=10"), "ready")
                self.go_to(step, settings)
                self.assertEqual(self.element("view-message").text, said)
                self.assertEqual(self.element("view-step").text, "Step 10")
                self.assertEqual(self.element("view-figures").text, web_build.trainer_line(10))

    def test_cancel_stops_at_a_step_of_the_same_run(self):
        far = 2000000000
        self.assertEqual(self.open(), "ready")
        self.go_to(far)
        self.wait_for(lambda: self.element("going").is_displayed(), "the progress to show")
        self.assertFalse(self.element("step-button").is_enabled())
        self.assertFalse(self.element("training").is_enabled())
        self.assertTrue(self.element("go-text").text.startswith("Going to step %d of the run: step " % far))
        self.element("go-cancel").click()
        self.done_going()
        reached = int(self.element("view-step").text.split()[1])
        self.assertTrue(0 < reached < far, reached)
        self.assertEqual(self.element("view-message").text,
                         "Go to step %d cancelled at step %d, a step of the same run." % (far, reached))
        self.assertEqual(self.element("view-figures").text, web_build.trainer_line(reached))
        self.assertEqual(self.figures(), web_build.trainer_line(reached))
        # The run goes on from there.
        self.element("step-button").click()
        self.assertEqual(self.element("view-figures").text, web_build.trainer_line(reached + 1))


class TryPattern(ExperimentPage):
    def test_a_tried_pattern_leaves_the_runs_next_step_as_it_was(self):
        from selenium.webdriver.common.keys import Keys
        self.assertEqual(self.open("?step=50"), "ready")
        # The boxes show step 50's pattern: ticked to 2, 5 and 9 alone.
        for n in range(1, 11):
            if self.element("input-%d" % n).is_selected() != (n in [2, 5, 9]):
                self.element("input-%d" % n).click()
        self.element("try-pattern").click()
        self.assertTrue(self.element("diagram-caption").text.startswith(
            "What if: one step on the input boxes' pattern (count 3), on a copy."), self.element("diagram-caption").text)
        self.assertEqual(self.element("network").get_attribute("aria-label"), "One training step on the network")
        self.assertEqual(self.element("view-step").text, "Step 50")
        self.assertEqual(self.element("view-figures").text, web_build.trainer_line(50))
        # The step's error terms: the target is the ticked count, so only output 3's rises.
        labels = self.labels([Keys.ARROW_RIGHT, Keys.ARROW_RIGHT])
        self.assertEqual(self.element("stage").text, "Stage 2 of 4: output error terms")
        self.assertEqual(len(labels), 11)
        self.assertEqual([number(label) > 0 for label in labels], [k == 3 for k in range(11)])
        # A link gives the run's step, not the tried one's stage.
        self.assertTrue(self.copied_link().endswith("?rate=0.2&hidden=10&random-state=0&speed=full&step=50"))
        self.element("step-button").click()
        self.assertEqual(self.element("view-figures").text, web_build.trainer_line(51))
        self.assertEqual(self.figures(), web_build.trainer_line(51))


class Labels(ExperimentPage):
    def test_the_diagrams_error_terms_are_the_textbooks(self):
        from selenium.webdriver.common.keys import Keys
        step = 7
        self.assertEqual(self.open("?step=%d" % step), "ready")
        self.assertIn("the textbook's error term", self.element("network").find_element(
            "xpath", "../following-sibling::p[@class='caption']").text)
        net = self.driver.execute_async_script(NETWORK_AT, step)
        outputs, hidden, weights = net["outputs"], net["hidden"], net["weights"]
        # δ = (t − o) × o × (1 − o); a hidden unit's from the weights before the step.
        output_deltas = [((1.0 if k == net["count"] else 0.0) - o) * o * (1 - o) for k, o in enumerate(outputs)]
        hidden_deltas = []
        for j, h in enumerate(hidden):
            total = 0.0
            for k, delta in enumerate(output_deltas):
                total += delta * weights[j * len(outputs) + k]
            hidden_deltas.append(total * h * (1 - h))
        for keys, wanted in [([Keys.ARROW_RIGHT, Keys.ARROW_RIGHT], output_deltas),
                             ([Keys.ARROW_RIGHT], hidden_deltas)]:
            labels = self.labels(keys)
            with self.subTest(stage=self.element("stage").text):
                self.assertEqual(len(labels), len(wanted))
                for label, delta in zip(labels, wanted):
                    # Three significant digits, the textbook's sign.
                    self.assertAlmostEqual(number(label) / delta, 1.0, delta=0.006, msg=(label, delta))


if __name__ == "__main__":
    unittest.main()
