// brelvik-trainer run as a separate program, as a user runs it.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>
#include <regex>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "brelvik/fingerprint.h"
#include "scoring.h"
#include "brelvik/storage.h"
#include "network_state.h"
#include "trainer_process.h"
#include "training_run.h"

namespace {

using namespace brelvik::test;

// The first line of a run of each variant.
template <typename Intermediate>
constexpr const char* kVariantLine =
    std::is_same_v<Intermediate, double> ? "variant TBrelvikDouble (double intermediates)"
                                         : "variant TBrelvik (long double intermediates)";

// Runs 2500 steps with a report every 1000, so reports fall at 1000, 2000 and at the last step,
// 2500, which is off the interval. The output must then be the variant line, three report lines
// and, directly after them, the summary's header.
TEST(TrainerProgram, ReportLinesFollowTheExactFormat)
{
    const Outcome outcome = RunTrainer("--steps 2500 --every 1000");
    ASSERT_EQ(0, outcome.status) << outcome.err;
    EXPECT_EQ("", outcome.err);  // no progress bar when stderr is no terminal
    // A step number with no leading zero, shown and largest as counts out of 1024, and the mean
    // squared error as one digit, a point and exactly ten decimals; the three groups that follow
    // the step are captured for the checks below.
    const std::regex format(R"(step ([1-9][0-9]*) shown ([0-9]+)/1024 largest ([0-9]+)/1024 mse ([0-9]\.[0-9]{10}))");
    const std::vector<std::string> lines = Lines(outcome.out);
    const std::vector<std::string> steps{"1000", "2000", "2500"};
    // Five lines at least: the variant line, the three reports and the summary header. It is an
    // ASSERT so that the indexing below never reads past the end.
    ASSERT_LE(steps.size() + 2, lines.size());
    EXPECT_EQ(kVariantLine<long double>, lines[0]);
    for (std::size_t n = 0; n < steps.size(); ++n) {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(lines[n + 1], match, format)) << lines[n + 1];
        EXPECT_EQ(steps[n], match[1].str());
        // Each report's shown count must not exceed its largest count on the same line.
        EXPECT_LE(std::stoi(match[2].str()), std::stoi(match[3].str())) << lines[n + 1];
    }
    // The header sits at index steps.size() + 1 = 4, so no other line may come between the last
    // report and the summary.
    EXPECT_EQ("count  patterns  shown  largest", lines[steps.size() + 1]);
}

// The summary after three thousand steps, the same in both variants.
const std::string kSummaryAfter3000Steps =
    "count  patterns  shown  largest\n"
    "    0         1      0        0\n"
    "    1        10      0        0\n"
    "    2        45      0        0\n"
    "    3       120      0        0\n"
    "    4       210      0      109\n"
    "    5       252      0      222\n"
    "    6       210      0       14\n"
    "    7       120      0        0\n"
    "    8        45      0        0\n"
    "    9        10      0        0\n"
    "   10         1      0        0\n"
    "total      1024      0      345\n"
    "saturated hidden 0/10 (constant 0) output 0/11 (constant 0)\n";
// The end of the summary of a network that answers 4 to every pattern.
const std::string kSummaryEndAnsweringFour =
    "total      1024      0      210\n"
    "saturated hidden 0/10 (constant 0) output 0/11 (constant 0)\n";

// One pinned run: `name` becomes the test's name through the lambda that ends the instantiation,
// and `arguments` are the shell words given to the trainer.
struct RunCase {
    const char* name;
    const char* arguments;
    std::string reports;     // the variant's line and every report line
    std::string summaryEnd;  // the summary's last lines, or all of it
};

// An empty fixture that only carries a RunCase as its parameter.
class TrainerRuns : public testing::TestWithParam<RunCase> {};

