#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

namespace brelvik::bench {

// Prints the usual console report and, at the end, a table of each
// benchmark's median CPU time (or its single time without repetitions;
// CPU time, so that other work on a busy machine counts less) with the
// ratio to FANN's time for the same operation and size.
//
// Benchmarks are named "<Operation>/<Variant>" and take the layer sizes as
// arguments; the comparison variant is named "FANN".
class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(bool colour) : ConsoleReporter(colour ? OO_Color : OO_None) {}

    void ReportRuns(const std::vector<Run>& reports) override;
    void Finalize() override;

private:
    struct Entry {
        std::string variant;
        double nanoseconds;
    };
    // Keyed by operation and sizes, in the order first seen.
    std::vector<std::pair<std::string, std::vector<Entry>>> table_;
};

// Runs the benchmarks that the command line selects, reporting through a
// RatioReporter (in colour only on a terminal, so that a saved report reads
// as plain text). Returns the exit status.
int RunWithRatios(int argc, char** argv);

}  // namespace brelvik::bench
