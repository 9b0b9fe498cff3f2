// Saving a network to a file and reading it back by path: the file is
// replaced whole or not at all, and a file that cannot be read says why.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "brelvik/atomic_file.h"
#include "brelvik/storage.h"
#include "expect_error.h"
#include "network_state.h"

namespace {

namespace fs = std::filesystem;
using brelvik::RandomSource;
using brelvik::TBrelvikDouble;

class NetworkFile : public testing::Test {
protected:
    void SetUp() override
    {
        const auto* test = testing::UnitTest::GetInstance()->current_test_info();
        folder_ = fs::temp_directory_path() / ("brelvik-network-file-" + std::to_string(getpid()) + "-" + test->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::permissions(folder_, fs::perms::owner_all, ignored);
        fs::remove_all(folder_, ignored);
    }

    static std::string Contents(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    static std::string Saved(const TBrelvikDouble& net)
    {
        std::ostringstream out;
        brelvik::SaveNetwork(out, net);
        return out.str();
    }

    // The files in the folder, by name.
    std::size_t Files() const
    {
        return std::size_t(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()));
    }

    fs::path folder_;
    RandomSource source_;
    TBrelvikDouble net_{3, 2, 1, 0.25, source_};
};

TEST_F(NetworkFile, RoundTripIsBitIdenticalAndLeavesOneFile)
{
    const std::string path = (folder_ / "net.txt").string();
    brelvik::SaveNetworkFile(path, net_);
    EXPECT_EQ(Saved(net_), Contents(path));
    brelvik::test::ExpectSameNetwork(net_, brelvik::LoadNetworkFile<double>(path));
    EXPECT_EQ(1u, Files());
}

TEST_F(NetworkFile, AFileThatCannotBeReadIsALoadErrorSayingWhy)
{
    const std::string missing = (folder_ / "missing.txt").string();
    std::ofstream(folder_ / "short.txt") << "brelvik-network 1\n";
    const std::string shortFile = (folder_ / "short.txt").string();
    const brelvik::test::ErrorCase cases[] = {
        {"missing file", [&] { brelvik::LoadNetworkFile<double>(missing); }, typeid(brelvik::LoadError),
         "cannot open " + missing + ": No such file or directory"},
        {"folder", [&] { brelvik::LoadNetworkFile<long double>(folder_.string()); }, typeid(brelvik::LoadError),
         "cannot open " + folder_.string() + ": Is a directory"},
        {"bad text", [&] { brelvik::LoadNetworkFile<double>(shortFile); }, typeid(brelvik::LoadError),
         shortFile + ": line 2: input ends before the sizes"},
    };
    for (const auto& error : cases) {
        brelvik::test::ExpectError(error);
    }
}

TEST_F(NetworkFile, AFileThatCannotBeWrittenKeepsTheOldOne)
{
    std::ofstream(folder_ / "file") << "not a folder\n";
    const std::string cases[] = {
        (folder_ / "no-such-folder" / "net.txt").string(),
        (folder_ / "file" / "net.txt").string(),
        folder_.string(),
    };
    for (const auto& path : cases) {
        SCOPED_TRACE(path);
        EXPECT_THROW(brelvik::SaveNetworkFile(path, net_), std::system_error);
    }
    // A folder this user may not write (root may write any).
    if (geteuid() != 0) {
        const std::string old = Saved(TBrelvikDouble(1, 1, 1, 0.5, source_));
        std::ofstream(folder_ / "net.txt") << old;
        fs::permissions(folder_, fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_THROW(brelvik::SaveNetworkFile((folder_ / "net.txt").string(), net_), std::system_error);
        fs::permissions(folder_, fs::perms::owner_all);
        EXPECT_EQ(old, Contents(folder_ / "net.txt"));
    }
}

TEST_F(NetworkFile, ASymbolicLinkIsFollowed)
{
    fs::create_directories(folder_ / "real");
    std::ofstream(folder_ / "real" / "net.txt") << "old\n";
    fs::create_symlink(fs::path("real") / "net.txt", folder_ / "link.txt");
    brelvik::SaveNetworkFile((folder_ / "link.txt").string(), net_);
    EXPECT_TRUE(fs::is_symlink(folder_ / "link.txt"));
    EXPECT_EQ(Saved(net_), Contents(folder_ / "real" / "net.txt"));
    brelvik::test::ExpectSameNetwork(net_, brelvik::LoadNetworkFile<double>((folder_ / "link.txt").string()));
}

// A write killed before it is finished leaves the old file as it was (and
// only the temporary file beside it, which SIGKILL gives no chance to remove).
TEST_F(NetworkFile, AKilledWriteKeepsTheOldFile)
{
    const fs::path path = folder_ / "net.txt";
    brelvik::SaveNetworkFile(path.string(), net_);
    const std::string old = Contents(path);
    const pid_t pid = fork();
    ASSERT_NE(-1, pid);
    if (pid == 0) {
        brelvik::AtomicFile file(path.string());
        file.Stream() << "brelvik-network 1\nsizes 1 1 1\n" << std::flush;
        raise(SIGKILL);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(pid, waitpid(pid, &status, 0));
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(SIGKILL, WTERMSIG(status));
    EXPECT_EQ(old, Contents(path));
    brelvik::test::ExpectSameNetwork(net_, brelvik::LoadNetworkFile<double>(path.string()));
}

// Where a save through a name lands, and what it leaves: links followed to
// their end, also to a target that does not exist yet; names up to the
// file system's limit.
TEST_F(NetworkFile, SavesLandOnTheFileTheNameLeadsTo)
{
    const std::string longName(255, 'n');
    // 127 two-byte letters and one more byte: a cut inside a letter would be invalid text.
    std::string longLetters;
    for (int n = 0; n < 127; ++n) {
        longLetters += "\xc3\xa4";
    }
    longLetters += "x";
    const struct {
        const char* name;
        std::vector<std::pair<std::string, std::string>> links;  // link, its text
        std::string saveAs;
        std::string landsIn;  // empty: the save fails
        std::string message;
    } cases[] = {
        {"plain name", {}, "net.txt", "net.txt", ""},
        {"255-byte name", {}, longName, longName, ""},
        {"255 bytes of two-byte letters", {}, longLetters, longLetters, ""},
        {"link to a file not made yet", {{"link", "new.txt"}}, "link", "new.txt", ""},
        {"link to a link to a file not made yet",
         {{"first", "second"}, {"second", "sub/new.txt"}},
         "first",
         "sub/new.txt",
         ""},
        {"link with .. through a linked folder",
         {{"in", "sub/deep"}, {"sub/deep/link", "../up.txt"}},
         "in/link",
         "sub/up.txt",
         ""},
        {"link to a 255-byte name not made yet", {{"link", longName}}, "link", longName, ""},
        {"link into a missing folder",
         {{"link", "missing/net.txt"}},
         "link",
         "",
         "cannot write FOLDER/link: No such file or directory"},
        {"missing folder", {}, "missing/net.txt", "", "cannot write FOLDER/missing/net.txt: No such file or directory"},
        {"name too long", {}, longName + "n", "", "cannot write FOLDER/" + longName + "n: File name too long"},
        {"links in a loop",
         {{"a", "b"}, {"b", "a"}},
         "a",
         "",
         "cannot write FOLDER/a: Too many levels of symbolic links"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        fs::create_directories(folder_ / "sub" / "deep");
        for (const auto& [link, text] : c.links) {
            fs::create_symlink(text, folder_ / link);
        }
        const std::string path = (folder_ / c.saveAs).string();
        if (c.landsIn.empty()) {
            std::string message = c.message;
            message.replace(message.find("FOLDER"), 6, folder_.string());
            brelvik::test::ExpectError(
                {c.name, [&] { brelvik::SaveNetworkFile(path, net_); }, typeid(std::system_error), message});
        } else {
            brelvik::SaveNetworkFile(path, net_);
            EXPECT_EQ(Saved(net_), Contents(folder_ / c.landsIn));
        }
        // The links are kept as links, and nothing else is left.
        std::size_t files = 0;
        for (const auto& entry : fs::recursive_directory_iterator(folder_)) {
            files += entry.is_symlink() || !entry.is_directory() ? 1 : 0;
        }
        EXPECT_EQ(c.links.size() + (c.landsIn.empty() ? 0 : 1), files);
        for (const auto& link : c.links) {
            EXPECT_TRUE(fs::is_symlink(folder_ / link.first)) << link.first;
        }
    }
}

// The signal actions of the process, every signal that has one.
std::vector<std::pair<std::uintptr_t, int>> SignalActions()
{
    std::vector<std::pair<std::uintptr_t, int>> actions;
    for (int signal = 1; signal <= SIGRTMAX; ++signal) {
        struct sigaction action {};
        if (sigaction(signal, nullptr, &action) == 0) {
            actions.emplace_back(reinterpret_cast<std::uintptr_t>(action.sa_handler), action.sa_flags);
        }
    }
    return actions;
}

// Threads saving at once, as the thread contract allows: every new file gets
// 0666 less the umask, a replaced one keeps its mode, and the process's umask
// and signal actions are as they were.
TEST_F(NetworkFile, ThreadsSavingAtOnceChangeNothingProcessWide)
{
    constexpr int kThreads = 6;
    constexpr int kSaves = 40;
    const auto actions = SignalActions();
    const mode_t before = umask(027);
    for (int t = 0; t < kThreads; ++t) {
        std::ofstream(folder_ / ("kept-" + std::to_string(t))) << "old\n";
        fs::permissions(folder_ / ("kept-" + std::to_string(t)), fs::perms(0604));
    }
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            RandomSource source{std::uint32_t(t)};
            const TBrelvikDouble net(4, 3, 2, 0.5, source);
            ++ready;
            while (ready < kThreads) {
            }
            for (int n = 0; n < kSaves; ++n) {
                brelvik::SaveNetworkFile((folder_ / ("new-" + std::to_string(t) + "-" + std::to_string(n))).string(),
                                         net);
                brelvik::SaveNetworkFile((folder_ / ("kept-" + std::to_string(t))).string(), net);
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(mode_t(027), umask(before));
    EXPECT_EQ(actions, SignalActions());
    std::size_t files = 0;
    for (const auto& entry : fs::directory_iterator(folder_)) {
        ++files;
        const bool kept = entry.path().filename().string().starts_with("kept-");
        EXPECT_EQ(kept ? fs::perms(0604) : fs::perms(0640), entry.status().permissions() & fs::perms::all)
            << entry.path();
    }
    EXPECT_EQ(std::size_t(kThreads * (kSaves + 1)), files);
}

// In a child process: asks for the temporary files to be removed on signals,
// opens `count` unfinished files (one thread each, all at once), then raises
// `signal`. Returns the child's wait status.
int SignalledWithOpenFiles(const fs::path& folder, int signal, int count)
{
    const pid_t pid = fork();
    if (pid == 0) {
        brelvik::RemoveTemporaryFilesOnSignals();
        std::atomic<int> opened{0};
        std::vector<std::thread> threads;
        std::vector<std::unique_ptr<brelvik::AtomicFile>> files;
        files.resize(std::size_t(count));
        for (int n = 0; n < count; ++n) {
            threads.emplace_back([&, n] {
                files[std::size_t(n)] = std::make_unique<brelvik::AtomicFile>((folder / std::to_string(n)).string());
                files[std::size_t(n)]->Stream() << "unfinished\n" << std::flush;
                ++opened;
            });
        }
        for (auto& thread : threads) {
            thread.join();
        }
        raise(signal);
        _exit(opened == count ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

// A program that asked for it loses no temporary file to any signal whose
// default action ends it, and still ends by that signal.
TEST_F(NetworkFile, SignalsEndingTheProgramRemoveItsTemporaryFiles)
{
    const struct {
        const char* name;
        int signal;
    } cases[] = {
        {"SIGHUP", SIGHUP},     {"SIGINT", SIGINT},     {"SIGQUIT", SIGQUIT},     {"SIGTERM", SIGTERM},
        {"SIGPIPE", SIGPIPE},   {"SIGUSR1", SIGUSR1},   {"SIGUSR2", SIGUSR2},     {"SIGALRM", SIGALRM},
        {"SIGXFSZ", SIGXFSZ},   {"SIGXCPU", SIGXCPU},   {"SIGVTALRM", SIGVTALRM}, {"SIGPROF", SIGPROF},
        {"SIGABRT", SIGABRT},   {"SIGTRAP", SIGTRAP},   {"SIGSYS", SIGSYS},       {"SIGIO", SIGIO},
        {"SIGRTMIN", SIGRTMIN}, {"SIGRTMAX", SIGRTMAX},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        const int status = SignalledWithOpenFiles(folder_, c.signal, 3);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << status;
        EXPECT_EQ(0u, Files());
    }
}

// Many files open at once in many threads each get a slot of their own: a
// slot taken twice would leave one file behind.
TEST_F(NetworkFile, FilesOpenInManyThreadsAreAllRemovedOnASignal)
{
    const int status = SignalledWithOpenFiles(folder_, SIGTERM, 48);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_EQ(0u, Files());
}

}  // namespace
