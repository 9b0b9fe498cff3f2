// Fitting and reading data against FANN 2.2 (double build), each pair in one
// run: fit's training against fann_train_on_data with incremental training
// on the same data, network, rate and epochs; reading a CSV table of 100,000
// rows by 64 numbers against fann_read_train_from_file on the same values in
// FANN's format, and the same for 2,000,000 short rows of three one-digit
// numbers; and reading a table of 100,000 rows with text, dates and empty
// cells. Each reading benchmark also reports the memory its reading took at
// its peak, per byte of the file (docs/speed.md).
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <string>

#include <benchmark/benchmark.h>
#include <doublefann.h>

#include "brelvik/fitting/fit.h"
#include "fann_network.h"
#include "ratio_reporter.h"

namespace {

namespace fitting = brelvik::fitting;

// The training comparison: 2000 rows of 16 inputs near unit scale and 4
// classes, a 16-16-4 network, rate 0.3, 10 epochs, nothing held out.
constexpr int kRows = 2000;
constexpr int kInputs = 16;
constexpr int kClasses = 4;
constexpr int kHidden = 16;
constexpr float kRate = 0.3f;
constexpr int kEpochs = 10;

// The reading comparison: 100,000 rows by 64 numbers, the last a target;
// and short rows, "3,0,7", the cheapest numbers a file can hold.
constexpr int kReadRows = 100'000;
constexpr int kReadColumns = 64;
constexpr int kShortRows = 2'000'000;

// `prefix` followed by `number`.
std::string Named(const char* prefix, long number)
{
    std::string name(prefix);
    name += std::to_string(number);
    return name;
}

struct TrainingData {
    fitting::Table table;
    fann_train_data* fann = nullptr;
};

const TrainingData& Training()
{
    static const TrainingData data = [] {
        std::mt19937 engine(1);
        std::uniform_real_distribution<double> uniform(-1.7, 1.7);
        TrainingData made;
        made.table.source = "made";
        made.table.header = true;
        for (int i = 0; i < kInputs; ++i) {
            made.table.columns.emplace_back(Named("x", i + 1));
        }
        made.table.columns.emplace_back("class");
        made.fann = fann_create_train(kRows, kInputs, kClasses);
        for (int row = 0; row < kRows; ++row) {
            double sum = 0.0;
            for (int i = 0; i < kInputs; ++i) {
                const double value = uniform(engine);
                made.table.columns[std::size_t(i)].AddNumber(value);
                made.fann->input[row][i] = value;
                sum += i < 4 ? value : 0.0;
            }
            const int label = std::clamp(int((sum + 4.0) / 2.0), 0, kClasses - 1);
            made.table.columns.back().AddNumber(label);
            for (int k = 0; k < kClasses; ++k) {
                made.fann->output[row][k] = k == label ? 1.0 : 0.0;
            }
            made.table.lines.push_back(row + 2);
        }
        made.table.rows = kRows;
        return made;
    }();
    return data;
}

void FitTraining(benchmark::State& state, bool useDouble)
{
    fitting::FitOptions options;
    options.hidden = kHidden;
    options.rate = kRate;
    options.epochs = kEpochs;
    options.validation = 0.0;
    options.useDouble = useDouble;
    const TrainingData& data = Training();
    for (auto _ : state) {
        benchmark::DoNotOptimize(fitting::Fit(data.table, options));
    }
}

void FitTrainingFann(benchmark::State& state)
{
    const TrainingData& data = Training();
    for (auto _ : state) {
        brelvik::bench::FannNetwork network(kInputs, kHidden, kClasses, kRate);
        network.TrainOnData(data.fann, kEpochs);
    }
}

// The table to read, written once in both formats to a folder of its own
// (before the first timed read: writing takes longer than reading).
struct ReadFiles {
    std::filesystem::path folder;
    std::string csv;
    std::string fann;
    std::string messy;  // text, dates and empty cells
    std::string shortCsv;
    std::string shortFann;
};

// The folder of the files to read, once they are written.
std::filesystem::path madeFolder;

const ReadFiles& Files()
{
    static const ReadFiles files = [] {
        ReadFiles made;
        made.folder = std::filesystem::temp_directory_path() / Named("brelvik-fitting-bench-", getpid());
        std::filesystem::create_directories(made.folder);
        madeFolder = made.folder;
        made.csv = (made.folder / "table.csv").string();
        made.fann = (made.folder / "table.data").string();
        std::FILE* csv = std::fopen(made.csv.c_str(), "w");
        std::FILE* fann = std::fopen(made.fann.c_str(), "w");
        std::fprintf(fann, "%d %d 1\n", kReadRows, kReadColumns - 1);
        for (int column = 1; column <= kReadColumns; ++column) {
            std::fprintf(csv, "c%d%c", column, column == kReadColumns ? '\n' : ',');
        }
        std::mt19937 engine(2);
        std::uniform_real_distribution<double> uniform(0.0, 1000.0);
        for (int row = 0; row < kReadRows; ++row) {
            for (int column = 1; column <= kReadColumns; ++column) {
                const double value = uniform(engine);
                std::fprintf(csv, "%.6g%c", value, column == kReadColumns ? '\n' : ',');
                std::fprintf(fann, "%.6g%c", value, column >= kReadColumns - 1 ? '\n' : ' ');
            }
        }
        std::fclose(csv);
        std::fclose(fann);
        // The same number of rows as a table as downloaded: an id, a date, a
        // category, a name, numbers with gaps, a class.
        made.messy = (made.folder / "messy.csv").string();
        std::FILE* messy = std::fopen(made.messy.c_str(), "w");
        std::fprintf(messy, "id,date,island,name,length,depth,mass,species\n");
        const char* islands[] = {"Biscoe", "Dream", "Torgersen", ""};
        for (int row = 0; row < kReadRows; ++row) {
            const auto r = unsigned(engine());
            std::fprintf(messy, "%d,20%02u-%02u-%02u,%s,bird %u,%.1f,%s,%u,%s\n", row + 1, 7 + r % 10, 1 + r % 12,
                         1 + r % 28, islands[r % 4], r % 100000, uniform(engine) / 20.0, r % 9 == 0 ? "NA" : "17.5",
                         3000 + r % 2000, r % 3 == 0 ? "Adelie" : "Gentoo");
        }
        std::fclose(messy);
        made.shortCsv = (made.folder / "short.csv").string();
        made.shortFann = (made.folder / "short.data").string();
        std::FILE* shortCsv = std::fopen(made.shortCsv.c_str(), "w");
        std::FILE* shortFann = std::fopen(made.shortFann.c_str(), "w");
        std::fprintf(shortFann, "%d 2 1\n", kShortRows);
        for (int row = 0; row < kShortRows; ++row) {
            const auto r = unsigned(engine());
            std::fprintf(shortCsv, "%u,%u,%u\n", r % 10, r / 10 % 10, r / 100 % 10);
            std::fprintf(shortFann, "%u %u\n%u\n", r % 10, r / 10 % 10, r / 100 % 10);
        }
        std::fclose(shortCsv);
        std::fclose(shortFann);
        return made;
    }();
    return files;
}

// A figure of this process's /proc/self/status in bytes ("VmRSS", "VmHWM"), or -1.
long long StatusBytes(const char* field)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with(field) && line.size() > std::strlen(field) && line[std::strlen(field)] == ':') {
            return std::stoll(line.substr(std::strlen(field) + 1)) * 1024;
        }
    }
    return -1;
}

