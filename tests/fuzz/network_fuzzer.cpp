// Drives the network's public interface with arbitrary sizes, rates, indices,
// values and call sequences, and checks every outcome against what the class
// promises: which error each call raises, what it stores, and what it leaves
// alone; that a call that raises leaves the network exactly as it was; and
// that no network ever holds a value that is not finite. Any other exception,
// a broken promise or a sanitizer report is a finding.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "brelvik/brelvik.h"

namespace {

using brelvik::RandomSource;

// Sizes whose blocks would hold more than this many elements are shrunk, so
// that no run asks for more than a few megabytes. Sizes that fail before their
// large block is obtained (negative, or a product of 2^28 or more) are kept.
constexpr std::int64_t kMaxProduct = 300'000;
// Each size is at most 32767, so a product can reach about 1.07e9. A block of 2^28 doubles is 2^31
// bytes, which is where construction must raise IntegerOverflow. For example, 20000 × 20000 = 4e8
// is at least 268,435,456, so that size is expected to fail.
constexpr std::int64_t kOverflowProduct = std::int64_t{1} << 28;
// Each call costs about one unit per element of the network it works on; an
// input's calls stop once they have cost this much, so no input runs long.
constexpr std::int64_t kWorkPerInput = 1'000'000;
// Sigmoid must work above this argument and must raise FloatOverflow below the
// other; e^-x leaves the long double range at -16384 ln 2 = -11356.52...
constexpr double kSigmoidSafe = -11356.5;
// Arguments between this and kSigmoidSafe lie around the true boundary and are not checked, so
// rounding in the library's test cannot decide a finding.
constexpr double kSigmoidOverflows = -11356.6;

// Aborting makes libFuzzer record the input as a crash. [[noreturn]] lets RequireThrows end on it
// without a return.
[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "broken promise: %s\n", what);
    std::abort();
}

// Each check in this file reports through Fail, with the promise it names.
void Require(bool holds, const char* what)
{
    if (!holds) {
        Fail(what);
    }
}

// Returns only when the call throws ExpectedError. A normal return is a finding, and any other
// exception leaves the fuzz target uncaught, which is also reported.
template <typename ExpectedError, typename Call>
void RequireThrows(Call&& call, const char* what)
{
    try {
        call();
    } catch (const ExpectedError&) {
        return;
    }
    Fail(what);
}

