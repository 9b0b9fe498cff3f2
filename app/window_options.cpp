// Applies the command line's options to a window just made (see window_options.h).

#include "window_options.h"

#include "Unit1.h"
#include "go_to_step.h"
#include "inside_view.h"

namespace brelvik::app {

void ApplyOptions(TForm1& form, const DemoOptions& options)
{
    const counting::RunSettings start = TForm1::StartSettings();
    const counting::RunSettings& wanted = options.settings;
    form.SetStepsPerSecond(options.stepsPerSecond);
    if (options.doubleIntermediates) {
        form.SetDoubleIntermediates(true);
    }
    if (options.step < 0 && (wanted.learningRate != start.learningRate || wanted.hidden != start.hidden ||
                             wanted.randomState != start.randomState)) {
        form.StartOver(wanted);
    }
    if (options.insideView) {
        // Opened before going to the step, so that the view sees its last step and replays the curve up to it.
        form.ShowInsideView();
        if (options.step >= 0) {
            form.insideView()->GoTo(wanted, options.step);
        }
        form.insideView()->ShowChoice(options.unit, options.stage);
    } else if (options.step >= 0) {
        GoToStep(form, wanted, options.step, form);
    }
}

}  // namespace brelvik::app
