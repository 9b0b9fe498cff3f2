// Saving a network to a file and reading it back by path: the file is
// replaced whole or not at all, and a file that cannot be read says why.
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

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

}  // namespace
