#pragma once

#include <fstream>
#include <string>

namespace brelvik {

// An output file that replaces the file of its name only once it is written
// in full, so that the name holds either the old contents or all of the new
// ones, however the program ends.
//
// The text goes to a temporary file beside the target, named
// "<target>.<program>-XXXXXX.tmp" after the program that writes it (with the
// permissions of the file it replaces, or those a new file gets); Finish flushes it and syncs it to
// disk, Replace renames it over the target. A symbolic link is followed, so
// the file it points to is replaced. The temporary file is removed when the
// object is destroyed before Replace, and when SIGHUP, SIGINT, SIGTERM or
// SIGPIPE ends the program (where those signals have their default action);
// only a signal that cannot be caught, such as SIGKILL, leaves it behind.
// (The handlers are installed with the first AtomicFile and stay; each
// removes the files, restores the default action and raises the signal
// again.)
// A target that exists and is neither a regular file nor a folder (a device
// such as /dev/null, a named pipe) has no contents to keep: it is written
// directly.
//
// Every failure throws std::system_error whose message names the file as the
// user gave it and the reason.
class AtomicFile {
public:
    // Creates the temporary file, so that a file that cannot be written fails
    // before any work is done ("cannot write <path>: <reason>").
    explicit AtomicFile(std::string path);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    std::ostream& Stream() noexcept { return stream_; }

    // Writes out and closes the file: flushed and synced to disk ("writing
    // <path> failed: <reason>").
    void Finish();

    // Renames the finished temporary file over the target ("cannot replace
    // <path>: <reason>").
    void Replace();

private:
    // The temporary file's name and descriptor; removes the file unless it
    // has been renamed.
    struct Temporary {
        std::string name;  // empty when the target is written directly
        int descriptor = -1;
        int slot = -1;  // where the signal handler finds the name; -1 for none
        ~Temporary();
    };

    std::string path_;    // as the user gave it
    std::string target_;  // the file to replace, links followed
    Temporary temporary_;
    std::ofstream stream_;
};

// True when both paths lead to one file: the same path once symbolic links,
// "." and ".." are resolved, or one existing file under two names.
bool SameFile(const std::string& first, const std::string& second);

}  // namespace brelvik
