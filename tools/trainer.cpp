#include "trainer.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>
#include <ostream>
#include <vector>

#include "brelvik/storage.h"
#include "learning_curve.h"
#include "progress_bar.h"
#include "scoring.h"
#include "training_run.h"

namespace brelvik::training {
namespace {

// An output file opened before the run, so that a bad path fails at once.
struct OutputFile {
    std::string path;
    std::ofstream stream;
};

bool Open(OutputFile& file, std::ostream& err)
{
    if (file.path.empty()) {
        return true;
    }
    file.stream.open(file.path, std::ios::out | std::ios::trunc);
    if (!file.stream) {
        err << "brelvik-trainer: cannot write " << file.path << ": " << std::strerror(errno) << '\n';
        return false;
    }
    return true;
}

bool Close(OutputFile& file, std::ostream& err)
{
    if (file.path.empty()) {
        return true;
    }
    file.stream.close();
    if (!file.stream) {
        err << "brelvik-trainer: writing " << file.path << " failed\n";
        return false;
    }
    return true;
}

CurvePoint PointOf(std::int64_t step, const Score& score)
{
    return {step, score.shown, score.largest, score.mse};
}

template <typename Intermediate>
int Run(const TrainerOptions& options, std::ostream& out, std::ostream& err, const char* variant)
{
    OutputFile svg{options.svgPath, {}};
    OutputFile save{options.savePath, {}};
    if (!Open(svg, err) || !Open(save, err)) {
        return 1;
    }
    out << "variant " << variant << '\n';

    TrainingRun<Intermediate> run;
    Score score = ScoreNetwork(run.Network());
    std::vector<CurvePoint> curve{PointOf(0, score)};
    std::optional<ProgressBar> bar;
    if (options.progress) {
        bar.emplace(err, options.steps);
    }
    for (std::int64_t step = 1; step <= options.steps; ++step) {
        run.Step();
        if (step % options.every == 0 || step == options.steps) {
            score = ScoreNetwork(run.Network());
            curve.push_back(PointOf(step, score));
            if (bar) {
                bar->Clear();
            }
            out << ReportLine(step, score) << '\n' << std::flush;
        }
        if (bar) {
            bar->Update(step);
        }
    }
    bar.reset();
    WriteSummary(out, score);

    if (!options.svgPath.empty()) {
        WriteLearningCurve(svg.stream, curve, score.patterns,
                           std::string("Counting ticked inputs: 10-10-11 network, rate 0.2, ") + variant);
    }
    if (!options.savePath.empty()) {
        SaveNetwork(save.stream, run.Network());
    }
    const bool plotted = Close(svg, err);
    const bool saved = Close(save, err);
    return plotted && saved ? 0 : 1;
}

}  // namespace

int RunTrainer(const TrainerOptions& options, std::ostream& out, std::ostream& err)
{
    return options.useDouble ? Run<double>(options, out, err, "TBrelvikDouble (double intermediates)")
                             : Run<long double>(options, out, err, "TBrelvik (long double intermediates)");
}

}  // namespace brelvik::training
