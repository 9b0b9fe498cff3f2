#pragma once

#include <fstream>
#include <string>

namespace brelvik {

// An output file that replaces the file of its name only once it is written
// in full, so that the name holds either the old contents or all of the new
// ones, however the program ends.
//
// The text goes to a temporary file beside the target, named
// "<target>.<program>-XXXXXX.tmp" after the program that writes it (the
// target's name shortened where the whole would pass the folder's limit on
// a name's length). A new file is created with mode 0666 less the process's
// umask, as the kernel applies it; a file replaced keeps its mode. Finish
// flushes it and syncs it to disk, Replace renames it over the target.
// A symbolic link is followed, so the file it points to is replaced; a link
// whose target does not exist yet creates that target, and a link into a
// folder that does not exist is an error. The temporary file is removed when
// the object is destroyed before Replace, and, in a program that has called
// RemoveTemporaryFilesOnSignals, when a signal ends the program.
// A target that exists and is neither a regular file nor a folder (a device
// such as /dev/null, a named pipe) has no contents to keep: it is written
// directly.
//
// The class changes nothing process-wide (no umask, no signal action), and
// distinct objects may be used in distinct threads at once.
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
        int slot = -1;  // where a signal handler finds the name; -1 for none
        ~Temporary();
    };

    std::string path_;    // as the user gave it
    std::string target_;  // the file to replace, links followed
    Temporary temporary_;
    std::ofstream stream_;
};

// Has the temporary files of the AtomicFiles not yet replaced removed when a
// signal ends the program: every signal that can be caught and whose default
// action ends the process (SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGUSR1,
// SIGUSR2, SIGALRM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, the real-time
// signals, and the faults such as SIGSEGV and SIGABRT). Only signals at their
// default action when it is called are taken; each handler removes the files,
// restores the default action and raises the signal again, so the program
// still ends as the signal says. A signal that cannot be caught (SIGKILL)
// leaves the files behind. For a program's main to call once, before it
// starts threads; a later call does nothing. Files of up to 64 AtomicFiles
// open at once are covered.
void RemoveTemporaryFilesOnSignals();

// True when both paths lead to one file: the same path once symbolic links,
// "." and ".." are resolved, or one existing file under two names.
bool SameFile(const std::string& first, const std::string& second);

}  // namespace brelvik
