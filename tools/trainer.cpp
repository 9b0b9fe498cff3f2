/*
 * Replays the demonstration training run for one intermediate type. RunTrainer picks Run<double>
 * or Run<long double>. Run opens the output files before any work, then steps the network and
 * scores it every options.every steps and at the last step. It writes report lines and a summary
 * to `out`, then writes the plot and the network into OutputFiles and replaces them together. A
 * std::system_error from a file or from a failed `out` becomes exit status 1.
 */
#include "trainer.h"

#include <cerrno>
#include <cstdio>
#include <optional>
#include <ostream>
#include <string>
#include <system_error>
#include <vector>

#include "brelvik/fingerprint.h"
#include "brelvik/number_text.h"
#include "brelvik/storage.h"
#include "learning_curve.h"
#include "output_files.h"
#include "progress_bar.h"
#include "scoring.h"
#include "training_run.h"

namespace brelvik::tools {
namespace {

counting::CurvePoint PointOf(std::int64_t step, const counting::Score& score)
{
    return {step, score.shown, score.largest, score.mse};
}

template <typename Intermediate>
void Run(const TrainerOptions& options, std::ostream& out, std::ostream& err, const std::string& variant)
{
    OutputFiles files(options.savePath, options.svgPath);
    std::ostream* const svg = files.Svg();
    out << "variant " << variant << '\n';

    counting::TrainingRun<Intermediate> run(options.settings);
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
            // The bar on `err` is blanked before each report, so a report line does not land on
            // the bar's text when both streams share a terminal. The next Update draws the bar
            // again.
            if (bar) {
                bar->Clear();
            }
            out << counting::ReportLine(step, score) << '\n';
            // Flushing after each report makes a lost standard output throw here. That ends the
            // run before more training and before any file is replaced.
            Flush(out);
        }
        if (bar) {
            bar->Update(step);
        }
    }
    // Destroying the bar blanks its line before the summary is written.
    bar.reset();
    counting::WriteSummary(out, score);
    if (options.fingerprint) {
        out << FingerprintLine(Fingerprint(run.Network()));
    }
    Flush(out);

    if (svg) {
        counting::WriteLearningCurve(*svg, curve, score.patterns,
                                     "Counting ticked inputs: 10-" + std::to_string(options.settings.hidden) +
                                         "-11 network, rate " + NumberText(options.settings.learningRate) + ", " +
                                         variant);
    }
    if (std::ostream* const save = files.Save()) {
        SaveNetwork(*save, run.Network());
    }
    // The plot and the network are written to their files' streams first. Replace then finishes
    // them, flushes `out` and puts both in place.
    files.Replace(out);
}

}  // namespace

int RunTrainer(const TrainerOptions& options, std::ostream& out, std::ostream& err)
{
    try {
        if (options.useDouble) {
            Run<double>(options, out, err, VariantName(true));
        } else {
            Run<long double>(options, out, err, VariantName(false));
        }
    } catch (const std::system_error& error) {
        err << "brelvik-trainer: " << error.what() << '\n';
        return 1;
    }
    return 0;
}

}  // namespace brelvik::tools
