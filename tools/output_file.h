#pragma once

// The writer through which fit, evaluate and predict replace their files:
// whole or not at all. One name, so that the writer behind it can change.
#include "atomic_file.h"

namespace brelvik::commands {

using OutputFile = brelvik::tools::AtomicFile;

}  // namespace brelvik::commands
