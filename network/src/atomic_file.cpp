#include "brelvik/atomic_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <vector>

namespace brelvik {
namespace {

namespace fs = std::filesystem;

// Names of the temporary files not yet renamed, for the signal handler of a
// program that asked for one. A thread claims a free slot by moving its state
// from kFree to kClaimed in one atomic step, writes the name and its process,
// and only then marks it kHeld; the handler reads kHeld slots only. The
// state is an int: a handler may only read lock-free atomics, and riscv64
// has no lock-free atomic bool (no byte-sized atomic instructions), while
// x86, aarch64, riscv64 and s390x all have a lock-free atomic int.
// (A slot freed and claimed again while the handler reads it may give the
// handler a mixed name; it then removes nothing, or a temporary file of this
// process that was about to be renamed.)
constexpr int kFree = 0;
constexpr int kClaimed = 1;
constexpr int kHeld = 2;
struct Slot {
    std::atomic<int> state{kFree};
    pid_t owner = 0;  // a child made by fork leaves its parent's files alone
    std::array<char, PATH_MAX> name{};
};
std::array<Slot, 64> slots;
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler reads the states");

// Every signal that can be caught and whose default action ends the process
// (signal(7)), the real-time signals added when the handlers are installed.
constexpr std::array kEndingSignals = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,  SIGUSR1, SIGSEGV,
    SIGUSR2,   SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS,  SIGIO,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
};

extern "C" void RemoveTemporariesAndEnd(int signal)
{
    const int saved = errno;
    const pid_t self = getpid();
    for (Slot& slot : slots) {
        if (slot.state.load(std::memory_order_acquire) == kHeld && slot.owner == self) {
            unlink(slot.name.data());
        }
    }
    // The default action back, and the signal again: it is blocked while the
    // handler runs and ends the program as soon as the handler returns.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr);
    raise(signal);
    errno = saved;
}

int Register(const std::string& name)
{
    if (name.size() >= slots.front().name.size()) {
        return -1;
    }
    for (std::size_t n = 0; n < slots.size(); ++n) {
        Slot& slot = slots[n];
        int expected = kFree;
        if (slot.state.compare_exchange_strong(expected, kClaimed, std::memory_order_acquire)) {
            std::memcpy(slot.name.data(), name.c_str(), name.size() + 1);
            slot.owner = getpid();
            slot.state.store(kHeld, std::memory_order_release);
            return int(n);
        }
    }
    return -1;
}

void Unregister(int slot)
{
    if (slot >= 0) {
        slots[std::size_t(slot)].state.store(kFree, std::memory_order_release);
    }
}

std::system_error Failure(const std::string& what, int error)
{
    return {error != 0 ? error : EIO, std::generic_category(), what};
}

// The file a write to `path` lands in: symbolic links followed, also a last
// one whose target does not exist yet, and the folder resolved to its
// absolute path without links, "." or "..". Empty after too many links
// (a loop).
fs::path Target(const std::string& path)
{
    std::error_code error;
    fs::path current = fs::absolute(path, error);
    if (error) {
        return path;
    }
    // Linux follows at most 40 links in one path.
    for (int hop = 0;; ++hop) {
        struct stat status {};
        if (lstat(current.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
            break;
        }
        const fs::path link = fs::read_symlink(current, error);
        if (error || hop == 40) {
            return {};
        }
        // The parent is not normalised: it may be a link itself, and ".."
        // in the link's text means the parent of the folder it leads to.
        current = link.is_absolute() ? link : current.parent_path() / link;
    }
    const fs::path name = current.filename();
    if (name.empty() || name == "." || name == "..") {
        const fs::path resolved = fs::weakly_canonical(current, error);
        return error ? current : resolved;
    }
    const fs::path folder = fs::canonical(current.parent_path(), error);
    // A folder that does not exist stays as it is: creating the file in it fails.
    return error ? current : folder / name;
}

// `text` cut to at most `size` bytes, not inside a UTF-8 character.
std::string Cut(std::string text, std::size_t size)
{
    if (text.size() > size) {
        while (size > 0 && (static_cast<unsigned char>(text[size]) & 0xC0) == 0x80) {
            --size;
        }
        text.resize(size);
    }
    return text;
}

// Six letters or digits, different for each call.
std::string RandomLetters()
{
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static std::atomic<std::uint64_t> counter{0};
    std::uint64_t bits = 0;
    if (getrandom(&bits, sizeof bits, GRND_NONBLOCK) != ssize_t(sizeof bits)) {
        // No entropy yet (early boot): distinct for this process's calls, and
        // mixed with the process and the time against other processes.
        bits = counter.fetch_add(1) ^ (std::uint64_t(getpid()) << 40) ^
               std::uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
        bits = (bits ^ (bits >> 30)) * 0xbf58476d1ce4e5b9u;
        bits = (bits ^ (bits >> 27)) * 0x94d049bb133111ebu;
    }
    std::string letters(6, ' ');
    for (char& letter : letters) {
        letter = kLetters[bits % (sizeof kLetters - 1)];
        bits /= sizeof kLetters - 1;
    }
    return letters;
}

// Creates a new file beside `target`, named "<target>.<program>-XXXXXX.tmp"
// within the folder's limit on a name's length, with mode 0666 less the
// umask. Returns its descriptor and sets `name`, or returns -1 with errno set.
int CreateTemporary(const fs::path& target, std::string& name)
{
    const fs::path folder = target.parent_path();
    long limit = pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
    if (limit <= 0) {
        limit = NAME_MAX;
    }
    if (target.filename().string().size() > std::size_t(limit)) {
        errno = ENAMETOOLONG;
        return -1;
    }
    // Beside the dot, "-XXXXXX.tmp" and one byte of the target's name, the
    // program's name takes at most half of what is left, the target's name
    // the rest.
    const long room = std::max(0L, limit - 13);
    const std::string program = Cut(program_invocation_short_name, std::size_t(room / 2));
    const std::string base = Cut(target.filename().string(), std::size_t(room + 1) - program.size());
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = (folder / (base + "." + program + "-" + RandomLetters() + ".tmp")).string();
        const int descriptor = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor >= 0 || errno != EEXIST) {
            return descriptor;
        }
    }
    return -1;
}

}  // namespace

