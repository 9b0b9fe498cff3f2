// What brelvik.h promises about threads, run under ThreadSanitizer. Each
// case is one run of this program (its name the only argument), so that
// ThreadSanitizer's report belongs to one case:
//   distinct  networks in distinct threads, each with a source of its own,
//             are independent: no race, and each ends with the bits it has
//             when trained alone;
//   locked    one network shared by threads that hold a lock around each
//             step: no race, and the bits of the same steps taken in one
//             thread in the order the lock gave them;
//   readers   one network read by several threads at once (const calls
//             only: outputs, fingerprint, saving): no race, and every
//             thread reads the same;
//   saving    threads saving networks to files of their own at once, in a
//             program that asked for its temporary files to be removed on
//             signals: no race, every file whole with mode 0666 less the
//             umask, and the umask as it was;
//   unlocked  one network trained by two threads with no lock: a data race,
//             which ThreadSanitizer must report (ctest expects the report).
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "brelvik/atomic_file.h"
#include "brelvik/brelvik.h"
#include "brelvik/fingerprint.h"
#include "brelvik/storage.h"

namespace {

using brelvik::RandomSource;
using brelvik::TBrelvikDouble;

constexpr int kThreads = 3;
constexpr int kSteps = 300;

// One training step on a pattern drawn from `source`: real-valued inputs
// and a one-hot target.
template <typename Net>
void Step(Net& net, RandomSource& source)
{
    for (std::int16_t i = 0; i < net.NumInputs(); ++i) {
        net.SetInput(i, source.Next() * 2.0 - 1.0);
    }
    net.Propagate();
    const auto hot = std::int16_t(source.Next() * net.NumOutputs());
    for (std::int16_t k = 0; k < net.NumOutputs(); ++k) {
        net.SetTarget(k, k == hot ? 1.0 : 0.0);
    }
    net.BackPropagate();
}

// A network made and trained by the calling thread from a source of its own
// starting at `seed`, saved and loaded back half-way: the fingerprint of
// both variants' networks combined.
std::uint64_t TrainAlone(std::uint32_t seed)
{
    RandomSource source(seed);
    TBrelvikDouble fast(7, 5, 3, 0.3, source);
    brelvik::TBrelvik extended(7, 5, 3, 0.3, source);
    for (int step = 0; step < kSteps / 2; ++step) {
        Step(fast, source);
        Step(extended, source);
    }
    std::stringstream saved;
    brelvik::SaveNetwork(saved, fast);
    fast = brelvik::LoadNetwork<double>(saved);
    for (int step = 0; step < kSteps / 2; ++step) {
        Step(fast, source);
        Step(extended, source);
    }
    return brelvik::Fingerprint(fast) ^ brelvik::Fingerprint(extended);
}

bool Distinct()
{
    std::vector<std::uint64_t> alone(kThreads);
    for (int t = 0; t < kThreads; ++t) {
        alone[t] = TrainAlone(std::uint32_t(t));
    }
    std::vector<std::uint64_t> together(kThreads);
    {
        std::vector<std::jthread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([t, &together] { together[t] = TrainAlone(std::uint32_t(t)); });
        }
    }
    bool same = true;
    for (int t = 0; t < kThreads; ++t) {
        std::printf("thread %d: %016llx alone, %016llx beside the others\n", t,
                    static_cast<unsigned long long>(alone[t]), static_cast<unsigned long long>(together[t]));
        same = same && alone[t] == together[t];
    }
    return same;
}

bool Locked()
{
    RandomSource start;
    TBrelvikDouble shared(7, 5, 3, 0.3, start);
    const TBrelvikDouble initial = shared;
    std::mutex lock;
    std::vector<int> order;  // the thread of each step, in the order taken
    {
        std::vector<std::jthread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([t, &shared, &lock, &order] {
                RandomSource patterns{std::uint32_t(t + 1)};
                for (int step = 0; step < kSteps; ++step) {
                    const std::scoped_lock held(lock);
                    Step(shared, patterns);
                    order.push_back(t);
                }
            });
        }
    }
    // The same steps in one thread, in the order the lock gave them.
    TBrelvikDouble replayed = initial;
    std::vector<RandomSource> patterns;
    for (int t = 0; t < kThreads; ++t) {
        patterns.emplace_back(std::uint32_t(t + 1));
    }
    for (const int t : order) {
        Step(replayed, patterns[std::size_t(t)]);
    }
    const std::uint64_t sharedPrint = brelvik::Fingerprint(shared);
    const std::uint64_t replayedPrint = brelvik::Fingerprint(replayed);
    std::printf("%zu steps: %016llx shared, %016llx replayed in one thread\n", order.size(),
                static_cast<unsigned long long>(sharedPrint), static_cast<unsigned long long>(replayedPrint));
    return order.size() == std::size_t(kThreads * kSteps) && sharedPrint == replayedPrint;
}

