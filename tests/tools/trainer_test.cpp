// brelvik-trainer run as a separate program, as a user runs it.
#include <sys/wait.h>

#include <cstdlib>
#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "brelvik/storage.h"
#include "scoring.h"
#include "training_run.h"

namespace {

using brelvik::training::ReportLine;
using brelvik::training::ScoreNetwork;

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// A file in the test's temporary folder, named after the running test.
std::string TempPath(const std::string& suffix)
{
    const auto* test = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(test->test_suite_name()) + "." + test->name() + "." + suffix;
    for (char& c : name) {
        c = c == '/' ? '_' : c;
    }
    return testing::TempDir() + name;
}

// Runs the trainer with `arguments` (shell words), stdout and stderr captured.
Outcome RunTrainer(const std::string& arguments)
{
    const std::string out = TempPath("stdout");
    const std::string err = TempPath("stderr");
    const std::string command =
        std::string("'") + BRELVIK_TRAINER + "' " + arguments + " >'" + out + "' 2>'" + err + "'";
    const int raw = std::system(command.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadFile(out), ReadFile(err)};
}

// The first line of a run of each variant.
template <typename Intermediate>
constexpr const char* kVariantLine = std::is_same_v<Intermediate, double>
                                         ? "variant TBrelvikDouble (double intermediates)"
                                         : "variant TBrelvik (long double intermediates)";

// What the trainer should print for a run, computed in this process: the
// variant's line, a report line after every `every` steps and after the
// last, then the summary.
template <typename Intermediate>
std::string ExpectedOutput(std::int64_t steps, std::int64_t every)
{
    brelvik::training::TrainingRun<Intermediate> run;
    std::ostringstream text;
    text << kVariantLine<Intermediate> << '\n';
    brelvik::training::Score score;
    for (std::int64_t step = 1; step <= steps; ++step) {
        run.Step();
        if (step % every == 0 || step == steps) {
            score = ScoreNetwork(run.Network());
            text << ReportLine(step, score) << '\n';
        }
    }
    brelvik::training::WriteSummary(text, score);
    return text.str();
}

TEST(TrainerProgram, ReportLinesFollowTheExactFormat)
{
    const Outcome outcome = RunTrainer("--steps 2500 --every 1000");
    ASSERT_EQ(0, outcome.status) << outcome.err;
    EXPECT_EQ("", outcome.err);  // no progress bar when stderr is no terminal
    const std::regex format(R"(step ([1-9][0-9]*) shown ([0-9]+)/1024 largest ([0-9]+)/1024 mse ([0-9]\.[0-9]{10}))");
    const std::vector<std::string> lines = Lines(outcome.out);
    const std::vector<std::string> steps{"1000", "2000", "2500"};
    ASSERT_LE(steps.size() + 2, lines.size());
    EXPECT_EQ(kVariantLine<long double>, lines[0]);
    for (std::size_t n = 0; n < steps.size(); ++n) {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(lines[n + 1], match, format)) << lines[n + 1];
        EXPECT_EQ(steps[n], match[1].str());
        EXPECT_LE(std::stoi(match[2].str()), std::stoi(match[3].str())) << lines[n + 1];
    }
    EXPECT_EQ("count  patterns  shown  largest", lines[steps.size() + 1]);
}

struct RunCase {
    const char* name;
    const char* arguments;
    bool useDouble;
    std::int64_t steps;
    std::int64_t every;
};

class TrainerRuns : public testing::TestWithParam<RunCase> {};

TEST_P(TrainerRuns, PrintWhatScoringTheInProcessRunGives)
{
    const RunCase& run = GetParam();
    const Outcome outcome = RunTrainer(run.arguments);
    ASSERT_EQ(0, outcome.status) << outcome.err;
    EXPECT_EQ(run.useDouble ? ExpectedOutput<double>(run.steps, run.every)
                            : ExpectedOutput<long double>(run.steps, run.every),
              outcome.out);
}

INSTANTIATE_TEST_SUITE_P(Variants, TrainerRuns,
                         testing::Values(RunCase{"Extended", "--steps 3000 --every 1000", false, 3000, 1000},
                                         RunCase{"Double", "--double --steps 3000 --every 1000", true, 3000, 1000},
                                         RunCase{"LastStepOffInterval", "--every 700 --steps 2000", false, 2000, 700},
                                         RunCase{"IntervalPastTheEnd", "--double --steps 5 --every 9", true, 5, 9},
                                         RunCase{"LeadingZerosAreDecimal", "--steps 010 --every 04", false, 10, 4}),
                         [](const testing::TestParamInfo<RunCase>& param) { return std::string(param.param.name); });

TEST(TrainerProgram, SvgIsAWellFormedPlotOfEveryReport)
{
    const std::string svg = TempPath("svg");
    const Outcome outcome = RunTrainer("--steps 2000 --every 500 --svg '" + svg + "'");
    ASSERT_EQ(0, outcome.status) << outcome.err;
    const std::string text = ReadFile(svg);
    EXPECT_EQ(0u, text.find("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\""));
    EXPECT_EQ(text.size() - 7, text.rfind("</svg>\n"));
    // Three curves (shown, largest, error), each from the untrained network
    // at step 0 through the four reports.
    const std::regex curve(R"re(<polyline [^>]*points="((?:[0-9.]+,[0-9.]+ )*)"/>)re");
    int curves = 0;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), curve); it != std::sregex_iterator(); ++it) {
        ++curves;
        EXPECT_EQ(5, std::count((*it)[1].first, (*it)[1].second, ',')) << (*it)[0];
    }
    EXPECT_EQ(3, curves);
    for (const char* label : {"training steps", "patterns (of 1024)", "mean squared error"}) {
        EXPECT_NE(std::string::npos, text.find(label)) << label;
    }
