// Going to a step of the window's run (see go_to_step.h): the steps skipped
// in slices of about a millisecond each, so that the progress dialog answers
// at once, its Cancel included.

#include "go_to_step.h"

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtWidgets/QProgressDialog>

#include "experiment_ranges.h"

namespace brelvik::app {
namespace {

// Steps between two looks at the clock and the dialog.
constexpr std::int64_t kSlice = 256;
// Shown only once the steps take longer than this, so that a short jump does not flash a dialog.
constexpr qint64 kDialogAfterMilliseconds = 300;
// Dialog updates, at most one per this many milliseconds.
constexpr qint64 kUpdateMilliseconds = 50;
constexpr int kProgressScale = 1000;

}  // namespace

GoToStepEnd GoToStep(TWatchedWindow& window, const counting::RunSettings& settings, std::int64_t step, QWidget& parent)
{
    if (step < 0 || step > counting::kMostStep) {
        throw std::range_error("The step is a whole number from 0 to " + std::to_string(counting::kMostStep));
    }
    if (!window.StartOver(settings)) {
        return GoToStepEnd::Refused;
    }
    const std::int64_t skipped = std::max<std::int64_t>(step - 1, 0);
    std::optional<QProgressDialog> progress;
    QElapsedTimer clock;
    clock.start();
    qint64 shownAt = 0;
    for (std::int64_t done = 0; done < skipped;) {
        const std::int64_t slice = std::min(kSlice, skipped - done);
        window.SkipSteps(slice);
        done += slice;
        const qint64 now = clock.elapsed();
        if (done == skipped || now < kDialogAfterMilliseconds || now - shownAt < kUpdateMilliseconds) {
            continue;
        }
        shownAt = now;
        if (!progress) {
            // Application-modal: neither window takes a click or a key meanwhile, so that no run
            // starts in the middle of the replay.
            progress.emplace(QStringLiteral("Going to step %1 of the run\u2026").arg(step), QStringLiteral("Cancel"), 0,
                             kProgressScale, &parent);
            progress->setObjectName(QStringLiteral("GoToStepProgress"));
            progress->setWindowTitle(QStringLiteral("Go to step"));
            progress->setWindowModality(Qt::ApplicationModal);
            progress->setMinimumDuration(0);
            progress->setAutoReset(false);
            progress->setAutoClose(false);
            progress->show();
        }
        progress->setLabelText(QStringLiteral("Going to step %1 of the run: step %2 reached.").arg(step).arg(done));
        progress->setValue(int(double(done) / double(skipped) * kProgressScale));
        // The pending messages, the dialog's Cancel among them; the modal dialog keeps the windows' own.
        QCoreApplication::processEvents();
        if (progress->wasCanceled()) {
            return GoToStepEnd::Cancelled;
        }
    }
    if (step > 0) {
        window.TakeOneStep();
    }
    return GoToStepEnd::Reached;
}

}  // namespace brelvik::app
