#pragma once

// Running brelvik-trainer as a separate program, as a user runs it.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace brelvik::test {

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// A file in the test's temporary folder, named after the running test.
inline std::string TempPath(const std::string& suffix)
{
    const auto* test = testing::UnitTest::GetInstance()->current_test_info();
    // The process id keeps two checkouts' suites, run at once, out of each other's files.
    std::string name =
        std::string(test->test_suite_name()) + "." + test->name() + "." + std::to_string(getpid()) + "." + suffix;
    for (char& c : name) {
        c = c == '/' ? '_' : c;
    }
    return testing::TempDir() + name;
}

// Runs the trainer with `arguments` (shell words), stdout and stderr captured.
inline Outcome RunTrainer(const std::string& arguments)
{
    const std::string out = TempPath("stdout");
    const std::string err = TempPath("stderr");
    const std::string command =
        std::string("'") + BRELVIK_TRAINER + "' " + arguments + " >'" + out + "' 2>'" + err + "'";
    const int raw = std::system(command.c_str());
    Outcome outcome{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadFile(out), ReadFile(err)};
    std::filesystem::remove(out);
    std::filesystem::remove(err);
    return outcome;
}

// How a trainer started by Start runs: its arguments, where its standard
// output goes, and what it inherits.
struct Launch {
    std::vector<std::string> arguments;
    int out = -1;  // descriptor that becomes the standard output
    std::string errPath;
    bool ignoreSigpipe = false;
    rlim_t fileSizeLimit = RLIM_INFINITY;  // in bytes; SIGXFSZ ignored when set
};

// Starts the trainer as a child process, with the signals it handles at
// their default actions unless the launch says otherwise, and with the
// standard descriptors `closed` closed.
inline pid_t Start(const Launch& launch, const std::vector<int>& closed = {})
{
    std::vector<char*> argv{const_cast<char*>(BRELVIK_TRAINER)};
    for (const std::string& argument : launch.arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const int err = open(launch.errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (err < 0 || dup2(launch.out, STDOUT_FILENO) < 0 || dup2(err, STDERR_FILENO) < 0) {
            _exit(126);
        }
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        for (const int signal : {SIGHUP, SIGINT, SIGTERM, SIGPIPE, SIGXFSZ}) {
            std::signal(signal, SIG_DFL);
        }
        if (launch.ignoreSigpipe) {
            std::signal(SIGPIPE, SIG_IGN);
        }
        if (launch.fileSizeLimit != RLIM_INFINITY) {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{launch.fileSizeLimit, launch.fileSizeLimit};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        for (const int descriptor : closed) {
            close(descriptor);
        }
        execv(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

// Waits for the child to end, at most `seconds`; then kills it and fails.
// Returns its wait status.
inline int Wait(pid_t pid, int seconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            ADD_FAILURE() << "the trainer still ran after " << seconds << " s";
            return status;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return status;
}

}  // namespace brelvik::test