// Pinned from the current trainer (when it was written, its whole output
// agreed with the counting task's training run scored in this process): the
// variant's line, a report after every `--every` steps and after the last,
// then the summary of the last report, fourteen lines.
TEST_P(TrainerRuns, PrintThePinnedReportsAndSummary)
{
    const RunCase& run = GetParam();
    const Outcome outcome = RunTrainer(run.arguments);
    ASSERT_EQ(0, outcome.status) << outcome.err;
    // The reports must be exactly the first bytes of standard output.
    EXPECT_EQ(run.reports, outcome.out.substr(0, run.reports.size()));
    // A suffix check, so `summaryEnd` can be the whole summary or only its end.
    // kSummaryAfter3000Steps is whole: its patterns column is the binomial coefficients of ten, 1,
    // 10, 45 up to 252, summing to 1024. kSummaryEndAnsweringFour's largest total of 210 equals
    // the 210 patterns whose count is 4.
    EXPECT_TRUE(outcome.out.ends_with(run.summaryEnd)) << outcome.out;
    // Fourteen summary lines: the header, eleven rows for counts 0 to 10, the total and the
    // saturated line. For example, the 3000-step cases have 4 + 14 = 18 lines.
    EXPECT_EQ(Lines(run.reports).size() + 14, Lines(outcome.out).size()) << outcome.out;
}

// Extended and Double print identical reports to ten decimals and differ only in their first line.
// With --every 700 and --steps 2000, reports fall at 700, 1400 and 2000. An interval of 9 past a
// 5-step run still gives one report at step 5. "010" and "04" must read as ten and four, giving
// reports at 4, 8 and 10.
INSTANTIATE_TEST_SUITE_P(
    Variants, TrainerRuns,
    testing::Values(
        RunCase{"Extended", "--steps 3000 --every 1000",
                std::string(kVariantLine<long double>) + "\n"
                                                         "step 1000 shown 0/1024 largest 258/1024 mse 0.0746775316\n"
                                                         "step 2000 shown 0/1024 largest 210/1024 mse 0.0759120888\n"
                                                         "step 3000 shown 0/1024 largest 345/1024 mse 0.0727700115\n",
                kSummaryAfter3000Steps},
        RunCase{"Double", "--double --steps 3000 --every 1000",
                std::string(kVariantLine<double>) + "\n"
                                                    "step 1000 shown 0/1024 largest 258/1024 mse 0.0746775316\n"
                                                    "step 2000 shown 0/1024 largest 210/1024 mse 0.0759120888\n"
                                                    "step 3000 shown 0/1024 largest 345/1024 mse 0.0727700115\n",
                kSummaryAfter3000Steps},
        // The summary is the last report's, not the one at 1400.
        RunCase{"LastStepOffInterval", "--every 700 --steps 2000",
                std::string(kVariantLine<long double>) + "\n"
                                                         "step 700 shown 0/1024 largest 210/1024 mse 0.0755507178\n"
                                                         "step 1400 shown 0/1024 largest 268/1024 mse 0.0747838100\n"
                                                         "step 2000 shown 0/1024 largest 210/1024 mse 0.0759120888\n",
                kSummaryEndAnsweringFour},
        RunCase{"IntervalPastTheEnd", "--double --steps 5 --every 9",
                std::string(kVariantLine<double>) + "\n"
                                                    "step 5 shown 0/1024 largest 210/1024 mse 0.2006965258\n",
                kSummaryEndAnsweringFour},
        RunCase{"LeadingZerosAreDecimal", "--steps 010 --every 04",
                std::string(kVariantLine<long double>) + "\n"
                                                         "step 4 shown 0/1024 largest 210/1024 mse 0.2144069156\n"
                                                         "step 8 shown 0/1024 largest 210/1024 mse 0.1697923792\n"
                                                         "step 10 shown 0/1024 largest 210/1024 mse 0.1545305999\n",
                kSummaryEndAnsweringFour}),
    [](const testing::TestParamInfo<RunCase>& param) { return std::string(param.param.name); });

