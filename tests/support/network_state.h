#pragma once

// The ten arrays of a network by name, and a bit-for-bit comparison of two
// networks (which tells -0.0 from 0.0 and compares NaNs).

#include <array>
#include <bit>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "brelvik/brelvik.h"

namespace brelvik::test {

// The intermediate type of a network variant.
template <typename Net>
struct IntermediateOf;
template <typename I>
struct IntermediateOf<TBrelvikOf<I>> {
    using type = I;
};

struct NamedArray {
    std::string_view name;
    std::span<const double> values;
};

// The ten arrays in field order.
template <typename Net>
std::array<NamedArray, 10> ArraysOf(const Net& net)
{
    std::array<NamedArray, 10> arrays;
    const auto& table = kNetworkArrays<typename IntermediateOf<Net>::type>;
    for (std::size_t field = 0; field < arrays.size(); ++field) {
        arrays[field] = {table[field].name, (net.*table[field].values)()};
    }
    return arrays;
}

inline std::vector<std::uint64_t> Bits(std::span<const double> values)
{
    std::vector<std::uint64_t> bits;
    for (const double value : values) {
        bits.push_back(std::bit_cast<std::uint64_t>(value));
    }
    return bits;
}

// The bit patterns of the ten arrays in field order, as a snapshot.
template <typename Net>
std::array<std::vector<std::uint64_t>, 10> ArrayBits(const Net& net)
{
    std::array<std::vector<std::uint64_t>, 10> bits;
    const auto arrays = ArraysOf(net);
    for (std::size_t field = 0; field < arrays.size(); ++field) {
        bits[field] = Bits(arrays[field].values);
    }
    return bits;
}

// Every array of `net` equals the same array of `plain` bit for bit: `plain`
// is a brelvik::plain::NetworkOf (plain_network.h), whose Arrays() gives the
// ten arrays in field order.
template <typename Plain, typename Net>
void ExpectMatchesPlain(const Plain& plain, const Net& net)
{
    const auto expected = plain.Arrays();
    const auto actual = ArraysOf(net);
    for (std::size_t field = 0; field < expected.size(); ++field) {
        EXPECT_EQ(Bits(expected[field]), Bits(actual[field].values)) << actual[field].name;
    }
}

// Which arrays ExpectSameNetwork compares: all ten, or only what training
// learns (the thresholds and the weights), which a recall leaves alone.
enum class Arrays { kAll, kLearned };

// Sizes, rate and every array (or every learned array) equal bit for bit.
template <typename Net>
void ExpectSameNetwork(const Net& expected, const Net& actual, Arrays compared = Arrays::kAll)
{
    EXPECT_EQ(expected.NumInputs(), actual.NumInputs());
    EXPECT_EQ(expected.NumHidden(), actual.NumHidden());
    EXPECT_EQ(expected.NumOutputs(), actual.NumOutputs());
    EXPECT_EQ(std::bit_cast<std::uint64_t>(expected.LearningRate()),
              std::bit_cast<std::uint64_t>(actual.LearningRate()));
    const auto expectedArrays = ArraysOf(expected);
    const auto actualArrays = ArraysOf(actual);
    for (std::size_t field = 0; field < expectedArrays.size(); ++field) {
        const std::string_view name = expectedArrays[field].name;
        if (compared == Arrays::kLearned && !name.ends_with("Thresholds") && !name.ends_with("Weights")) {
            continue;
        }
        EXPECT_EQ(Bits(expectedArrays[field].values), Bits(actualArrays[field].values)) << name;
    }
}

}  // namespace brelvik::test