AtomicFile::AtomicFile(std::string path) : path_(std::move(path)), target_(Target(path_).string())
{
    if (path_.empty()) {
        throw Failure("cannot write " + path_, ENOENT);
    }
    if (target_.empty()) {
        throw Failure("cannot write " + path_, ELOOP);
    }
    struct stat existing {};
    const bool exists = stat(target_.c_str(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode)) {
        throw Failure("cannot write " + path_, EISDIR);
    }
    if (exists && !S_ISREG(existing.st_mode)) {
        stream_.open(target_, std::ios::out | std::ios::trunc | std::ios::binary);
        if (!stream_) {
            throw Failure("cannot write " + path_, errno);
        }
        return;
    }
    std::string name;
    temporary_.descriptor = CreateTemporary(target_, name);
    if (temporary_.descriptor < 0) {
        throw Failure("cannot write " + path_, errno);
    }
    temporary_.name = name;
    temporary_.slot = Register(name);
    if (exists && fchmod(temporary_.descriptor, existing.st_mode & 07777) != 0) {
        throw Failure("cannot write " + path_, errno);
    }
    stream_.open(name, std::ios::out | std::ios::trunc | std::ios::binary);
    if (!stream_) {
        throw Failure("cannot write " + path_, errno);
    }
}

AtomicFile::~AtomicFile() = default;

AtomicFile::Temporary::~Temporary()
{
    if (descriptor >= 0) {
        close(descriptor);
    }
    if (!name.empty()) {
        unlink(name.c_str());
    }
    Unregister(slot);
}

void AtomicFile::Finish()
{
    if (stream_) {
        errno = 0;
    }
    stream_.close();
    if (!stream_) {
        throw Failure("writing " + path_ + " failed", errno);
    }
    if (temporary_.descriptor >= 0) {
        const int descriptor = temporary_.descriptor;
        temporary_.descriptor = -1;
        if (fsync(descriptor) != 0) {
            const int error = errno;
            close(descriptor);
            throw Failure("writing " + path_ + " failed", error);
        }
        if (close(descriptor) != 0) {
            throw Failure("writing " + path_ + " failed", errno);
        }
    }
}

void AtomicFile::Replace()
{
    if (temporary_.name.empty()) {
        return;
    }
    if (std::rename(temporary_.name.c_str(), target_.c_str()) != 0) {
        throw Failure("cannot replace " + path_, errno);
    }
    temporary_.name.clear();
    Unregister(temporary_.slot);
    temporary_.slot = -1;
    // Makes the new name durable too. The file is already complete under its
    // name, so a folder that cannot be synced changes nothing for the user.
    const fs::path folder = fs::path(target_).parent_path();
    const int descriptor = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor >= 0) {
        fsync(descriptor);
        close(descriptor);
    }
}

void RemoveTemporaryFilesOnSignals()
{
    static std::once_flag once;
    std::call_once(once, [] {
        std::vector<int> signals(kEndingSignals.begin(), kEndingSignals.end());
        for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) {
            signals.push_back(signal);
        }
        struct sigaction action {};
        action.sa_handler = RemoveTemporariesAndEnd;
        sigemptyset(&action.sa_mask);
        for (const int signal : signals) {
            sigaddset(&action.sa_mask, signal);
        }
        // A signal the program has taken, or was started with ignored, stays so.
        for (const int signal : signals) {
            struct sigaction current {};
            if (sigaction(signal, nullptr, &current) == 0 && (current.sa_flags & SA_SIGINFO) == 0 &&
                current.sa_handler == SIG_DFL) {
                sigaction(signal, &action, nullptr);
            }
        }
    });
}

bool SameFile(const std::string& first, const std::string& second)
{
    std::error_code error;
    const fs::path one = Target(first);
    return (!one.empty() && one == Target(second)) || fs::equivalent(first, second, error);
}

}  // namespace brelvik
