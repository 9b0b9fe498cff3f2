// The rows' class indexes as a fit keeps them for its epochs (ClassLabels,
// fitting/src/fit_steps.h): one byte a row up to 256 classes, two beyond,
// every index given back as it was put in, at each width's edges.
#include <cstddef>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fit_steps.h"

namespace {

using brelvik::fitting::detail::ClassLabels;

TEST(ClassLabels, GiveBackEveryIndexAtEitherWidth)
{
    const std::vector<std::vector<std::size_t>> cases = {
        {0, 1, 2, 1, 0},         // three classes
        {255, 0, 254, 255},      // the most one byte holds
        {256, 0, 255, 1},        // one class more: two bytes
        {32766, 300, 0, 65535},  // the most outputs a network has, and the most two bytes hold
    };
    for (const std::vector<std::size_t>& labels : cases) {
        SCOPED_TRACE(std::to_string(labels.front()));
        const ClassLabels kept(labels);
        ASSERT_FALSE(kept.empty());
        for (std::size_t row = 0; row < labels.size(); ++row) {
            kept.Fetch(row);
            EXPECT_EQ(kept[row], labels[row]) << "row " << row;
        }
    }
    EXPECT_TRUE(ClassLabels(std::vector<std::size_t>{}).empty());
}

}  // namespace