TEST(TrainerProgram, SvgIsAWellFormedPlotOfEveryReport)
{
    // The plot goes to a temporary path named after this test and process.
    const std::string svg = TempPath("svg");
    const Outcome outcome = RunTrainer("--steps 2000 --every 500 --svg '" + svg + "'");
    ASSERT_EQ(0, outcome.status) << outcome.err;
    const std::string text = ReadFile(svg);
    // A result of 0 means the XML declaration and the opening of the svg root start the file.
    EXPECT_EQ(0u, text.find("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\""));
    // "</svg>\n" is seven bytes, so its last occurrence sits at size - 7 only when the file ends
    // right after it.
    EXPECT_EQ(text.size() - 7, text.rfind("</svg>\n"));
    // Three curves (shown, largest, error), each from the untrained network
    // at step 0 through the four reports.
    const std::regex curve(R"re(<polyline [^>]*points="((?:[0-9.]+,[0-9.]+ )*)"/>)re");
    // The regex matches only polylines whose points are numeric "x,y " pairs, each followed by a
    // space.
    int curves = 0;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), curve); it != std::sregex_iterator(); ++it) {
        ++curves;
        // Five points per curve: step 0 and the reports at 500, 1000, 1500 and 2000. Each pair
        // holds one comma, so there are five commas.
        EXPECT_EQ(5, std::count((*it)[1].first, (*it)[1].second, ',')) << (*it)[0];
    }
    // Exactly three such polylines, with none missing and none extra.
    EXPECT_EQ(3, curves);
    for (const char* label : {"training steps", "patterns (of 1024)", "mean squared error"}) {
        EXPECT_NE(std::string::npos, text.find(label)) << label;
    }
#ifdef BRELVIK_XMLLINT
    // Only when the build gives an xmllint path: --noout prints nothing, and a status of 0 means
    // the file parsed.
    EXPECT_EQ(0, std::system((std::string("'") + BRELVIK_XMLLINT + "' --noout '" + svg + "'").c_str()));
#endif
    std::filesystem::remove(svg);
}

// An empty typed fixture; TypeParam is the intermediate type of the variant under test.
template <typename Intermediate>
class TrainerSave : public testing::Test {
};

using Variants = testing::Types<long double, double>;
// Each TrainerSave test runs once with long double and once with double.
TYPED_TEST_SUITE(TrainerSave, Variants);

TYPED_TEST(TrainerSave, SavedNetworkIsTheInProcessRunsBitForBit)
{
    // Chooses whether the command line gets --double, matching TypeParam.
    constexpr bool kDouble = std::is_same_v<TypeParam, double>;
    const std::string path = TempPath("network");
    const Outcome outcome =
        RunTrainer(std::string(kDouble ? "--double " : "") + "--steps 1500 --every 1000 --save '" + path + "'");
    ASSERT_EQ(0, outcome.status) << outcome.err;
    std::ifstream file(path);
    // Reads the saved file back as a network of the requested variant.
    const auto saved = brelvik::LoadNetwork<TypeParam>(file);
    std::filesystem::remove(path);

    brelvik::counting::TrainingRun<TypeParam> run;
    // The other variant, trained in process for the same 1500 steps, so the two can be told apart
    // below.
    brelvik::counting::TrainingRun<std::conditional_t<kDouble, long double, double>> otherVariant;
    // Default settings stepped 1500 times, the same count given by --steps.
    for (int step = 0; step < 1500; ++step) {
        run.Step();
        otherVariant.Step();
    }
    // The program's saved network must match the in-process run of the same variant.
    brelvik::test::ExpectSameNetwork(run.Network(), saved);
    // The two variants part in the last bits, so this also shows that the
    // program trained the variant it was asked for.
    EXPECT_NE(brelvik::test::Bits(otherVariant.Network().InputHiddenWeights()),
              brelvik::test::Bits(saved.InputHiddenWeights()));
}

