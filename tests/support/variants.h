#pragma once

#include <gtest/gtest.h>

#include "brelvik/brelvik.h"

namespace brelvik::test {

// The two arithmetic variants, for typed test suites that hold for both.
using Variants = testing::Types<TBrelvik, TBrelvikDouble>;

}  // namespace brelvik::test
