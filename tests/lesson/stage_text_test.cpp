// The guided step's texts at known steps of the counting task's run (its
// first, and a later one), against numbers worked here from the network's
// arrays: the panel opens with its stage's formula, the textbook's error
// terms carry the textbook's sign, the line of differences gives the size of
// the order's difference with significant digits, threshold changes show
// their digits and their change, and rounding is said where it shows.
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "brelvik/lesson/stage_text.h"
#include "training_run.h"

namespace {

using namespace brelvik::lesson;
using Numbers = TStepNumbersOf<long double>;
using T = long double;

// The numbers of step `step` of the run with the window's start-up settings.
Numbers StepOfTheRun(int step)
{
    brelvik::counting::TrainingRun<long double> run;
    while (run.StepsDone() < step - 1) {
        run.Step();
    }
    const brelvik::TBrelvik before = run.Network();
    run.Step();
    return Numbers(before, run.Network());
}

// The first line of `lines` that contains `text`, or empty.
std::string LineWith(const std::vector<std::string>& lines, const std::string& text)
{
    for (const std::string& line : lines) {
        if (line.find(text) != std::string::npos) {
            return line;
        }
    }
    return {};
}

// `text` with its minus signs U+2212 as ASCII hyphens, for strtod.
std::string AsciiMinus(const std::string& text)
{
    std::string ascii;
    for (std::size_t n = 0; n < text.size(); ++n) {
        if (text.compare(n, 3, kMinus) == 0) {
            ascii += '-';
            n += 2;
        } else {
            ascii += text[n];
        }
    }
    return ascii;
}

// The textbook's hidden error term of unit j, worked from the arrays alone.
double TextbookHiddenDelta(const Numbers& numbers, std::size_t j)
{
    const brelvik::TBrelvik& after = numbers.after();
    double sum = 0.0;
    for (std::size_t k = 0; k < 11; ++k) {
        const T o = T(after.Outputs()[k]);
        const double delta = double((T(after.Targets()[k]) - o) * o * (T(1.0) - o));
        sum = double(T(numbers.before().HiddenOutputWeights()[j * 11 + k]) * T(delta) + T(sum));
    }
    const T h = T(after.Hidden()[j]);
    return double(T(sum) * h * (T(1.0) - h));
}

class StageText : public testing::TestWithParam<int> {};

TEST_P(StageText, EachStageOpensWithItsFormulaAndTheTextbooksNumbersFirst)
{
    const Numbers numbers = StepOfTheRun(GetParam());
    const TStageTextOf<long double> text(numbers);
    const Unit hidden3{Layer::Hidden, 2};
    for (int s = 0; s < kStages; ++s) {
        const auto stage = Stage(s);
        for (const std::optional<Unit> unit : {std::optional<Unit>(), std::optional(hidden3)}) {
            const std::vector<std::string> panel = text.Panel(stage, unit, Digits::Rounded);
            ASSERT_FALSE(panel.empty());
            EXPECT_EQ(StageFormula(stage), panel.front()) << s;
            // The stage's own numbers at the unit come next, before its detail of the whole step.
            if (unit && stage != Stage::Whole) {
                EXPECT_EQ(text.StageLines(stage, *unit, Digits::Rounded).front(), panel[1]) << s;
            }
        }
    }

    // Stage 3 at hidden unit 3: the textbook's δ, of its own sign, before the class's.
    const double textbook = TextbookHiddenDelta(numbers, 2);
    const double own = numbers.after().HiddenDeltas()[2];
    ASSERT_LT(textbook * own, 0.0);
    const std::vector<std::string> stage3 = text.StageLines(Stage::HiddenErrors, hidden3, Digits::Rounded);
    EXPECT_EQ(0u, stage3.front().find("Hidden 3: the textbook's \u03b4 = "));
    EXPECT_TRUE(stage3.front().ends_with(" = " + Written(textbook, Digits::Rounded) + ".")) << stage3.front();
    EXPECT_TRUE(stage3.back().ends_with(" = " + Written(own, Digits::Rounded) + ".")) << stage3.back();

    // Stage 2 at the target's output: (t − o) × o × (1 − o), and the class's of the other sign.
    int count = 0;
    for (int k = 0; k < 11; ++k) {
        count = numbers.after().Targets()[std::size_t(k)] == 1.0 ? k : count;
    }
    const T o = T(numbers.after().Outputs()[std::size_t(count)]);
    const double outputDelta = double((T(1.0) - o) * o * (T(1.0) - o));
    ASSERT_GT(outputDelta, 0.0);
    const std::vector<std::string> stage2 =
        text.StageLines(Stage::OutputErrors, {Layer::Output, count}, Digits::Rounded);
    EXPECT_TRUE(stage2[0].starts_with("Output " + std::to_string(count) +
                                      ": the textbook's \u03b4 = (t \u2212 o) "
                                      "\u00d7 o \u00d7 (1 \u2212 o) = (1 \u2212 " +
                                      WrittenActivation(double(o), Digits::Rounded) + ")"))
        << stage2[0];
    EXPECT_TRUE(stage2[0].ends_with(" = " + Written(outputDelta, Digits::Rounded) + ".")) << stage2[0];
    EXPECT_NE(std::string::npos, stage2[1].find(" = " + Written(-outputDelta, Digits::Rounded) + ","));
}

TEST_P(StageText, TheDifferenceOfTheOrderIsSizedWithSignificantDigits)
{
    const Numbers numbers = StepOfTheRun(GetParam());
    const TStageTextOf<long double> text(numbers);
    for (std::size_t j = 0; j < 10; ++j) {
        const double textbook = TextbookHiddenDelta(numbers, j);
        const double own = numbers.after().HiddenDeltas()[j];
        const double share = (std::fabs(own) - std::fabs(textbook)) / std::fabs(textbook);
        const std::string line = text.Differences(Unit{Layer::Hidden, int(j)}, Digits::Rounded);
        // Both differences named once, and the second's size.
        EXPECT_NE(std::string::npos, line.find("The sign: ")) << line;
        EXPECT_NE(std::string::npos, line.find("The order: ")) << line;
        char percent[32];
        std::snprintf(percent, sizeof percent, "%.3g %%", std::fabs(share) * 100.0);
        const std::string size = std::string(percent) + (share > 0.0 ? " larger" : " smaller");
        EXPECT_NE(std::string::npos, line.find("here Hidden " + std::to_string(j + 1) + "'s error term is " + size))
            << line << " lacks " << size;
    }
    // The input-to-hidden changes differ as the error terms do: Δw = η × δ × x beside −rate × error term × x.
    const std::string change =
        LineWith(text.StageLines(Stage::Changes, {Layer::Hidden, 2}, Digits::Rounded), "Input 3 \u2192 Hidden 3: ");
    const double x = numbers.after().Inputs()[2];
    EXPECT_TRUE(change.ends_with(
        "(change " + Written(double(-(T(0.2) * T(numbers.after().HiddenDeltas()[2]) * T(x))), Digits::Rounded) +
        "; the textbook's " + Written(double(T(0.2) * T(TextbookHiddenDelta(numbers, 2)) * T(x)), Digits::Rounded) +
        ")"))
        << change;
}

TEST_P(StageText, ThresholdChangesShowTheirDigitsAndTheirChange)
{
    const Numbers numbers = StepOfTheRun(GetParam());
    const TStageTextOf<long double> text(numbers);
    for (const Unit unit : {Unit{Layer::Hidden, 2}, Unit{Layer::Output, 5}}) {
        const auto n = std::size_t(unit.index);
        const bool hidden = unit.layer == Layer::Hidden;
        const double before = hidden ? numbers.before().HiddenThresholds()[n] : numbers.before().OutputThresholds()[n];
        const double after = hidden ? numbers.after().HiddenThresholds()[n] : numbers.after().OutputThresholds()[n];
        const double errorTerm = hidden ? numbers.after().HiddenDeltas()[n] : numbers.after().OutputDeltas()[n];
        const std::string line =
            LineWith(text.StageLines(Stage::Changes, unit, Digits::Rounded), "'s threshold: the textbook's");
        // "threshold b → a (change c)": b and a read back show the change to within its third digit.
        const std::size_t at = line.rfind("; threshold ");
        ASSERT_NE(std::string::npos, at) << line;
        const std::string rest = AsciiMinus(line.substr(at + 12));
        char* end = nullptr;
        const double shownBefore = std::strtod(rest.c_str(), &end);
        const double shownAfter = std::strtod(end + std::string(" \u2192 ").size(), &end);
        const double shownChange = std::strtod(end + std::string(" (change ").size(), nullptr);
        const double change = after - before;
        EXPECT_NE(shownBefore, shownAfter) << line;
        EXPECT_LT(std::fabs((shownAfter - shownBefore) - change), std::fabs(change) * 0.01) << line;
        EXPECT_EQ(Written(double(T(errorTerm) * T(0.2)), Digits::Rounded), Written(shownChange, Digits::Rounded));
        EXPECT_NEAR(change, shownChange, std::fabs(change) * 0.005) << line;
    }
}

TEST_P(StageText, RoundingOfAChangeIsSaidOnceWhereItShows)
{
    const Numbers numbers = StepOfTheRun(GetParam());
    const TStageTextOf<long double> text(numbers);
    // Hidden unit 3's threshold and its 10 + 11 weights: those whose after − before is not the change shown.
    int differing = 0;
    const auto count = [&](double before, double after, double change) {
        differing += (long double)after - (long double)before != (long double)change ? 1 : 0;
    };
    count(numbers.before().HiddenThresholds()[2], numbers.after().HiddenThresholds()[2],
          double(T(numbers.after().HiddenDeltas()[2]) * T(0.2)));
    for (std::size_t i = 0; i < 10; ++i) {
        count(numbers.before().InputHiddenWeights()[i * 10 + 2], numbers.after().InputHiddenWeights()[i * 10 + 2],
              double(-(T(0.2) * T(numbers.after().HiddenDeltas()[2]) * T(numbers.after().Inputs()[i]))));
    }
    for (std::size_t k = 0; k < 11; ++k) {
        count(numbers.before().HiddenOutputWeights()[2 * 11 + k], numbers.after().HiddenOutputWeights()[2 * 11 + k],
              double(-(T(0.2) * T(numbers.after().OutputDeltas()[k]) * T(numbers.after().Hidden()[2]))));
    }
    ASSERT_GT(differing, 0);
    const std::vector<std::string> panel = text.Panel(Stage::Changes, Unit{Layer::Hidden, 2}, Digits::Rounded);
    const std::string note = "by rounding for " + std::to_string(differing) + " of these 22 (";
    int notes = 0;
    for (const std::string& line : panel) {
        notes += line.find("differs from the change shown by rounding") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(1, notes);
    EXPECT_NE("", LineWith(panel, note));
    // Only the changes' stage says it.
    EXPECT_EQ("", LineWith(text.Panel(Stage::HiddenErrors, Unit{Layer::Hidden, 2}, Digits::Rounded),
                           "differs from the change shown by rounding"));
}

INSTANTIATE_TEST_SUITE_P(Steps, StageText, testing::Values(1, 2, 500));

}  // namespace
