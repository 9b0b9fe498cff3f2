/*
 * Collects each benchmark's CPU time while the console report goes out. At the end it prints a
 * table that groups the variants under their operation and sizes, with each one's ratio to the
 * FANN variant. ReportRuns fills the table and Finalize prints it. RunWithRatios adds the
 * processor and kernel-set context, then runs the selected benchmarks through this reporter.
 */
#include "ratio_reporter.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <ostream>
#include <string>

#include <unistd.h>

#include "layer_kernel.h"

namespace brelvik::bench {
namespace {

double Nanoseconds(const benchmark::BenchmarkReporter::Run& run)
{
    // GetAdjustedCPUTime is in the run's time unit. Dividing by the unit's multiplier gives
    // seconds, and multiplying by 1e9 gives nanoseconds: 2.5 in microseconds becomes 2500 ns.
    return run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e9;
}

}  // namespace

void RatioReporter::ReportRuns(const std::vector<Run>& reports)
{
    ConsoleReporter::ReportRuns(reports);
    for (const Run& run : reports) {
        // With repetitions only the median aggregate row enters the table, and without them only
        // the single iteration row. Errored runs still appear in the console report but not in the
        // table.
        const bool wanted = run.repetitions > 1 ? run.run_type == Run::RT_Aggregate && run.aggregate_name == "median"
                                                : run.run_type == Run::RT_Iteration;
        if (!wanted || run.error_occurred) {
            continue;
        }
        const std::string& name = run.run_name.function_name;
        const std::size_t slash = name.find('/');
        // A name "Forward/FANN" with args "10/10/11" gives operation "Forward 10/10/11" and
        // variant "FANN". A name without a slash becomes the whole operation, with an empty
        // variant.
        const std::string operation = name.substr(0, slash) + " " + run.run_name.args;
        const std::string variant = slash == std::string::npos ? "" : name.substr(slash + 1);
        // A linear search over a vector keeps the rows in the order first seen.
        auto row =
            std::find_if(table_.begin(), table_.end(), [&](const auto& entry) { return entry.first == operation; });
        if (row == table_.end()) {
            row = table_.insert(table_.end(), {operation, {}});
        }
        row->second.push_back({variant, Nanoseconds(run)});
    }
}

void RatioReporter::Finalize()
{
    std::ostream& out = GetOutputStream();
    char line[160];
    out << "\nMedian CPU time per operation and ratio to FANN's time for the same operation:\n";
    std::snprintf(line, sizeof line, "%-32s %-10s %14s %10s\n", "Operation sizes", "Variant", "CPU (ns)", "x FANN");
    out << line;
    for (const auto& [operation, entries] : table_) {
        // An operation with no FANN entry gets "-" in the ratio column.
        const auto fann =
            std::find_if(entries.begin(), entries.end(), [](const Entry& entry) { return entry.variant == "FANN"; });
        for (const Entry& entry : entries) {
            if (fann != entries.end()) {
                std::snprintf(line, sizeof line, "%-32s %-10s %14.1f %10.3f\n", operation.c_str(),
                              entry.variant.c_str(), entry.nanoseconds, entry.nanoseconds / fann->nanoseconds);
            } else {
                std::snprintf(line, sizeof line, "%-32s %-10s %14.1f %10s\n", operation.c_str(), entry.variant.c_str(),
                              entry.nanoseconds, "-");
            }
            out << line;
        }
    }
    out.flush();
}

namespace {

// The processor's name as /proc/cpuinfo gives it ("unknown" elsewhere).
std::string ProcessorName()
{
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line;
    while (std::getline(cpuinfo, line)) {
        // Only lines that start with "model name" are used. The text from two characters past the
        // colon skips the colon and its following space, and the first such line wins.
        if (line.rfind("model name", 0) == 0 && line.find(':') != std::string::npos) {
            return line.substr(line.find(':') + 2);
        }
    }
    return "unknown";
}

}  // namespace

int RunWithRatios(int argc, char** argv)
{
    // Every figure names the processor it was measured on and the double
    // variant's kernel set that ran.
    benchmark::AddCustomContext("processor", ProcessorName());
    benchmark::AddCustomContext("kernel set", brelvik::ActiveKernelSet().name);
    benchmark::Initialize(&argc, argv);
    // Any argument the benchmark library did not consume ends with status 1 before anything is
    // measured.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    RatioReporter reporter(isatty(STDOUT_FILENO) != 0);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

}  // namespace brelvik::bench
