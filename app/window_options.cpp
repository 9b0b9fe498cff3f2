// Applies the command line's options to a window just made (see window_options.h).

#include "window_options.h"

#include "Unit1.h"

namespace brelvik::app {

void ApplyOptions(TForm1& form, const DemoOptions& options)
{
    const counting::RunSettings start = TForm1::StartSettings();
    const counting::RunSettings& wanted = options.settings;
    if (wanted.learningRate != start.learningRate || wanted.hidden != start.hidden ||
        wanted.randomState != start.randomState) {
        form.StartOver(wanted);
    }
    form.SetStepsPerSecond(options.stepsPerSecond);
    if (options.insideView) {
        form.ShowInsideView();
    }
}

}  // namespace brelvik::app
