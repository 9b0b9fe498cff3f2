// Saves networks from several threads at once through the installed library
// and checks that the process is left as it was: its umask and every signal
// action unchanged, every new file with mode 0666 less the umask. Prints
// "kept" and ends with status 0, or says what changed and ends with 1.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <brelvik/brelvik.h>
#include <brelvik/storage.h>

namespace {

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

}  // namespace

int main(int argc, char** argv)
{
    namespace fs = std::filesystem;
    if (argc != 2) {
        std::fprintf(stderr, "usage: keeps_to_itself FOLDER\n");
        return 2;
    }
    const fs::path folder = argv[1];
    fs::create_directories(folder);
    const auto actions = SignalActions();
    umask(027);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&folder, t] {
            brelvik::RandomSource source{std::uint32_t(t)};
            const brelvik::TBrelvikDouble net(3, 2, 1, 0.5, source);
            for (int n = 0; n < 100; ++n) {
                brelvik::SaveNetworkFile((folder / (std::to_string(t) + "-" + std::to_string(n))).string(), net);
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    int problems = 0;
    if (const mode_t mask = umask(027); mask != 027) {
        std::fprintf(stderr, "the umask changed to %03o\n", unsigned(mask));
        ++problems;
    }
    if (actions != SignalActions()) {
        std::fprintf(stderr, "a signal action changed\n");
        ++problems;
    }
    int files = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        ++files;
        if ((entry.status().permissions() & fs::perms::all) != fs::perms(0640)) {
            std::fprintf(stderr, "%s has mode %03o\n", entry.path().c_str(),
                         unsigned(entry.status().permissions() & fs::perms::all));
            ++problems;
        }
    }
    if (files != 800) {
        std::fprintf(stderr, "%d files, not 800\n", files);
        ++problems;
    }
    std::printf(problems == 0 ? "kept\n" : "changed\n");
    return problems == 0 ? 0 : 1;
}
