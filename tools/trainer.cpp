#include "trainer.h"

#include <cerrno>
#include <cstdio>
#include <optional>
#include <ostream>
#include <system_error>
#include <vector>

#include "brelvik/atomic_file.h"
#include "brelvik/fingerprint.h"
#include "brelvik/storage.h"
#include "learning_curve.h"
#include "progress_bar.h"
#include "scoring.h"
#include "training_run.h"

namespace brelvik::tools {
namespace {

// Flushes the standard output and fails at once if it cannot be written
// (a full disk, a reader that has gone while SIGPIPE is ignored), so that a
// run whose reports are lost ends rather than training on.
void Flush(std::ostream& out)
{
    if (out) {
        errno = 0;
        out.flush();
    }
    if (!out) {
        throw std::system_error(errno != 0 ? errno : EIO, std::generic_category(), "cannot write the standard output");
    }
}

counting::CurvePoint PointOf(std::int64_t step, const counting::Score& score)
{
    return {step, score.shown, score.largest, score.mse};
}

template <typename Intermediate>
void Run(const TrainerOptions& options, std::ostream& out, std::ostream& err, const char* variant)
{
    // Opened before the run, so that a bad path fails at once; the old files
    // are replaced only when both new ones are complete.
    std::optional<AtomicFile> svg;
    std::optional<AtomicFile> save;
    if (!options.svgPath.empty()) {
        svg.emplace(options.svgPath);
    }
    if (!options.savePath.empty()) {
        save.emplace(options.savePath);
    }
    out << "variant " << variant << '\n';

    counting::TrainingRun<Intermediate> run;
    counting::Score score = counting::ScoreNetwork(run.Network());
    // The curve is kept only for the plot: a long run with short intervals
    // would otherwise grow it without bound.
    std::vector<counting::CurvePoint> curve;
    if (svg) {
        curve.push_back(PointOf(0, score));
    }
    std::optional<ProgressBar> bar;
    if (options.progress) {
        bar.emplace(err, options.steps);
    }
    for (std::int64_t step = 1; step <= options.steps; ++step) {
        run.Step();
        if (step % options.every == 0 || step == options.steps) {
            score = counting::ScoreNetwork(run.Network());
            if (svg) {
                curve.push_back(PointOf(step, score));
            }
            if (bar) {
                bar->Clear();
            }
            out << counting::ReportLine(step, score) << '\n';
            Flush(out);
        }
        if (bar) {
            bar->Update(step);
        }
    }
    bar.reset();
    counting::WriteSummary(out, score);
    if (options.fingerprint) {
        char line[40];
        std::snprintf(line, sizeof line, "fingerprint %016llx\n",
                      static_cast<unsigned long long>(Fingerprint(run.Network())));
        out << line;
    }
    Flush(out);

    if (svg) {
        counting::WriteLearningCurve(svg->Stream(), curve, score.patterns,
                                     std::string("Counting ticked inputs: 10-10-11 network, rate 0.2, ") + variant);
        svg->Finish();
    }
    if (save) {
        SaveNetwork(save->Stream(), run.Network());
        save->Finish();
    }
    if (svg) {
        svg->Replace();
    }
    if (save) {
        save->Replace();
    }
}

}  // namespace

int RunTrainer(const TrainerOptions& options, std::ostream& out, std::ostream& err)
{
    try {
        if (options.useDouble) {
            Run<double>(options, out, err, "TBrelvikDouble (double intermediates)");
        } else {
            Run<long double>(options, out, err, "TBrelvik (long double intermediates)");
        }
    } catch (const std::system_error& error) {
        err << "brelvik-trainer: " << error.what() << '\n';
        return 1;
    }
    return 0;
}

}  // namespace brelvik::tools
