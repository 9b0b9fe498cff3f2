// The real window under a long training run with random user events at its
// message passes, and the program's end when the window is closed at a random
// point of a run. BRELVIK_SOAK_STEPS sets the length of the soak (e.g.
// 1000000 by hand; the suite keeps it shorter).
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "window_fixture.h"

extern char** environ;

namespace {

using window_test::Click;
using window_test::kCreationDraws;
using window_test::LongDouble;

// The exit status of a close trial that ran to its end without a failure.
constexpr int kTrialEnded = 37;

std::int64_t StepsFromEnvironment(const char* name, std::int64_t otherwise)
{
    const char* value = std::getenv(name);
    return value != nullptr ? std::stoll(value) : otherwise;
}

// This process's resident set size in kilobytes (VmRSS).
std::int64_t ResidentKilobytes()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::stoll(line.substr(6));
        }
    }
    return -1;
}

// Drives windows through training runs, and at every message pass of a run
// checks the window against a model of its state machine, then injects
// random user events: input box clicks, one or two clicks on the training
// button, and close requests. A closed window is destroyed and a new one made
// from the same source, as a new start of the program would.
class WindowSoak {
public:
    explicit WindowSoak(std::int64_t steps) : target_(steps) {}

    void Run()
    {
        while (steps_ < target_ && !testing::Test::HasFailure()) {
            OpenWindow();
            while (!closed_ && steps_ < target_ && !testing::Test::HasFailure()) {
                ArmPass();
                running_ = true;
                ++cursorDepth_;
                Click(TrainingButton());
                Advance();
                CheckMachine();
                if (!closed_ && !testing::Test::HasFailure()) {
                    ClickInputBox();
                }
            }
            CloseWindow();
        }
    }

    std::int64_t Steps() const { return steps_; }
    std::int64_t Passes() const { return passes_; }
    std::int64_t Events() const { return events_; }
    std::int64_t Windows() const { return windows_; }
    std::int64_t MaxNesting() const { return maxNesting_; }
    // VmRSS growth from the end of the first tenth of the steps to the end.
    std::int64_t GrowthKilobytes() const { return rssEnd_ - rssAfterWarmUp_; }

private:
    void OpenWindow()
    {
        form_ = std::make_unique<TForm1>(source_);
        ++windows_;
        closed_ = false;
        running_ = false;
        form_->show();
        Advance();
    }

    void CloseWindow()
    {
        // Stopped by a close request, a run leaves its busy cursor behind; the
        // program would end there. Exactly the modelled depth must be left.
        int depth = 0;
        while (QApplication::overrideCursor() != nullptr && depth <= cursorDepth_) {
            QApplication::restoreOverrideCursor();
            ++depth;
        }
        EXPECT_EQ(cursorDepth_, depth);
        cursorDepth_ = 0;
        if (closed_) {
            EXPECT_FALSE(form_->isVisible());
        }
        form_.reset();
        rssEnd_ = ResidentKilobytes();
    }

    QPushButton& TrainingButton() { return *form_->findChild<QPushButton*>("ButtonTraining"); }

    // Counts the values drawn since the last call; each window's creation
    // draws 231, each step 10.
    void Advance()
    {
        while (shadow_.State() != source_.State()) {
            shadow_.Next();
            ++draws_;
        }
        const std::int64_t stepDraws = draws_ - kCreationDraws * windows_;
        ASSERT_EQ(0, stepDraws % 10) << "a message pass came in the middle of a step";
        steps_ = stepDraws / 10;
    }

    void ArmPass()
    {
        if (!armed_) {
            armed_ = true;
            window_test::AtNextMessagePass([this] { OnPass(); });
        }
    }

    void CheckMachine()
    {
        EXPECT_EQ(!running_, form_->stopped()) << "step " << steps_;
        if (!closed_) {
            EXPECT_EQ(running_ ? "Stop training" : "Start training", TrainingButton().text()) << "step " << steps_;
        }
        const QCursor* cursor = QApplication::overrideCursor();
        EXPECT_EQ(cursorDepth_ > 0, cursor != nullptr) << "step " << steps_;
        if (cursor != nullptr) {
            EXPECT_EQ(Qt::WaitCursor, cursor->shape());
        }
    }