// An experiment of the inside view replayed: the network of its settings' run, bit for bit.
TYPED_TEST(TrainerSave, AnExperimentsSettingsReplayItsRun)
{
    constexpr bool kDouble = std::is_same_v<TypeParam, double>;
    const std::string path = TempPath("experiment");
    const Outcome outcome =
        RunTrainer(std::string(kDouble ? "--double " : "") +
                   "--rate 0.35 --hidden 12 --random-state 9 --steps 250 --every 250 --save '" + path + "'");
    ASSERT_EQ(0, outcome.status) << outcome.err;
    std::ifstream file(path);
    const auto saved = brelvik::LoadNetwork<TypeParam>(file);
    std::filesystem::remove(path);
    // The same three values as the command line's --rate, --hidden and --random-state.
    brelvik::counting::TrainingRun<TypeParam> run({0.35, 12, 9});
    for (int step = 0; step < 250; ++step) {
        run.Step();
    }
    brelvik::test::ExpectSameNetwork(run.Network(), saved);
    ASSERT_LE(2u, Lines(outcome.out).size());
    // The expected line is built in process by scoring the in-process network and formatting it
    // for step 250.
    EXPECT_EQ(brelvik::counting::ReportLine(250, brelvik::counting::ScoreNetwork(run.Network())),
              Lines(outcome.out)[1]);
}

// --fingerprint ends the output with the trained network's fingerprint.
TYPED_TEST(TrainerSave, FingerprintIsTheInProcessRunsAfterTheSummary)
{
    constexpr bool kDouble = std::is_same_v<TypeParam, double>;
    const std::string options = std::string(kDouble ? "--double " : "") + "--steps 1500 --every 1000";
    // A plain run with the same options serves as the baseline; the check below holds only if both
    // runs print the same reports.
    const Outcome plain = RunTrainer(options);
    const Outcome outcome = RunTrainer(options + " --fingerprint");
    ASSERT_EQ(0, plain.status) << plain.err;
    ASSERT_EQ(0, outcome.status) << outcome.err;

    brelvik::counting::TrainingRun<TypeParam> run;
    for (int step = 0; step < 1500; ++step) {
        run.Step();
    }
    // "fingerprint " (12) + 16 hex digits + newline + terminator is 30 bytes, which fits in 40.
    char fingerprint[40];
    // %016llx zero-pads to sixteen lowercase hex digits, so a small value still prints at full
    // width.
    std::snprintf(fingerprint, sizeof fingerprint, "fingerprint %016llx\n",
                  static_cast<unsigned long long>(brelvik::Fingerprint(run.Network())));
    // The option may add only this one line, and it must come last, after the summary.
    EXPECT_EQ(plain.out + fingerprint, outcome.out);
}

TEST(TrainerProgram, UnwritableFileFailsBeforeTraining)
{
    // --steps 100 is kept short; the path's folder does not exist.
    const Outcome outcome = RunTrainer("--steps 100 --svg /nonexistent-folder/plot.svg");
    EXPECT_EQ(1, outcome.status);
    // An empty standard output means not even the variant line was printed before the run failed.
    EXPECT_EQ("", outcome.out);
    const std::vector<std::string> lines = Lines(outcome.err);
    ASSERT_EQ(1u, lines.size()) << outcome.err;
    // A result of 0 makes this a prefix check, so a reason may follow the path on the same line.
    EXPECT_EQ(0u, lines[0].find("brelvik-trainer: cannot write /nonexistent-folder/plot.svg")) << lines[0];
}

