#pragma once

// What the replay and fit share in writing their results: the output files,
// replaced together, and the lines that name the variant and the fingerprint.

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>

#include "brelvik/atomic_file.h"

namespace brelvik::tools {

// Flushes `out` and throws std::system_error ("cannot write the standard
// output: <reason>") when it has failed, so that a run whose reports are lost
// ends rather than training on, and replaces no file.
void Flush(std::ostream& out);

// `text` with its line breaks as spaces: a message is one line.
std::string OneLine(std::string text);

// "TBrelvik (long double intermediates)" or "TBrelvikDouble (double intermediates)".
std::string VariantName(bool useDouble);

// "fingerprint " and `fingerprint` in 16 hexadecimal digits, and a newline.
std::string FingerprintLine(std::uint64_t fingerprint);

// The saved network or model and the SVG plot, each optional (an empty
// name). Both are opened at once, so that a bad path fails before any work;
// Replace puts them in place only once both are written in full, and only
// after the reports on `out` have reached it. Files not replaced are
// removed, leaving the old ones as they were.
class OutputFiles {
public:
    OutputFiles(const std::string& savePath, const std::string& svgPath);

    std::ostream* Save() { return save_ ? &save_->Stream() : nullptr; }
    std::ostream* Svg() { return svg_ ? &svg_->Stream() : nullptr; }

    // Finishes both files, flushes `out` (see Flush), then replaces them.
    void Replace(std::ostream& out);

private:
    std::optional<AtomicFile> save_;
    std::optional<AtomicFile> svg_;
};

}  // namespace brelvik::tools