#ifdef BRELVIK_XMLLINT
    EXPECT_EQ(0, std::system((std::string("'") + BRELVIK_XMLLINT + "' --noout '" + svg + "'").c_str()));
#endif
}

std::vector<double> Values(std::span<const double> values)
{
    return {values.begin(), values.end()};
}

template <typename Intermediate>
class TrainerSave : public testing::Test {};

using Variants = testing::Types<long double, double>;
TYPED_TEST_SUITE(TrainerSave, Variants);

TYPED_TEST(TrainerSave, SavedNetworkIsTheInProcessRunsBitForBit)
{
    constexpr bool kDouble = std::is_same_v<TypeParam, double>;
    const std::string path = TempPath("network");
    const Outcome outcome = RunTrainer(std::string(kDouble ? "--double " : "") + "--steps 1500 --every 1000 --save '" + path + "'");
    ASSERT_EQ(0, outcome.status) << outcome.err;
    std::ifstream file(path);
    const auto saved = brelvik::LoadNetwork<TypeParam>(file);

    brelvik::training::TrainingRun<TypeParam> run;
    brelvik::training::TrainingRun<std::conditional_t<kDouble, long double, double>> otherVariant;
    for (int step = 0; step < 1500; ++step) {
        run.Step();
        otherVariant.Step();
    }
    const auto& net = run.Network();
    EXPECT_EQ(0.2, saved.LearningRate());
    EXPECT_EQ(Values(net.HiddenThresholds()), Values(saved.HiddenThresholds()));
    EXPECT_EQ(Values(net.OutputThresholds()), Values(saved.OutputThresholds()));
    EXPECT_EQ(Values(net.InputHiddenWeights()), Values(saved.InputHiddenWeights()));
    EXPECT_EQ(Values(net.HiddenOutputWeights()), Values(saved.HiddenOutputWeights()));
    // The two variants part in the last bits, so this also shows that the
    // program trained the variant it was asked for.
    EXPECT_NE(Values(otherVariant.Network().InputHiddenWeights()), Values(saved.InputHiddenWeights()));
}

TEST(TrainerProgram, UnwritableFileFailsBeforeTraining)
{
    const Outcome outcome = RunTrainer("--steps 100 --svg /nonexistent-folder/plot.svg");
    EXPECT_EQ(1, outcome.status);
    EXPECT_EQ("", outcome.out);
    const std::vector<std::string> lines = Lines(outcome.err);
    ASSERT_EQ(1u, lines.size()) << outcome.err;
    EXPECT_EQ(0u, lines[0].find("brelvik-trainer: cannot write /nonexistent-folder/plot.svg")) << lines[0];
}

TEST(TrainerProgram, HelpPrintsTheUsageAndSucceeds)
{
    const Outcome outcome = RunTrainer("--help");
    EXPECT_EQ(0, outcome.status);
    EXPECT_EQ("", outcome.err);
    for (const char* option : {"Usage: brelvik-trainer", "--steps", "--every", "--svg", "--save", "--double"}) {
        EXPECT_NE(std::string::npos, outcome.out.find(option)) << option;
    }
}

// The words of the output, each explained in the help by a line of its own
// that starts with the word or by the sentence that defines it.
TEST(TrainerProgram, HelpExplainsTheWordsOfTheOutput)
{
    const Outcome outcome = RunTrainer("--help");
    ASSERT_EQ(0, outcome.status);
    for (const char* explanation :
         {"\n  shown    patterns the window would show correctly",
          "\n  largest  patterns whose largest output is the one at the count",
          "\n  mse      mean squared error", "saturated when its activation lies within 0.001 of 0 or of 1",
          "it is constant when it stays at the same end on every pattern", "The first line names the variant",
          "TBrelvikDouble"}) {
        EXPECT_NE(std::string::npos, outcome.out.find(explanation)) << explanation;
    }
}

class BadOptions : public testing::TestWithParam<const char*> {};

TEST_P(BadOptions, GiveOneLineErrorTheUsageAndStatusTwo)
{
    const Outcome outcome = RunTrainer(GetParam());
    EXPECT_EQ(2, outcome.status);
    EXPECT_EQ("", outcome.out);
    const std::vector<std::string> lines = Lines(outcome.err);
    ASSERT_LE(2u, lines.size()) << outcome.err;
    EXPECT_EQ(0u, lines[0].find("brelvik-trainer: ")) << lines[0];
    EXPECT_EQ(std::string::npos, lines[0].find("Usage")) << lines[0];
    EXPECT_NE(std::string::npos, outcome.err.find("\nUsage: brelvik-trainer [OPTIONS]\n")) << outcome.err;
}

INSTANTIATE_TEST_SUITE_P(Trainer, BadOptions,
                         testing::Values("--bogus", "stray", "--steps", "--steps abc", "--steps 0",
                                         "--steps -5", "--steps=-5", "--steps 1.5", "--steps 2147483648",
                                         "--every 0", "--every x1", "--svg", "--save", "--steps 5 --steps 6"));

}  // namespace
