/*
 * Gives every caller one shared RandomSource instance.
 */
#include "brelvik/random_source.h"

namespace brelvik {

RandomSource& RandomSource::Global() noexcept
{
    // constinit makes it ready before any dynamic initialization runs.
    static constinit RandomSource instance;
    return instance;
}

}  // namespace brelvik
