/*
 * Helpers that the replay and fit share for ending a run. Flush turns a failed stream into a
 * std::system_error, and OneLine, VariantName and FingerprintLine format text. OutputFiles opens
 * the optional plot and saved-model files when it is built. Replace finishes both files, then
 * flushes the reports, and only then replaces either file, so a lost standard output stops the run
 * before any file is put in place.
 */
#include "output_files.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ostream>
#include <system_error>

namespace brelvik::tools {

void Flush(std::ostream& out)
{
    // A stream already failed keeps the errno of the write that failed.
    if (out) {
        // Clearing errno first lets this flush report its own cause. If the flush fails without
        // setting errno, the message falls back to EIO.
        errno = 0;
        out.flush();
    }
    if (!out) {
        throw std::system_error(errno != 0 ? errno : EIO, std::generic_category(), "cannot write the standard output");
    }
}

std::string OneLine(std::string text)
{
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

std::string VariantName(bool useDouble)
{
    return useDouble ? "TBrelvikDouble (double intermediates)" : "TBrelvik (long double intermediates)";
}

std::string FingerprintLine(std::uint64_t fingerprint)
{
    char line[40];
    std::snprintf(line, sizeof line, "fingerprint %016llx\n", static_cast<unsigned long long>(fingerprint));
    return line;
}

OutputFiles::OutputFiles(const std::string& savePath, const std::string& svgPath)
{
    if (!svgPath.empty()) {
        svg_.emplace(svgPath);
    }
    if (!savePath.empty()) {
        save_.emplace(savePath);
    }
}

void OutputFiles::Replace(std::ostream& out)
{
    for (std::optional<AtomicFile>* file : {&svg_, &save_}) {
        if (*file) {
            (*file)->Finish();
        }
    }
    Flush(out);
    for (std::optional<AtomicFile>* file : {&svg_, &save_}) {
        if (*file) {
            (*file)->Replace();
        }
    }
}

}  // namespace brelvik::tools