TEST(TrainerProgram, HelpPrintsTheUsageAndSucceeds)
{
    const Outcome outcome = RunTrainer("--help");
    // Asking for help is a success with a silent error stream.
    EXPECT_EQ(0, outcome.status);
    EXPECT_EQ("", outcome.err);
    // Each listed option must appear somewhere in the help text.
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
    // A leading "\n  " requires a word to begin its own line indented by two spaces. The other
    // entries may appear anywhere in the help.
    for (const char* explanation :
         {"\n  shown    patterns the window would show correctly",
          "\n  largest  patterns whose largest output is the one at the count", "\n  mse      mean squared error",
          "saturated when its activation lies within 0.001 of 0 or of 1",
          "it is constant when it stays at the same end on every pattern", "The first line names the variant",
          "TBrelvikDouble"}) {
        EXPECT_NE(std::string::npos, outcome.out.find(explanation)) << explanation;
    }
}

// Each parameter is one whole command line, split by the shell in RunTrainer.
class BadOptions : public testing::TestWithParam<const char*> {};

TEST_P(BadOptions, GiveOneLineErrorWhereTheHelpIsAndStatusTwo)
{
    const Outcome outcome = RunTrainer(GetParam());
    // Status 2 is for bad options, as opposed to the status 1 of failed writes checked elsewhere.
    EXPECT_EQ(2, outcome.status);
    EXPECT_EQ("", outcome.out);
    const std::vector<std::string> lines = Lines(outcome.err);
    // Exactly two lines: the message and the hint. The full usage is not printed.
    ASSERT_EQ(2u, lines.size()) << outcome.err;
    EXPECT_EQ(0u, lines[0].find("brelvik-trainer: ")) << lines[0];
    EXPECT_EQ(std::string::npos, lines[0].find("Usage")) << lines[0];
    EXPECT_EQ("Try 'brelvik-trainer --help'", lines[1]);
}

TEST(TrainerProgram, MistypedOptionIsNamedWithTheNearestOne)
{
    // "--step" is one letter short of "--steps". The whole standard error, including the
    // suggestion, is pinned.
    const Outcome outcome = RunTrainer("--step 100");
    EXPECT_EQ(2, outcome.status);
    EXPECT_EQ("brelvik-trainer: unknown option '--step'; did you mean '--steps'?\nTry 'brelvik-trainer --help'\n",
              outcome.err);
}

// The cases cover a missing value, non-numbers, zero and negatives, and "--steps=-5" as a single
// word. 2147483648 is 2^31, one past the largest 32-bit signed int, and 4294967296 is 2^32. A
// repeated option is rejected, as is one file named twice, even when spelled "./same.out" and
// "same.out".
INSTANTIATE_TEST_SUITE_P(Trainer, BadOptions,
                         testing::Values("--bogus", "stray", "--steps", "--steps abc", "--steps 0", "--steps -5",
                                         "--steps=-5", "--steps 1.5", "--steps 2147483648", "--every 0", "--every x1",
                                         "--svg", "--save", "--steps 5 --steps 6",
                                         // Output files: no name, or one file for both.
                                         "--steps 1 --save ''", "--steps 1 --svg ''",
                                         "--steps 1 --svg same.out --save same.out",
                                         "--steps 1 --svg ./same.out --save same.out",
                                         // The inside view's experiments, outside its ranges.
                                         "--rate 0", "--rate 10.5", "--rate x", "--hidden 0", "--hidden 65",
                                         "--hidden 2.5", "--random-state 4294967296", "--random-state -1"));

// The trainer's output files in a folder of their own, which starts with
// old versions of both; reports, messages and everything else go elsewhere.
class TrainerFiles : public testing::Test {
protected:
    // Contents written before every run. ExpectOldFiles checks that they are still there
    // afterwards.
    static constexpr const char* kOldNetwork = "an old network\n";
    static constexpr const char* kOldPlot = "an old plot\n";

    void SetUp() override
    {
        // Removes the folder first because the looping tests call SetUp again for each case,
        // restoring both old files.
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directory(folder_);
        std::ofstream(network_) << kOldNetwork;
        std::ofstream(plot_) << kOldPlot;
    }
    void TearDown() override
    {
        std::filesystem::remove_all(folder_);
        // Standard output and error files live outside the folder, so they are removed one by one.
        std::filesystem::remove(outPath_);
        std::filesystem::remove(errPath_);
    }

