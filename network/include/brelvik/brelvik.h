#pragma once

#include <array>
#include <cmath>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>

#include "brelvik/errors.h"
#include "brelvik/random_source.h"

namespace brelvik {

template <typename Intermediate>
class TBrelvikOf;

// How long an array of the network is, from the network's sizes.
enum class ArrayLength { kInputs, kHidden, kOutputs, kInputsTimesHidden, kHiddenTimesOutputs };

// The number of values of an array of `length` in a network of these sizes.
constexpr std::int64_t CountOf(ArrayLength length, std::int64_t NumInputs, std::int64_t NumHidden,
                               std::int64_t NumOutputs) noexcept
{
    switch (length) {
    case ArrayLength::kInputs:
        return NumInputs;
    case ArrayLength::kHidden:
        return NumHidden;
    case ArrayLength::kOutputs:
        return NumOutputs;
    case ArrayLength::kInputsTimesHidden:
        return NumInputs * NumHidden;
    case ArrayLength::kHiddenTimesOutputs:
        return NumHidden * NumOutputs;
    }
    return 0;
}

// Reads a network written by SaveNetwork (see storage.h).
template <typename Intermediate>
TBrelvikOf<Intermediate> LoadNetwork(std::istream& in);

// A fully connected feed-forward network with an input, a hidden and an
// output layer of logistic units, trained one pattern at a time by
// back-propagation.
//
// Every product and sum is formed in `Intermediate` and every stored value
// (running sums, activations, deltas, weights, thresholds) is rounded to a
// double where it is stored. `TBrelvik` uses long double (64-bit significand
// on x86-64); `TBrelvikDouble` uses double, which is faster and gives the same
// bits on every IEEE-754 platform.
//
// Use: construct; then for recall SetInputs (or SetInput for each input),
// Propagate and read Outputs (or GetOutput); for training, Train on a
// pattern (the same as SetInputs, Propagate, SetTargets and BackPropagate).
//
// Errors are the exceptions of errors.h, each with the user's message and an
// English detail saying where; each operation below names those it can
// raise, and the others raise none. An operation that raises leaves the
// network exactly as it was: every array, the sizes and the rate. No operation
// stores a value that is not finite: a NaN or an infinity offered as an input,
// a target or a rate is refused, and a result that would not be finite is an
// error (only a network read by LoadNetwork can hold such values, and then
// Propagate and BackPropagate raise FloatOverflow rather than spread them).
//
// Threads: a network holds no state outside itself and locks nothing.
// Distinct networks may be used in distinct threads at the same time, with
// the results each gives alone, as long as each thread also draws from a
// source of its own: the constructor and Reset draw from `source`, by
// default the process-wide RandomSource::Global(), which is not safe to
// share (random_source.h). One network is not safe to share: while one
// thread calls anything that changes it (a setter, Propagate, BackPropagate,
// Reset, an assignment), no other thread may use it, so threads that share
// one hold a lock (a std::mutex, say) around each whole step. Const calls
// alone (GetOutput, the sizes, the views, Sigmoid, SaveNetwork, Fingerprint)
// may run in any number of threads at once.
// Largest number of units one layer may hold (its size is a std::int16_t).
inline constexpr std::int16_t MaxLayerSize = INT16_MAX;

template <typename Intermediate>
class TBrelvikOf {
public:
    // Largest number of elements one array may hold.
    static constexpr std::int32_t MaxElements = 20'000'000;

    // Stores the sizes and the rate, obtains the ten arrays and draws the
    // thresholds and weights from `source` (Reset). Throws RangeError for a
    // negative size or a rate that is not finite (NaN or an infinity), both
    // checked before any block is obtained or any value drawn, or for an array
    // of more than MaxElements elements (after drawing MaxElements of its
    // values from `source`), IntegerOverflow when a block of 2^31 bytes or
    // more would be needed, and OutOfMemory when a block cannot be obtained;
    // no network is made and nothing leaks.
    TBrelvikOf(std::int16_t NumInputs, std::int16_t NumHidden, std::int16_t NumOutputs, double LearningRate,
               RandomSource& source = RandomSource::Global());
    // Releases the ten arrays.
    ~TBrelvikOf();

