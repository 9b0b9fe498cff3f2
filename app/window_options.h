#pragma once

// Applying the command line's options to the window, kept apart from
// reading them (command_line.h), which needs no window: the inside view forms
// its command with CommandFor and so depends on no part of the window.

#include "command_line.h"

class TForm1;

namespace brelvik::app {

// Applies `options` to a window just made: the speed, the variant, a Start over with the
// settings unless they are the start-up ones, the inside view, and the step
// (with its unit and stage in the view).
void ApplyOptions(TForm1& form, const DemoOptions& options);

}  // namespace brelvik::app