    // Names in the folder besides the two output files.
    std::set<std::string> Others() const
    {
        // Every leftover name in the folder, such as a temporary file, shows up in the result.
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
            names.insert(entry.path().filename().string());
        }
        names.erase("network.txt");
        names.erase("plot.svg");
        return names;
    }

    void ExpectOldFiles() const
    {
        EXPECT_EQ(kOldNetwork, ReadFile(network_));
        EXPECT_EQ(kOldPlot, ReadFile(plot_));
    }

    // Each path comes from TempPath, run while the fixture is built inside the test, so it carries
    // that test's name and the process id.
    const std::string folder_ = TempPath("files");
    const std::string network_ = folder_ + "/network.txt";
    const std::string plot_ = folder_ + "/plot.svg";
    const std::string outPath_ = TempPath("stdout");
    const std::string errPath_ = TempPath("stderr");
};

// A run long enough to be interrupted: a report every 1000 steps, hours in all.
const std::vector<std::string> kEndless{"--steps", "2000000000", "--every", "1000"};

// Takes `first` by value and returns it with `more` appended, so the arguments of kEndless are
// never changed.
std::vector<std::string> Arguments(std::vector<std::string> first, const std::vector<std::string>& more)
{
    first.insert(first.end(), more.begin(), more.end());
    return first;
}