// How far the resident memory rose above its level before `read` while it
// ran, in bytes; -1 when it cannot be told. `read` runs in a child process
// that first hands back the free memory it took over from this one
// (malloc_trim) and sets its peak to what it holds (clear_refs 5), so that
// neither what the benchmark holds nor memory freed by earlier reads counts.
long long PeakOfReading(const std::function<void()>& reading)
{
    int channel[2];
    if (pipe(channel) != 0) {
        return -1;
    }
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        malloc_trim(0);
        long long rise = -1;
        if (std::ofstream("/proc/self/clear_refs") << "5" << std::flush) {
            const long long before = StatusBytes("VmRSS");
            reading();
            const long long peak = StatusBytes("VmHWM");
            rise = before < 0 || peak < 0 ? -1 : peak - before;
        }
        const bool written = write(channel[1], &rise, sizeof rise) == ssize_t(sizeof rise);
        _exit(written ? 0 : 1);
    }
    close(channel[1]);
    long long rise = -1;
    if (child < 0 || read(channel[0], &rise, sizeof rise) != ssize_t(sizeof rise)) {
        rise = -1;
    }
    close(channel[0]);
    if (child > 0) {
        waitpid(child, nullptr, 0);
    }
    return rise;
}

// The memory's peak while reading `path` with `read`, per byte of the file, as
// the counter "peak/byte" (measured once per file and reader).
void ReportPeak(benchmark::State& state, const std::string& path, void (*read)(const std::string&))
{
    static std::map<std::pair<std::string, void (*)(const std::string&)>, long long> measured;
    auto [found, added] = measured.try_emplace({path, read}, 0);
    if (added) {
        found->second = PeakOfReading([&] { read(path); });
    }
    if (found->second < 0) {
        state.SkipWithError("the peak of memory cannot be told here (no /proc/self/clear_refs)");
        return;
    }
    state.counters["peak/byte"] = double(found->second) / double(std::filesystem::file_size(path));
}

void Brelvik(const std::string& path)
{
    benchmark::DoNotOptimize(fitting::ReadTable(path));
}

void Fann(const std::string& path)
{
    fann_train_data* data = fann_read_train_from_file(path.c_str());
    benchmark::DoNotOptimize(data);
    fann_destroy_train(data);
}

// Times reading one of the files with `read`, and reports its peak of memory.
void Read(benchmark::State& state, std::string ReadFiles::*file, void (*read)(const std::string&))
{
    const std::string& path = Files().*file;
    for (auto _ : state) {
        read(path);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(std::filesystem::file_size(path)));
    ReportPeak(state, path, read);
}

BENCHMARK_CAPTURE(FitTraining, Extended, false)->Name("FitTraining/Extended")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FitTraining, Double, true)->Name("FitTraining/Double")->Unit(benchmark::kMillisecond);
BENCHMARK(FitTrainingFann)->Name("FitTraining/FANN")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Read, CSV, &ReadFiles::csv, Brelvik)->Name("ReadTable/CSV")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Read, FANN, &ReadFiles::fann, Fann)->Name("ReadTable/FANN")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Read, CSV, &ReadFiles::shortCsv, Brelvik)->Name("ReadShortRows/CSV")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Read, FANN, &ReadFiles::shortFann, Fann)->Name("ReadShortRows/FANN")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Read, CSV, &ReadFiles::messy, Brelvik)->Name("ReadMessyTable/CSV")->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    const int status = brelvik::bench::RunWithRatios(argc, argv);
    if (!madeFolder.empty()) {
        std::filesystem::remove_all(madeFolder);
    }
    return status;
}
