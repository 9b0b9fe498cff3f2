#include "brelvik/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace brelvik {
namespace {

namespace fs = std::filesystem;

// Names of the temporary files not yet renamed, for the signal handler. A
// slot's name is written before it is marked used, and the handler only reads.
// The flag is an int: a handler may only read lock-free atomics, and riscv64
// has no lock-free atomic bool (no byte-sized atomic instructions), while
// x86, aarch64, riscv64 and s390x all have a lock-free atomic int.
struct Slot {
    std::atomic<int> used{0};
    std::array<char, PATH_MAX> name{};
};
std::array<Slot, 4> slots;
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler reads the flags");

constexpr std::array kCleanupSignals = {SIGHUP, SIGINT, SIGTERM, SIGPIPE};

extern "C" void RemoveTemporariesAndEnd(int signal)
{
    for (Slot& slot : slots) {
        if (slot.used != 0) {
            unlink(slot.name.data());
        }
    }
    // SA_RESETHAND has restored the default action; it ends the program as
    // soon as the handler returns.
    raise(signal);
}

// Installs the handler for each cleanup signal whose action is the default;
// a signal the program was started with ignored stays ignored.
void RemoveTemporariesOnSignals()
{
    static const bool installed = [] {
        struct sigaction action {};
        action.sa_handler = RemoveTemporariesAndEnd;
        action.sa_flags = SA_RESETHAND;
        sigemptyset(&action.sa_mask);
        for (const int signal : kCleanupSignals) {
            sigaddset(&action.sa_mask, signal);
        }
        for (const int signal : kCleanupSignals) {
            struct sigaction current {};
            if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
                sigaction(signal, &action, nullptr);
            }
        }
        return true;
    }();
    (void)installed;
}

int Register(const std::string& name)
{
    RemoveTemporariesOnSignals();
    for (std::size_t n = 0; n < slots.size(); ++n) {
        Slot& slot = slots[n];
        if (slot.used == 0 && name.size() < slot.name.size()) {
            std::memcpy(slot.name.data(), name.c_str(), name.size() + 1);
            slot.used = 1;
            return int(n);
        }
    }
    return -1;
}

void Unregister(int slot)
{
    if (slot >= 0) {
        slots[std::size_t(slot)].used = 0;
    }
}

std::system_error Failure(const std::string& what, int error)
{
    return {error != 0 ? error : EIO, std::generic_category(), what};
}

// The absolute path with symbolic links, "." and ".." resolved as far as it
// exists.
fs::path Resolved(const std::string& path)
{
    std::error_code error;
    const fs::path absolute = fs::absolute(path, error).lexically_normal();
    const fs::path resolved = fs::weakly_canonical(absolute, error);
    return error ? absolute : resolved;
}

// The permissions of the file `target` names, or those a new file gets.
mode_t PermissionsFor(const std::string& target)
{
    struct stat status {};
    if (stat(target.c_str(), &status) == 0) {
        return status.st_mode & 07777;
    }
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

}  // namespace

AtomicFile::AtomicFile(std::string path) : path_(std::move(path)), target_(Resolved(path_).string())
{
    std::error_code error;
    const fs::file_status status = fs::status(target_, error);
    if (fs::is_directory(status)) {
        throw Failure("cannot write " + path_, EISDIR);
    }
    if (fs::exists(status) && !fs::is_regular_file(status)) {
        stream_.open(target_, std::ios::out | std::ios::trunc | std::ios::binary);
        if (!stream_) {
            throw Failure("cannot write " + path_, errno);
        }
        return;
    }
    std::string name = target_ + "." + program_invocation_short_name + "-XXXXXX.tmp";
    temporary_.descriptor = mkstemps(name.data(), 4);
    if (temporary_.descriptor < 0) {
        throw Failure("cannot write " + path_, errno);
    }
    temporary_.name = name;
    temporary_.slot = Register(name);
    if (fchmod(temporary_.descriptor, PermissionsFor(target_)) != 0) {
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

bool SameFile(const std::string& first, const std::string& second)
{
    std::error_code error;
    return Resolved(first) == Resolved(second) || fs::equivalent(first, second, error);
}

}  // namespace brelvik