    // Deep copy: the copy owns arrays of its own with the same values. Throws
    // OutOfMemory when a block cannot be obtained; an assignment that throws
    // leaves the target unchanged.
    TBrelvikOf(const TBrelvikOf& other);
    TBrelvikOf& operator=(const TBrelvikOf& other);
    // Takes the arrays over; the moved-from network is left with sizes 0.
    TBrelvikOf(TBrelvikOf&& other) noexcept;
    TBrelvikOf& operator=(TBrelvikOf&& other) noexcept;

    // Starts the network afresh from the next values of `source`: zeroes
    // every array (inputs, activations, targets, deltas), then draws each
    // threshold and weight as u - 0.5 for the next value u of `source`, in
    // this order: hidden thresholds, output thresholds, input-to-hidden
    // weights, hidden-to-output weights, each in element order. It takes
    // NumHidden + NumOutputs + NumInputs x NumHidden + NumHidden x NumOutputs
    // values, so a second call gives new weights, not the first ones again.
    // Throws RangeError on reaching element MaxElements of an array, which
    // only the constructor can meet: no network holds a larger array.
    void Reset(RandomSource& source = RandomSource::Global());

    // Inputs[Index] := Value. Throws RangeError unless 0 <= Index < NumInputs,
    // and then unless Value is finite. Index may be of any integer type; one
    // outside the layer is an error whatever its value, never cut to 16 bits.
    template <std::integral Integer>
    void SetInput(Integer Index, double Value)
    {
        const std::size_t index = Checked(Index, numInputs_, "SetInput");
        Data(kInputs)[index] = Finite(Value, "SetInput");
    }
    // Targets[Index] := Value. Throws RangeError unless 0 <= Index < NumOutputs,
    // and then unless Value is finite. Index as for SetInput.
    template <std::integral Integer>
    void SetTarget(Integer Index, double Value)
    {
        const std::size_t index = Checked(Index, numOutputs_, "SetTarget");
        Data(kTargets)[index] = Finite(Value, "SetTarget");
    }
    // Returns Outputs[Index]. Throws RangeError unless 0 <= Index < NumOutputs.
    // Index as for SetInput.
    template <std::integral Integer>
    double GetOutput(Integer Index) const
    {
        return blocks_[kOutputs][Checked(Index, numOutputs_, "GetOutput")];
    }

    // Inputs := values, all of them. Throws RangeError, changing nothing,
    // unless values holds NumInputs values, every one finite.
    void SetInputs(std::span<const double> values);
    // Targets := values, all of them. Throws RangeError, changing nothing,
    // unless values holds NumOutputs values, every one finite.
    void SetTargets(std::span<const double> values);

    // One training step on a pattern: SetInputs(inputs), SetTargets(targets),
    // Propagate and BackPropagate, with the same bits, as one operation that
    // either completes or raises and changes nothing (RangeError as
    // SetInputs and SetTargets raise it, FloatOverflow as Propagate and
    // BackPropagate do). Returns the pattern's squared error before the
    // step: the sum over k ascending of (Outputs[k] - targets[k])^2, in
    // double, from the outputs of this step's forward pass. Allocates nothing.
    // `inputs` may be Inputs() and `targets` Targets(); neither may lie in
    // another of this network's arrays.
    double Train(std::span<const double> inputs, std::span<const double> targets);

    // The logistic function 1 / (1 + e^-x), formed in Intermediate. Throws
    // FloatOverflow when e^-x exceeds the long double range (x below about
    // -11356.52); below about -745.13 (-709.78 with double intermediates)
    // the result is 0.0.
    static double Sigmoid(double x);

    // Recomputes Hidden from Inputs, then Outputs from Hidden: first every
    // hidden unit in ascending order, then every output unit in ascending
    // order. Allocates nothing. Throws FloatOverflow when a unit's sigmoid
    // argument (weighted sum minus threshold) is below about -11356.52, as
    // Sigmoid does, or is not finite, which only a sum beyond the double
    // range gives (or a value that is not finite, read by LoadNetwork);
    // weights and inputs of ordinary size give neither. A Propagate that
    // raises leaves Hidden and Outputs as they were: it forms the new values
    // in storage obtained with the network and stores them only once every
    // unit is done.
    void Propagate();