bool Readers()
{
    RandomSource source;
    TBrelvikDouble net(7, 5, 3, 0.3, source);
    for (int step = 0; step < kSteps; ++step) {
        Step(net, source);
    }
    const TBrelvikDouble& shared = net;
    const std::vector<double> expected(shared.Outputs().begin(), shared.Outputs().end());
    const std::uint64_t print = brelvik::Fingerprint(shared);
    std::ostringstream saved;
    brelvik::SaveNetwork(saved, shared);
    std::vector<int> agreeing(kThreads);
    {
        std::vector<std::jthread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([t, &shared, &expected, print, text = saved.str(), &agreeing] {
                for (int read = 0; read < kSteps; ++read) {
                    std::ostringstream again;
                    brelvik::SaveNetwork(again, shared);
                    bool same = brelvik::Fingerprint(shared) == print && again.str() == text;
                    for (std::int16_t k = 0; k < shared.NumOutputs(); ++k) {
                        same = same && shared.GetOutput(k) == expected[std::size_t(k)];
                    }
                    agreeing[t] += same ? 1 : 0;
                }
            });
        }
    }
    bool same = true;
    for (int t = 0; t < kThreads; ++t) {
        std::printf("thread %d: %d of %d reads as expected\n", t, agreeing[t], kSteps);
        same = same && agreeing[t] == kSteps;
    }
    return same;
}

bool Saving()
{
    namespace fs = std::filesystem;
    brelvik::RemoveTemporaryFilesOnSignals();
    const fs::path folder = fs::temp_directory_path() / ("brelvik-thread-saving-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    const mode_t before = umask(027);
    {
        std::vector<std::jthread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([t, &folder] {
                RandomSource source{std::uint32_t(t)};
                const TBrelvikDouble net(7, 5, 3, 0.3, source);
                for (int n = 0; n < kSteps / 10; ++n) {
                    brelvik::SaveNetworkFile((folder / (std::to_string(t) + "-" + std::to_string(n))).string(), net);
                }
            });
        }
    }
    const mode_t after = umask(before);
    int files = 0;
    int right = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        ++files;
        const bool whole = brelvik::LoadNetworkFile<double>(entry.path().string()).NumHidden() == 5;
        right += whole && (entry.status().permissions() & fs::perms::all) == fs::perms(0640) ? 1 : 0;
    }
    fs::remove_all(folder);
    std::printf("%d files, %d whole with mode 0640; umask %03o after, 027 set\n", files, right, unsigned(after));
    return files == kThreads * (kSteps / 10) && right == files && after == 027;
}

// Returns normally only if ThreadSanitizer missed the race.
void Unlocked()
{
    RandomSource start;
    TBrelvikDouble shared(7, 5, 3, 0.3, start);
    std::vector<std::jthread> threads;
    for (int t = 0; t < 2; ++t) {
        threads.emplace_back([t, &shared] {
            RandomSource patterns{std::uint32_t(t + 1)};
            for (int step = 0; step < kSteps; ++step) {
                Step(shared, patterns);
            }
        });
    }
}

}  // namespace

int main(int argc, char** argv)
{
    const char* which = argc == 2 ? argv[1] : "";
    bool passed = false;
    if (std::strcmp(which, "distinct") == 0) {
        passed = Distinct();
    } else if (std::strcmp(which, "locked") == 0) {
        passed = Locked();
    } else if (std::strcmp(which, "readers") == 0) {
        passed = Readers();
    } else if (std::strcmp(which, "saving") == 0) {
        passed = Saving();
    } else if (std::strcmp(which, "unlocked") == 0) {
        Unlocked();
        std::printf("no data race reported\n");
    } else {
        std::fprintf(stderr, "usage: thread_contract distinct|locked|readers|saving|unlocked\n");
        return 2;
    }
    return passed ? 0 : 1;
}