// Compares bit patterns, so -0.0 differs from 0.0 and a NaN equals a NaN with the same payload,
// where == would get both cases wrong.
bool SameBits(double a, double b)
{
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// std::ranges::equal also fails when the lengths differ, so arrays of different sizes never match.
bool SameBits(std::span<const double> a, std::span<const double> b)
{
    return std::ranges::equal(a, b, [](double x, double y) { return SameBits(x, y); });
}

// Values come from three sources: named edge cases (signed zeros, NaN, infinities, extremes, the
// smallest subnormal), any 64-bit pattern including NaN payloads, or a plain number in [-1000,
// 1000].
double ConsumeValue(FuzzedDataProvider& data)
{
    static constexpr std::array kSpecial{0.0,
                                         -0.0,
                                         1.0,
                                         0.2,
                                         -1.0,
                                         0.5,
                                         0.1,
                                         0.9,
                                         std::numeric_limits<double>::quiet_NaN(),
                                         std::numeric_limits<double>::infinity(),
                                         -std::numeric_limits<double>::infinity(),
                                         std::numeric_limits<double>::max(),
                                         std::numeric_limits<double>::lowest(),
                                         std::numeric_limits<double>::denorm_min(),
                                         -745.2,
                                         -11356.52,
                                         1e300,
                                         -1e300};
    // One range read picks the source, so every value costs at least this choice from the input.
    switch (data.ConsumeIntegralInRange(0, 2)) {
    case 0:
        return data.PickValueInArray(kSpecial);
    case 1:
        return std::bit_cast<double>(data.ConsumeIntegral<std::uint64_t>());
    default:
        return data.ConsumeFloatingPointInRange(-1000.0, 1000.0);
    }
}

// What construction with these sizes and this rate must do: 0 success, 1
// RangeError, 2 IntegerOverflow.
int ExpectedConstruction(std::int16_t inputs, std::int16_t hidden, std::int16_t outputs, double rate)
{
    // A negative size or a rate that is not finite is tested first, so a size like -1 with a huge
    // product still expects RangeError rather than IntegerOverflow.
    if (inputs < 0 || hidden < 0 || outputs < 0 || !std::isfinite(rate)) {
        return 1;
    }
    // Only the two weight blocks, inputs × hidden and hidden × outputs, are tested, and in 64
    // bits, so 32767 × 32767 cannot overflow the check itself.
    if (std::int64_t{inputs} * hidden >= kOverflowProduct || std::int64_t{hidden} * outputs >= kOverflowProduct) {
        return 2;
    }
    return 0;
}

// True when construction will succeed within kMaxProduct, or will be refused before allocating.
// For example, 1000 × 1000 = 1e6 is neither, so Construct shrinks it.
bool Affordable(std::int16_t inputs, std::int16_t hidden, std::int16_t outputs)
{
    if (inputs < 0 || hidden < 0 || outputs < 0) {
        return true;
    }
    const std::int64_t first = std::int64_t{inputs} * hidden;
    if (first >= kOverflowProduct) {
        return true;
    }
    const std::int64_t second = std::int64_t{hidden} * outputs;
    // A first block within budget is not enough. The second must also be small, or large enough to
    // be refused before any allocation.
    return first <= kMaxProduct && (second <= kMaxProduct || second >= kOverflowProduct);
}

// Checks a network straight after construction or Reset against the source state before and after.
// The replay relies on RandomSource copies producing the same sequence.
template <typename Net>
void RequireFresh(const Net& net, const RandomSource& before, const RandomSource& after)
{
    const auto zero = [](std::span<const double> values) {
        return std::ranges::all_of(values, [](double v) { return SameBits(0.0, v); });
    };
    const auto drawn = [](std::span<const double> values) {
        return std::ranges::all_of(values, [](double v) { return v >= -0.5 && v < 0.5; });
    };
    // The comparison is bitwise, so a stored -0.0 counts as a broken promise too.
    Require(zero(net.Inputs()) && zero(net.Hidden()) && zero(net.Outputs()) && zero(net.Targets()) &&
                zero(net.HiddenDeltas()) && zero(net.OutputDeltas()),
            "a fresh network holds zeros outside its thresholds and weights");
    Require(drawn(net.HiddenThresholds()) && drawn(net.OutputThresholds()) && drawn(net.InputHiddenWeights()) &&
                drawn(net.HiddenOutputWeights()),
            "thresholds and weights lie in [-0.5, 0.5)");
    // The source moved on by exactly one draw per threshold and weight.
    RandomSource replay = before;
    // For example, with 2 inputs, 3 hidden and 1 output, this is 3 + 1 + 6 + 3 = 13 draws.
    const std::size_t draws = net.HiddenThresholds().size() + net.OutputThresholds().size() +
                              net.InputHiddenWeights().size() + net.HiddenOutputWeights().size();
    for (std::size_t d = 0; d < draws; ++d) {
        replay.Next();
    }
    Require(replay.State() == after.State(), "Reset draws one value per threshold and weight");
}

// Compares sizes, rate and every array bit for bit. The message parameter lets Guarded reuse this
// with its own promise.
template <typename Net>
void RequireSame(const Net& a, const Net& b, const char* what = "a copy has the original's sizes, rate and values")
{
    Require(a.NumInputs() == b.NumInputs() && a.NumHidden() == b.NumHidden() && a.NumOutputs() == b.NumOutputs() &&
                SameBits(a.LearningRate(), b.LearningRate()) && SameBits(a.Inputs(), b.Inputs()) &&
                SameBits(a.Hidden(), b.Hidden()) && SameBits(a.Outputs(), b.Outputs()) &&
                SameBits(a.HiddenThresholds(), b.HiddenThresholds()) &&
                SameBits(a.OutputThresholds(), b.OutputThresholds()) &&
                SameBits(a.InputHiddenWeights(), b.InputHiddenWeights()) &&
                SameBits(a.HiddenOutputWeights(), b.HiddenOutputWeights()) && SameBits(a.Targets(), b.Targets()) &&
                SameBits(a.HiddenDeltas(), b.HiddenDeltas()) && SameBits(a.OutputDeltas(), b.OutputDeltas()),
            what);
}

// No array of `net` holds a NaN or an infinity.
template <typename Net>
void RequireFinite(const Net& net)
{
    // Step calls this on both slots after each operation other than construction.
    const auto finite = [](std::span<const double> values) {
        return std::ranges::all_of(values, [](double v) { return std::isfinite(v); });
    };
    Require(std::isfinite(net.LearningRate()) && finite(net.Inputs()) && finite(net.Hidden()) &&
                finite(net.Outputs()) && finite(net.HiddenThresholds()) && finite(net.OutputThresholds()) &&
                finite(net.InputHiddenWeights()) && finite(net.HiddenOutputWeights()) && finite(net.Targets()) &&
                finite(net.HiddenDeltas()) && finite(net.OutputDeltas()),
            "a network holds finite values only");
}

// Runs `call` on `net`; if it raises, the network must be exactly as before.
template <typename Net, typename Call>
void Guarded(Net& net, Call&& call)
{
    // The copy relies on the copy constructor, which case 6 of Step checks separately. Only
    // brelvik::Error is inspected; other exceptions pass through and surface as findings.
    const Net before(net);
    try {
        call();
    } catch (const brelvik::Error&) {
        RequireSame(before, net, "a call that raises leaves the network as it was");
        // Rethrown so that callers can accept only the error they expect, such as FloatOverflow.
        throw;
    }
}

template <typename Net>
void RequireEmpty(const Net& net)
{
    // Only the sizes and three arrays are checked, so other arrays of a moved-from network may
    // hold anything.
    Require(net.NumInputs() == 0 && net.NumHidden() == 0 && net.NumOutputs() == 0 && net.Inputs().empty() &&
                net.InputHiddenWeights().empty() && net.HiddenOutputWeights().empty(),
            "a moved-from network has sizes 0");
}

// Whether every value one training step would store is finite, from the
// step's plain loops in intermediate type T (the network promises their bits).
template <typename T, typename Net>
bool StepStaysFinite(const Net& net)
{
    // Recomputes BackPropagate's stores in the order it makes them. First come output deltas and
    // thresholds, then hidden deltas from the updated hidden-to-output weights, then
    // input-to-hidden weights. It keeps going after the first value that is not finite.
    const std::size_t inputs = net.Inputs().size();
    const std::size_t hidden = net.Hidden().size();
    const std::size_t outputs = net.Outputs().size();
    const T eta = T(net.LearningRate());
    bool finite = true;
    std::vector<double> outputDeltas(outputs);
    for (std::size_t k = 0; k < outputs; ++k) {
        const T y = T(net.Outputs()[k]);
        // Output delta is (y - t) · y · (1 - y). It is rounded to double as stored, so a long
        // double result past the double range becomes infinite.
        outputDeltas[k] = double((y - T(net.Targets()[k])) * y * (T(1.0) - y));
        finite = finite && std::isfinite(outputDeltas[k]) &&
                 std::isfinite(double(T(outputDeltas[k]) * eta + T(net.OutputThresholds()[k])));
    }
    std::vector<double> hiddenDeltas(hidden);
    for (std::size_t j = 0; j < hidden; ++j) {
        const T h = T(net.Hidden()[j]);
        double sum = 0.0;
        for (std::size_t k = 0; k < outputs; ++k) {
            // Weights are stored row-major, hidden by output. Each one moves by eta · delta_k ·
            // h_j.
            const double w = double(T(net.HiddenOutputWeights()[j * outputs + k]) - eta * T(outputDeltas[k]) * h);
            finite = finite && std::isfinite(w);
            // The sum uses the freshly updated weight and is rounded to double at each step, as an
            // accumulator held in double would be.
            sum = double(T(outputDeltas[k]) * T(w) + T(sum));
        }
        hiddenDeltas[j] = double(T(sum) * h * (T(1.0) - h));
        finite = finite && std::isfinite(hiddenDeltas[j]) &&
                 std::isfinite(double(T(hiddenDeltas[j]) * eta + T(net.HiddenThresholds()[j])));
    }
    for (std::size_t i = 0; i < inputs; ++i) {
        for (std::size_t j = 0; j < hidden; ++j) {
            // Weights are stored row-major, input by hidden, at i · hidden + j.
            finite = finite && std::isfinite(double(T(net.InputHiddenWeights()[i * hidden + j]) -
                                                    eta * T(hiddenDeltas[j]) * T(net.Inputs()[i])));
        }
    }
    return finite;
}

template <typename T>
struct IntermediateOf;
template <typename I>
struct IntermediateOf<brelvik::TBrelvikOf<I>> {
    using type = I;
};

// Holds two slots for networks and one random source shared by every construction. Each Step reads
// a slot, an operation and its operands from the input.
template <typename Net>
class Session {
public:
    // Keeps a reference, so `data` must outlive the session.
    explicit Session(FuzzedDataProvider& data) : data_(data) {}

    void Run()
    {
        // Stops when the input is used up or the work budget is reached, whichever comes first.
        while (data_.remaining_bytes() > 0 && work_ < kWorkPerInput) {
            Step();
        }
    }

private:
    // About the number of elements a call on `net` goes through.
    static std::int64_t Work(const Net& net)
    {
        // For example, 2 inputs, 3 hidden and 1 output give 6 + 3 + 3 + 1 + 2 = 15 units.
        return std::int64_t(net.InputHiddenWeights().size() + net.HiddenOutputWeights().size() +
                            net.HiddenThresholds().size() + net.OutputThresholds().size() + net.Inputs().size());
    }

    // Each call reads its own bool. A second call in cases 6 to 9 can therefore pick the same
    // slot, which exercises self-copy and self-move.
    std::optional<Net>& Slot() { return slots_[data_.ConsumeBool() ? 1 : 0]; }

    void Construct(std::optional<Net>& slot)
    {
        auto inputs = data_.ConsumeIntegral<std::int16_t>();
        auto hidden = data_.ConsumeIntegral<std::int16_t>();
        auto outputs = data_.ConsumeIntegral<std::int16_t>();
        if (!Affordable(inputs, hidden, outputs)) {
            // % keeps the sign, so -100 becomes -36. Negative sizes stay negative and still expect
            // RangeError, while positive sizes drop to 0 to 63.
            inputs = std::int16_t(inputs % 64);
            hidden = std::int16_t(hidden % 64);
            outputs = std::int16_t(outputs % 64);
        }
        const double rate = ConsumeValue(data_);
        const RandomSource before = source_;
        switch (ExpectedConstruction(inputs, hidden, outputs, rate)) {
        case 0:
            // The network draws its parameters from source_, and RequireFresh then compares
            // source_ with the copy taken before.
            slot.emplace(inputs, hidden, outputs, rate, source_);
            Require(slot->NumInputs() == inputs && slot->NumHidden() == hidden && slot->NumOutputs() == outputs &&
                        SameBits(rate, slot->LearningRate()),
                    "construction stores the sizes and the rate");
            RequireFresh(*slot, before, source_);
            break;
        case 1:
            // The temporary is thrown away if it is built. Reaching the end without the expected
            // error is itself a finding.
            RequireThrows<brelvik::RangeError>([&] { Net(inputs, hidden, outputs, rate, source_); },
                                               "a negative size or a rate that is not finite raises RangeError");
            break;
        default:
            RequireThrows<brelvik::IntegerOverflow>([&] { Net(inputs, hidden, outputs, rate, source_); },
                                                    "a block of 2^31 bytes or more raises IntegerOverflow");
            break;
        }
        // A refused construction must leave the shared source unchanged, so later constructions
        // draw the same values they would have drawn anyway.
        if (ExpectedConstruction(inputs, hidden, outputs, rate) != 0) {
            Require(source_.State() == before.State(), "a refused construction draws nothing");
        }
    }

    // SetInput or SetTarget: stores a finite value in range, raises
    // RangeError for an index outside the layer or a value that is not finite.
    void Store(Net& net, bool input)
    {
        // The index is signed, so negative indices are tried as well.
        const auto index = data_.ConsumeIntegral<std::int16_t>();
        const double value = ConsumeValue(data_);
        // The span is fetched again after the call rather than held from before it.
        const auto values = [&] { return input ? net.Inputs() : net.Targets(); };
        const auto store = [&] {
            Guarded(net, [&] { input ? net.SetInput(index, value) : net.SetTarget(index, value); });
        };
        if (index >= 0 && std::size_t(index) < values().size() && std::isfinite(value)) {
            store();
            Require(SameBits(value, values()[std::size_t(index)]), "an accessor stores its value");
        } else {
            // Guarded also requires a refused store to leave every array unchanged, including one
            // holding a NaN or an infinity.
            RequireThrows<brelvik::RangeError>(store,
                                               "an index outside the layer or a value that is not finite "
                                               "raises RangeError");
        }
    }

    void Load(const Net& net)
    {
        const auto index = data_.ConsumeIntegral<std::int16_t>();
        // Reads must match bit for bit, including the sign of zero.
        if (index >= 0 && std::size_t(index) < net.Outputs().size()) {
            Require(SameBits(net.Outputs()[std::size_t(index)], net.GetOutput(index)), "GetOutput reads Outputs");
        } else {
            RequireThrows<brelvik::RangeError>([&] { (void)net.GetOutput(index); },
                                               "an index outside the layer raises RangeError");
        }
    }

    void Propagate(Net& net)
    {
        // Copies are taken before the call, to show afterwards that targets and weights are not
        // written.
        const std::vector<double> targets(net.Targets().begin(), net.Targets().end());
        const std::vector<double> weights(net.InputHiddenWeights().begin(), net.InputHiddenWeights().end());
        try {
            Guarded(net, [&] { net.Propagate(); });
        } catch (const brelvik::FloatOverflow&) {
            // Guarded has already checked that the network is unchanged. Any other brelvik::Error
            // escapes and becomes a finding.
            return;
        }
        // A NaN activation fails this range test too.
        const auto activation = [](double v) { return v >= 0.0 && v <= 1.0; };
        Require(std::ranges::all_of(net.Hidden(), activation) && std::ranges::all_of(net.Outputs(), activation),
                "activations lie in [0, 1]");
        Require(SameBits(targets, net.Targets()) && SameBits(weights, net.InputHiddenWeights()),
                "Propagate writes only the activations");
    }

    // Raises FloatOverflow exactly when a value it would store is not
    // finite, and writes neither inputs, activations nor targets.
    void BackPropagate(Net& net)
    {
        const Net before(net);
        // The prediction is made before the call. The checks below test both directions: the call
        // raises only when a stored value would not be finite, and always does then.
        const bool finite = StepStaysFinite<typename IntermediateOf<Net>::type>(net);
        try {
            Guarded(net, [&] { net.BackPropagate(); });
        } catch (const brelvik::FloatOverflow&) {
            Require(!finite, "BackPropagate raises only for a value that would not be finite");
            return;
        }
        Require(finite, "BackPropagate raises for a value that would not be finite");
        Require(SameBits(before.Inputs(), net.Inputs()) && SameBits(before.Hidden(), net.Hidden()) &&
                    SameBits(before.Outputs(), net.Outputs()) && SameBits(before.Targets(), net.Targets()),
                "BackPropagate writes only error terms, weights and thresholds");
    }

    void Sigmoid()
    {
        const double x = ConsumeValue(data_);
        // A NaN fails both comparisons here, so it reaches the second branch, where the result
        // must also be NaN.
        if (x < kSigmoidOverflows) {
            RequireThrows<brelvik::FloatOverflow>([x] { (void)Net::Sigmoid(x); },
                                                  "Sigmoid below -16384 ln 2 raises FloatOverflow");
        } else if (x > kSigmoidSafe || std::isnan(x)) {
            const double y = Net::Sigmoid(x);
            Require(std::isnan(x) ? std::isnan(y) : (y >= 0.0 && y <= 1.0), "Sigmoid lies in [0, 1]");
        }
    }

    void Reset(Net& net)
    {
        // A new default source skips 0 to 4096 draws, so Reset can give weights that differ from
        // construction. The session's shared source is left untouched.
        RandomSource source;
        for (auto skip = data_.ConsumeIntegralInRange(0, 4096); skip > 0; --skip) {
            source.Next();
        }
        const RandomSource before = source;
        net.Reset(source);
        RequireFresh(net, before, source);
    }

    void Step()
    {
        std::optional<Net>& slot = Slot();
        // Operations 0 to 11 are possible. Operation 0, or an empty slot, always leads to
        // construction.
        const int operation = data_.ConsumeIntegralInRange(0, 11);
        // Each step costs at least one unit, so the budget also bounds runs of steps on empty
        // networks.
        ++work_;
        if (operation == 0 || !slot) {
            Construct(slot);
            if (slot) {
                work_ += Work(*slot);
            }
            return;
        }
        Net& net = *slot;
        work_ += Work(net);
        switch (operation) {
        case 1:
        case 2:
            Store(net, operation == 1);
            break;
        case 3:
            Load(net);
            break;
        case 4:
            Propagate(net);
            break;
        case 5:
            BackPropagate(net);
            break;
        case 6: {
            const Net copy(net);
            RequireSame(copy, net);
            // The copy is made first, so emplacing over the same slot, which destroys net, stays
            // defined. net is not used afterwards.
            Slot().emplace(copy);
            break;
        }
        case 7: {
            std::optional<Net>& other = Slot();
            if (other) {
                *other = net;  // Also assigns a network to itself.
                RequireSame(*other, net);
            }
            break;
        }
        case 8: {
            const Net copy(net);
            // Move construction must leave the source with sizes 0 while the taken network keeps
            // every value.
            Net taken(std::move(net));
            RequireEmpty(net);
            RequireSame(copy, taken);
            // The chosen slot may be the one just emptied, which then receives the network back.
            Slot().emplace(std::move(taken));
            break;
        }
        case 9: {
            std::optional<Net>& other = Slot();
            if (other) {
                const Net copy(net);
                // Self-move-assignment must keep the values, so emptiness is only required when
                // the two slots differ.
                const bool self = &*other == &net;
                *other = std::move(net);
                RequireSame(copy, *other);
                if (!self) {
                    RequireEmpty(net);
                }
            }
            break;
        }
        case 10:
            Reset(net);
            break;
        default:
            Sigmoid();
            break;
        }
        // Construction returns earlier, so this runs after the other operations, on both slots.
        for (const auto& held : slots_) {
            if (held) {
                RequireFinite(*held);
            }
        }
    }

    // The input the session reads its choices from; it is shared with each operation.
    FuzzedDataProvider& data_;
    // Shared by every construction, so how far it has advanced depends on the earlier networks'
    // sizes.
    RandomSource source_;
    // Empty at the start, so the first step on either slot always constructs.
    std::array<std::optional<Net>, 2> slots_;
    // Counts steps plus the size of each network worked on, compared against kWorkPerInput.
    std::int64_t work_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    FuzzedDataProvider data(bytes, size);
    // One bool picks a network type for the whole input, so every call in a session uses that
    // type's intermediate arithmetic.
    if (data.ConsumeBool()) {
        Session<brelvik::TBrelvik>(data).Run();
    } else {
        Session<brelvik::TBrelvikDouble>(data).Run();
    }
    return 0;
}