    // After a step the output boxes show its target: exactly the box of the
    // count of ticked inputs is ticked, and none is grey.
    void CheckTarget()
    {
        int count = 0;
        for (int n = 1; n <= 10; ++n) {
            count += brelvik::app::FindBox(form_->components(), n).checkState() == Qt::Checked ? 1 : 0;
        }
        for (int k = 0; k <= 10; ++k) {
            EXPECT_EQ(k == count ? Qt::Checked : Qt::Unchecked,
                      brelvik::app::FindBox(form_->components(), k + 11).checkState())
                << "step " << steps_ << ", output " << k;
        }
    }

    // A click on a random input box shows the network's answer.
    void ClickInputBox()
    {
        Click(brelvik::app::FindBox(form_->components(), std::uniform_int_distribution(1, 10)(random_)));
        ++events_;
        const auto& net = LongDouble(form_->network());
        for (std::int16_t k = 0; k <= 10; ++k) {
            EXPECT_EQ(TForm1::RecallState(net.GetOutput(k)),
                      brelvik::app::FindBox(form_->components(), k + 11).checkState())
                << "step " << steps_ << ", output " << k;
        }
    }

    // Stops the innermost run (or, when none is active, starts one, which
    // returns only when that run has ended).
    void ClickTraining()
    {
        ++events_;
        if (running_) {
            running_ = false;
            --cursorDepth_;
            Click(TrainingButton());
        } else {
            running_ = true;
            ++cursorDepth_;
            ArmPass();
            Click(TrainingButton());
        }
    }

    void RequestClose()
    {
        ++events_;
        closed_ = true;
        running_ = false;
        if (std::bernoulli_distribution(0.5)(random_)) {
            Click(*form_->findChild<QPushButton*>("ButtonClose"));
        } else {
            form_->close();
        }
    }

    void OnPass()
    {
        armed_ = false;
        if (closed_ || testing::Test::HasFailure()) {
            return;
        }
        ++passes_;
        const std::int64_t before = steps_;
        Advance();
        CheckMachine();
        if (running_ && steps_ > before) {
            CheckTarget();
        }
        if (rssAfterWarmUp_ < 0 && steps_ >= target_ / 10) {
            rssAfterWarmUp_ = ResidentKilobytes();
        }
        if (steps_ >= target_) {
            if (running_) {
                ClickTraining();
            }
            return;
        }
        ArmPass();
        ++nesting_;
        maxNesting_ = std::max(maxNesting_, nesting_);
        const int event = std::uniform_int_distribution(0, 99)(random_);
        if (event < 10) {
            ClickInputBox();
        } else if (event < 14) {
            ClickTraining();
        } else if (event < 17 && nesting_ < 20) {
            // Two clicks in one pass: a stop, then a new run nested in this pass.
            ClickTraining();
            ClickTraining();
        } else if (event < 18) {
            RequestClose();
        }
        --nesting_;
    }

    const std::int64_t target_;
    std::mt19937 random_{20261215};
    brelvik::RandomSource source_;
    brelvik::RandomSource shadow_;
    std::int64_t draws_ = 0;
    std::unique_ptr<TForm1> form_;

    // The model of the window's state machine.
    bool running_ = false;
    bool closed_ = false;
    int cursorDepth_ = 0;

    bool armed_ = false;
    int nesting_ = 0;
    int maxNesting_ = 0;
    std::int64_t steps_ = 0;
    std::int64_t passes_ = 0;
    std::int64_t events_ = 0;
    std::int64_t windows_ = 0;
    std::int64_t rssAfterWarmUp_ = -1;
    std::int64_t rssEnd_ = -1;
};