TEST_F(TrainerFiles, ReplacedFilesAreWholeKeepTheirPermissionsAndLeaveNothingElse)
{
    // Set before the run so the check below shows that the replacement kept 0640.
    std::filesystem::permissions(network_, std::filesystem::perms(0640));
    const int out = open(outPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const pid_t pid =
        Start({{"--steps", "1500", "--every", "1000", "--save", network_, "--svg", plot_}, out, errPath_});
    // Closes the parent's copy once the child has its own through dup2 in Start.
    close(out);
    const int status = Wait(pid, 120);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadFile(errPath_);
    std::ifstream saved(network_);
    // The file must now load as a network whose learning rate is 0.2, the value expected from a
    // run without --rate.
    EXPECT_EQ(0.2, brelvik::LoadNetwork<long double>(saved).LearningRate());
    const std::string plot = ReadFile(plot_);
    EXPECT_EQ(plot.size() - 7, plot.rfind("</svg>\n"));
    // Masking with perms::all compares only the permission bits.
    EXPECT_EQ(std::filesystem::perms(0640),
              std::filesystem::status(network_).permissions() & std::filesystem::perms::all);
    // No temporary file is left beside the replaced ones.
    EXPECT_EQ(std::set<std::string>{}, Others());
}

TEST_F(TrainerFiles, RunEndedBySignalLeavesTheOldFiles)
{
    const struct {
        const char* name;
        int signal;
    } cases[] = {{"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}, {"SIGHUP", SIGHUP}, {"SIGKILL", SIGKILL}};
    for (const auto& ending : cases) {
        SCOPED_TRACE(ending.name);
        // Restores both old files for each case; the first call repeats the fixture's own SetUp.
        SetUp();
        const int out = open(outPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const pid_t pid = Start({Arguments(kEndless, {"--save", network_, "--svg", plot_}), out, errPath_});
        close(out);
        // Mid-run: the first report has been written.
        for (int wait = 0; wait < 6000 && ReadFile(outPath_).empty(); ++wait) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_NE("", ReadFile(outPath_)) << ReadFile(errPath_);
        // The signal arrives while the trainer would otherwise run for hours.
        kill(pid, ending.signal);
        const int status = Wait(pid, 60);
        // The child must die of that same signal, not exit with a status.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == ending.signal) << status;
        ExpectOldFiles();
        if (ending.signal == SIGKILL) {
            // Nothing can remove the temporary files; they are named for what they are.
            const std::regex temporary(R"((network\.txt|plot\.svg)\.brelvik-trainer-[A-Za-z0-9]{6}\.tmp)");
            for (const std::string& name : Others()) {
                EXPECT_TRUE(std::regex_match(name, temporary)) << name;
            }
        } else {
            // A signal that can be handled leaves no temporary file behind.
            EXPECT_EQ(std::set<std::string>{}, Others());
        }
    }
}

TEST_F(TrainerFiles, FailedWriteLeavesTheOldFilesAndSaysWhy)
{
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        rlim_t fileSizeLimit;
        std::string message;
    } cases[] = {
        {"network to a full disk",
         {"--save", "/dev/full", "--svg", plot_},
         RLIM_INFINITY,
         "brelvik-trainer: writing /dev/full failed: No space left on device"},
        {"plot to a full disk",
         {"--save", network_, "--svg", "/dev/full"},
         RLIM_INFINITY,
         "brelvik-trainer: writing /dev/full failed: No space left on device"},
        // The limit stops both files within their first kilobytes.
        {"no room for the plot",
         {"--save", network_, "--svg", plot_},
         2048,
         "brelvik-trainer: writing " + plot_ + " failed: File too large"},
        {"no room for the network",
         {"--save", network_},
         2048,
         "brelvik-trainer: writing " + network_ + " failed: File too large"},
        {"folder missing",
         {"--save", folder_ + "/missing/network.txt"},
         RLIM_INFINITY,
         "brelvik-trainer: cannot write " + folder_ + "/missing/network.txt: No such file or directory"},
        {"a folder for the network",
         {"--save", folder_},
         RLIM_INFINITY,
         "brelvik-trainer: cannot write " + folder_ + ": Is a directory"},
    };
    for (const auto& failure : cases) {
        SCOPED_TRACE(failure.name);
        SetUp();
        // The standard output is a device, which no file size limit stops.
        const int out = open("/dev/null", O_WRONLY);
        // Launch is filled in order: arguments, the output descriptor, the error path, SIGPIPE
        // left at its default, and this case's file size limit.
        const pid_t pid = Start({Arguments({"--steps", "1500", "--every", "1000"}, failure.arguments), out, errPath_,
                                 false, failure.fileSizeLimit});
        close(out);
        const int status = Wait(pid, 120);
        // A failed write ends the run with status 1, not with a signal.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
        // Standard error holds exactly the one message and its newline.
        EXPECT_EQ(failure.message + "\n", ReadFile(errPath_));
        ExpectOldFiles();
        // A failure must also remove its temporary file.
        EXPECT_EQ(std::set<std::string>{}, Others());
    }
}

// --save through a symbolic link writes the file the link leads to, also one
// not made yet; a link into a missing folder is an error that leaves the link.
TEST_F(TrainerFiles, SaveThroughALinkWritesItsTarget)
{
    const struct {
        const char* name;
        std::string linkText;
        int status;
        std::string message;
    } cases[] = {
        {"target not made yet", "made.txt", 0, ""},
        {"target in a missing folder", "missing/made.txt", 1,
         "brelvik-trainer: cannot write " + folder_ + "/link.txt: No such file or directory\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // The link text is relative, so it resolves inside the folder: folder_/made.txt, or
        // folder_/missing/made.txt.
        std::filesystem::create_symlink(c.linkText, folder_ + "/link.txt");
        const int out = open("/dev/null", O_WRONLY);
        const pid_t pid =
            Start({{"--steps", "1000", "--every", "1000", "--save", folder_ + "/link.txt"}, out, errPath_});
        close(out);
        const int status = Wait(pid, 60);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == c.status) << status;
        EXPECT_EQ(c.message, ReadFile(errPath_));
        // After the run the name is still a link, not a regular file in its place.
        EXPECT_TRUE(std::filesystem::is_symlink(folder_ + "/link.txt"));
        if (c.status == 0) {
            std::ifstream saved(folder_ + "/made.txt");
            EXPECT_EQ(0.2, brelvik::LoadNetwork<long double>(saved).LearningRate());
            // The target was created; nothing else appeared besides the link.
            EXPECT_EQ((std::set<std::string>{"link.txt", "made.txt"}), Others());
        } else {
            EXPECT_EQ(std::set<std::string>{"link.txt"}, Others());
        }
        // Neither old file was named, so both must be untouched.
        ExpectOldFiles();
    }
}

// A closed standard descriptor would be taken by the first file the trainer
// opens, and its reports would go into the saved network.
TEST_F(TrainerFiles, ClosedStandardDescriptorsNeitherReachTheFilesNorPassForSuccess)
{
    // Each standard descriptor in turn; Start closes it after dup2, so a closed standard output
    // stays closed in the child.
    for (const int closed : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        SCOPED_TRACE(closed);
        SetUp();
        const int out = open("/dev/null", O_WRONLY);
        // --every 1 gives a report at every one of 2000 steps. If standard output were the saved
        // file, those reports would end up in it.
        const pid_t pid = Start({{"--steps", "2000", "--every", "1", "--save", network_}, out, errPath_}, {closed});
        close(out);
        const int status = Wait(pid, 60);
        if (closed == STDOUT_FILENO) {
            // A closed standard output must fail with status 1 and leave the old network in place.
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
            EXPECT_EQ("brelvik-trainer: the standard output is closed\n", ReadFile(errPath_));
            ExpectOldFiles();
        } else {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
            std::ifstream saved(network_);
            // With standard input or standard error closed the run succeeds, and the saved file
            // must load as a network.
            EXPECT_NO_THROW(brelvik::LoadNetwork<long double>(saved));
        }
        EXPECT_EQ(std::set<std::string>{}, Others());
    }
}

TEST_F(TrainerFiles, FailingStandardOutputEndsTheRunAtOnce)
{
    // Hours of training unless the first report ends it.
    const std::vector<std::string> run = Arguments(kEndless, {"--save", network_, "--svg", plot_});
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        bool fullDisk;  // else a pipe whose reader has gone
        bool ignoreSigpipe;
        std::string message;  // empty: ended by SIGPIPE
    } cases[] = {
        {"full disk", run, true, false, "brelvik-trainer: cannot write the standard output: No space left on device\n"},
        {"closed pipe, SIGPIPE ignored", run, false, true,
         "brelvik-trainer: cannot write the standard output: Broken pipe\n"},
        {"closed pipe", run, false, false, ""},
        {"help to a full disk",
         {"--help"},
         true,
         false,
         "brelvik-trainer: cannot write the standard output: No space left on device\n"},
    };
    for (const auto& failure : cases) {
        SCOPED_TRACE(failure.name);
        SetUp();
        int out = -1;
        if (failure.fullDisk) {
            out = open("/dev/full", O_WRONLY);
        } else {
            // A pipe whose read end is closed at once, so the child's first write to it fails with
            // a broken pipe.
            int ends[2];
            ASSERT_EQ(0, pipe(ends));
            close(ends[0]);
            out = ends[1];
        }
        // The fourth Launch field decides whether SIGPIPE is ignored; the file size limit stays
        // unlimited.
        const pid_t pid = Start({failure.arguments, out, errPath_, failure.ignoreSigpipe});
        close(out);
        const int status = Wait(pid, 60);
        // An empty message means the default action of SIGPIPE must end the child.
        if (failure.message.empty()) {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE) << status;
        } else {
            // Otherwise the trainer reports the write error and exits with status 1. This holds
            // for --help too.
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
        }
        EXPECT_EQ(failure.message, ReadFile(errPath_));
        // However standard output fails, the old files and the folder's contents stay as they
        // were.
        ExpectOldFiles();
        EXPECT_EQ(std::set<std::string>{}, Others());
    }
}

}  // namespace