    // Does one step of on-line gradient descent towards Targets, using the
    // activations of the last Propagate (it does not recompute them): output
    // error terms, hidden-to-output weights and output thresholds, hidden
    // error terms from the weights as just updated, input-to-hidden weights
    // and hidden thresholds. Allocates nothing. Throws FloatOverflow, before
    // storing anything, when any of the error terms, weights or thresholds it
    // would store is not finite (a rate of 1e308 gets there on the first
    // step); a BackPropagate that raises leaves every array as it was. The
    // check costs a few operations per unit while the weights stay far from
    // the double range, and a second pass over the step where they do not or
    // after LoadNetwork (whose inputs and activations may be anything).
    void BackPropagate();

    std::int16_t NumInputs() const noexcept { return numInputs_; }
    std::int16_t NumHidden() const noexcept { return numHidden_; }
    std::int16_t NumOutputs() const noexcept { return numOutputs_; }
    double LearningRate() const noexcept { return learningRate_; }

    // NumInputs values.
    std::span<const double> Inputs() const noexcept { return View(kInputs); }
    // NumHidden activations of the last Propagate.
    std::span<const double> Hidden() const noexcept { return View(kHidden); }
    // NumOutputs activations of the last Propagate.
    std::span<const double> Outputs() const noexcept { return View(kOutputs); }
    // NumHidden values, subtracted from each hidden unit's weighted sum.
    std::span<const double> HiddenThresholds() const noexcept { return View(kHiddenThresholds); }
    // NumOutputs values, subtracted from each output unit's weighted sum.
    std::span<const double> OutputThresholds() const noexcept { return View(kOutputThresholds); }
    // NumInputs x NumHidden, sending unit as the row: input i to hidden j at i * NumHidden + j.
    std::span<const double> InputHiddenWeights() const noexcept { return View(kInputHiddenWeights); }
    // NumHidden x NumOutputs, sending unit as the row: hidden j to output k at j * NumOutputs + k.
    std::span<const double> HiddenOutputWeights() const noexcept { return View(kHiddenOutputWeights); }
    // NumOutputs desired outputs for the next BackPropagate.
    std::span<const double> Targets() const noexcept { return View(kTargets); }
    // NumHidden error terms of the last BackPropagate.
    std::span<const double> HiddenDeltas() const noexcept { return View(kHiddenDeltas); }
    // NumOutputs error terms of the last BackPropagate.
    std::span<const double> OutputDeltas() const noexcept { return View(kOutputDeltas); }

private:
    // The ten arrays, in the order of kNetworkArrays.
    enum Field : std::size_t {
        kInputs,
        kHidden,
        kOutputs,
        kHiddenThresholds,
        kOutputThresholds,
        kInputHiddenWeights,
        kHiddenOutputWeights,
        kTargets,
        kHiddenDeltas,
        kOutputDeltas,
        kFieldCount
    };

    struct BlockRelease {
        void operator()(double* block) const noexcept;
    };
    using Block = std::unique_ptr<double[], BlockRelease>;

    struct Unfilled {};
    // Stores the sizes and obtains the arrays, leaving their contents undefined.
    TBrelvikOf(std::int16_t NumInputs, std::int16_t NumHidden, std::int16_t NumOutputs, double LearningRate, Unfilled);