TEST(WindowSoak, RandomEventsAtEveryMessagePassKeepTheStateMachineAndMemorySteady)
{
    const std::int64_t steps = StepsFromEnvironment("BRELVIK_SOAK_STEPS", 200'000);
    WindowSoak soak(steps);
    soak.Run();
    EXPECT_GE(soak.Steps(), steps);
    std::printf(
        "steps %lld, message passes %lld, injected events %lld, windows %lld, deepest nesting %lld, "
        "VmRSS growth %lld kB\n",
        static_cast<long long>(soak.Steps()), static_cast<long long>(soak.Passes()),
        static_cast<long long>(soak.Events()), static_cast<long long>(soak.Windows()),
        static_cast<long long>(soak.MaxNesting()), static_cast<long long>(soak.GrowthKilobytes()));
#if !defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer holds freed blocks back, so its builds cannot show this.
    EXPECT_LT(soak.GrowthKilobytes(), 2048);
#endif
}

// The program's shape: the window on the process-wide source, the message
// loop until the window closes, then the window's destruction. A run is
// started at the first pass of the loop and the window closed at the pass
// given by BRELVIK_CLOSE_AT_PASS, by the Close button or by a close request.
// Run in a process of its own by the test below; ends the process.
TEST(WindowCloseTrial, DISABLED_ProgramClosedDuringARun)
{
    const std::int64_t closeAtPass = StepsFromEnvironment("BRELVIK_CLOSE_AT_PASS", 1);
    QApplication::setQuitOnLastWindowClosed(true);
    auto form = std::make_unique<TForm1>();
    form->show();
    std::int64_t passes = 0;
    std::function<void()> pass = [&] {
        if (++passes == closeAtPass) {
            EXPECT_FALSE(form->stopped());
            if (closeAtPass % 2 == 0) {
                Click(*form->findChild<QPushButton*>("ButtonClose"));
            } else {
                form->close();
            }
        } else {
            window_test::AtNextMessagePass(pass);
        }
    };
    window_test::AtNextMessagePass([&] {
        window_test::AtNextMessagePass(pass);
        Click(*form->findChild<QPushButton*>("ButtonTraining"));
    });
    EXPECT_EQ(0, QApplication::exec());
    EXPECT_EQ(closeAtPass, passes);
    EXPECT_TRUE(form->stopped());
    form.reset();
    // A status of its own, so that the caller knows the trial ran to its end.
    std::exit(testing::Test::HasFailure() ? EXIT_FAILURE : kTrialEnded);
}

// Runs the trial above in a process of its own and returns its exit status,
// or -1 when it does not end within a minute.
int RunTrial(std::int64_t closeAtPass)
{
    std::vector<std::string> environment;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        environment.emplace_back(*variable);
    }
    environment.push_back("BRELVIK_CLOSE_AT_PASS=" + std::to_string(closeAtPass));
    std::vector<char*> envp;
    for (auto& variable : environment) {
        envp.push_back(variable.data());
    }
    envp.push_back(nullptr);
    std::string program = "/proc/self/exe";
    std::string filter = "--gtest_filter=WindowCloseTrial.DISABLED_ProgramClosedDuringARun";
    std::string disabled = "--gtest_also_run_disabled_tests";
    std::string brief = "--gtest_brief=1";
    char* argv[] = {program.data(), filter.data(), disabled.data(), brief.data(), nullptr};
    pid_t child = 0;
    if (posix_spawn(&child, program.c_str(), nullptr, nullptr, argv, envp.data()) != 0) {
        return -2;
    }
    int status = 0;
    for (int waited = 0; waited < 600; ++waited) {
        if (waitpid(child, &status, WNOHANG) == child) {
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    return -1;
}

TEST(WindowClose, ProgramEndsCleanlyWhenClosedAtARandomPointOfARun)
{
    std::mt19937 random(20261215);
    for (int trial = 0; trial < 12; ++trial) {
        const std::int64_t closeAtPass = std::uniform_int_distribution<std::int64_t>(1, 60)(random);
        EXPECT_EQ(kTrialEnded, RunTrial(closeAtPass)) << "closed at message pass " << closeAtPass;
    }
}

}  // namespace
