#include "ratio_reporter.h"

#include <algorithm>
#include <cstdio>
#include <ostream>

#include <unistd.h>

namespace brelvik::bench {
namespace {

double Nanoseconds(const benchmark::BenchmarkReporter::Run& run)
{
    return run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e9;
}

}  // namespace

void RatioReporter::ReportRuns(const std::vector<Run>& reports)
{
    ConsoleReporter::ReportRuns(reports);
    for (const Run& run : reports) {
        const bool wanted = run.repetitions > 1 ? run.run_type == Run::RT_Aggregate && run.aggregate_name == "median"
                                                : run.run_type == Run::RT_Iteration;
        if (!wanted || run.error_occurred) {
            continue;
        }
        const std::string& name = run.run_name.function_name;
        const std::size_t slash = name.find('/');
        const std::string operation = name.substr(0, slash) + " " + run.run_name.args;
        const std::string variant = slash == std::string::npos ? "" : name.substr(slash + 1);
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

int RunWithRatios(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    RatioReporter reporter(isatty(STDOUT_FILENO) != 0);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

}  // namespace brelvik::bench