    void AllocateArrays();
    void FreeArrays() noexcept;
    std::size_t Count(Field field) const noexcept;
    std::span<const double> View(Field field) const noexcept { return {blocks_[field].get(), Count(field)}; }
    double* Data(Field field) noexcept { return blocks_[field].get(); }
    // The blocks of Hidden and Outputs are three times their arrays' length.
    // In the second part Propagate forms a layer's sums and the new hidden
    // activations before it stores them, and BackPropagate its error terms;
    // in the third Train forms the new outputs and BackPropagate checks a
    // step that its bound cannot tell.
    double* Working(Field field) noexcept { return blocks_[field].get() + Count(field); }
    double* Spare(Field field) noexcept { return blocks_[field].get() + 2 * Count(field); }
    static double Finite(double value, const char* operation)
    {
        if (!std::isfinite(value)) [[unlikely]] {
            NotFinite(operation, value);
        }
        return value;
    }
    // The accessors are inline, as they are called once per unit per pattern.
    template <std::integral Index>
    static std::size_t Checked(Index index, std::int16_t size, const char* operation)
    {
        if (!(std::cmp_greater_equal(index, 0) && std::cmp_less(index, size))) [[unlikely]] {
            if constexpr (std::is_signed_v<Index>) {
                OutsideLayer(operation, static_cast<long long>(index), size);
            } else {
                OutsideLayer(operation, static_cast<unsigned long long>(index), size);
            }
        }
        return std::size_t(index);
    }
    // Throw the RangeErrors of the checks above, out of line.
    [[noreturn]] static void NotFinite(const char* operation, double value);
    [[noreturn]] static void OutsideLayer(const char* operation, long long index, std::int16_t size);
    [[noreturn]] static void OutsideLayer(const char* operation, unsigned long long index, std::int16_t size);
    // Checks a whole vector of `what` ("inputs", "targets") for an operation:
    // its size, then (CheckFinite) its values.
    static void CheckVector(std::span<const double> values, std::int16_t size, const char* operation, const char* what);
    static void CheckSize(std::span<const double> values, std::int16_t size, const char* operation, const char* what);
    static void CheckFinite(std::span<const double> values, const char* operation, const char* what);
    // The forward pass from the inputs x: the hidden activations into the
    // working part of Hidden, the output activations into `outputs`; false,
    // with `outputs` as it was, when a unit overflows.
    // The inputs of x that are not 0.0, listed in the working part of Inputs,
    // and their count in rows (from numInputs_); nullptr, rows unchanged,
    // when every row is to be visited.
    const std::uint32_t* NonZeroInputs(const double* x, std::size_t& rows) noexcept;
    bool Forward(const double* x, double* outputs);
    // The training step from inputs x, activations h and y and targets t;
    // false, storing nothing, when a value it would store is not finite.
    bool Step(const double* x, const double* h, const double* y, const double* t);

    friend TBrelvikOf LoadNetwork<Intermediate>(std::istream& in);

    std::int16_t numInputs_;
    std::int16_t numHidden_;
    std::int16_t numOutputs_;
    double learningRate_;
    std::array<Block, kFieldCount> blocks_{};
    // What BackPropagate knows of the weights' magnitudes between steps, to
    // tell cheaply that a step stays finite; +infinity for nothing (after
    // LoadNetwork).
    double weightBound_;
    // Every input-to-hidden weight is finite and none is -0.0 (after Reset
    // and from step to step; LoadNetwork looks), so that the double
    // variant may skip the inputs that are 0.0: their terms add nothing to a
    // sum and their weights keep their bits.
    bool zeroInputsSkipped_;
};

// One of the ten arrays of a network: its name, the accessor that reads it
// and its length.
template <typename Intermediate>
struct NetworkArray {
    std::string_view name;
    std::span<const double> (TBrelvikOf<Intermediate>::*values)() const noexcept;
    ArrayLength length;
};

// The ten arrays in field order, the order in which a network obtains them,
// SaveNetwork writes them and Fingerprint hashes them.
template <typename Intermediate>
inline constexpr std::array<NetworkArray<Intermediate>, 10> kNetworkArrays = {{
    {"Inputs", &TBrelvikOf<Intermediate>::Inputs, ArrayLength::kInputs},
    {"Hidden", &TBrelvikOf<Intermediate>::Hidden, ArrayLength::kHidden},
    {"Outputs", &TBrelvikOf<Intermediate>::Outputs, ArrayLength::kOutputs},
    {"HiddenThresholds", &TBrelvikOf<Intermediate>::HiddenThresholds, ArrayLength::kHidden},
    {"OutputThresholds", &TBrelvikOf<Intermediate>::OutputThresholds, ArrayLength::kOutputs},
    {"InputHiddenWeights", &TBrelvikOf<Intermediate>::InputHiddenWeights, ArrayLength::kInputsTimesHidden},
    {"HiddenOutputWeights", &TBrelvikOf<Intermediate>::HiddenOutputWeights, ArrayLength::kHiddenTimesOutputs},
    {"Targets", &TBrelvikOf<Intermediate>::Targets, ArrayLength::kOutputs},
    {"HiddenDeltas", &TBrelvikOf<Intermediate>::HiddenDeltas, ArrayLength::kHidden},
    {"OutputDeltas", &TBrelvikOf<Intermediate>::OutputDeltas, ArrayLength::kOutputs},
}};

extern template class TBrelvikOf<long double>;
extern template class TBrelvikOf<double>;

// The network with extended-precision intermediates.
using TBrelvik = TBrelvikOf<long double>;
// The same network with double intermediates.
using TBrelvikDouble = TBrelvikOf<double>;

}  // namespace brelvik
