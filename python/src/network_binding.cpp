/*
 * Exposes both network precisions to Python as one class, Network, which holds either a
 * TBrelvikDouble or a TBrelvik in a variant and forwards each call through std::visit to whichever
 * it holds. Inputs arrive as NumPy vectors and are copied into std::vector while the interpreter
 * lock is held. Results go back as new NumPy arrays. Construction checks the sizes, the random
 * state and the variant name before building the network, and load_network makes the same choice
 * of precision for a saved file. BindNetwork registers the class, its read-only properties and the
 * tuple ARRAY_NAMES on the module.
 */
#include "network_binding.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include "brelvik/brelvik.h"
#include "brelvik/fingerprint.h"
#include "brelvik/random_source.h"
#include "brelvik/storage.h"

namespace py = pybind11;

namespace brelvik::python {
namespace {

using Variant = std::variant<TBrelvikDouble, TBrelvik>;
using Vector = py::array_t<double, py::array::c_style | py::array::forcecast>;

// A network shared with Python. Python threads may call it at once (training
// lets go of the interpreter lock), so every call holds `mutex` for its whole
// operation, as the class asks of threads that share a network. A call takes
// the interpreter lock first and the mutex second, and never asks for the
// interpreter lock while it holds the mutex, so the two cannot deadlock.
class Network {
public:
    // Takes a network that is already built, as load_network does; the alternative held fixes the
    // precision for the object's whole life.
    explicit Network(Variant net) : net_(std::move(net)) {}

    Network(long long inputs, long long hidden, long long outputs, double rate, const std::string& variant,
            const py::object& randomState)
        : net_(Make(inputs, hidden, outputs, rate, variant, randomState))
    {
    }

    // Trains on one pattern and returns what the held network's Train returns. Both vectors are
    // copied while the interpreter lock is still held, because they are NumPy buffers; training
    // then touches only the copies.
    double Train(const Vector& x, const Vector& t)
    {
        const std::vector<double> inputs = Copy(x);
        const std::vector<double> targets = Copy(t);
        py::gil_scoped_release released;
        std::lock_guard lock(mutex_);
        return std::visit([&](auto& net) { return net.Train(inputs, targets); }, net_);
    }

    // Sets the inputs, propagates and copies the outputs under one lock, so no other thread's
    // SetInputs or Train can come between the three steps.
    py::array_t<double> Propagate(const Vector& x)
    {
        const std::vector<double> inputs = Copy(x);
        std::vector<double> outputs;
        {
            // At the end of this scope the mutex is dropped first and the interpreter lock is
            // taken back second (destruction runs in reverse order), and the NumPy array built
            // below needs that lock.
            py::gil_scoped_release released;
            std::lock_guard lock(mutex_);
            std::visit(
                [&](auto& net) {
                    net.SetInputs(inputs);
                    net.Propagate();
                    outputs.assign(net.Outputs().begin(), net.Outputs().end());
                },
                net_);
        }
        // This constructor is given no base object, so it copies the data, and the returned array
        // outlives the local vector.
        return py::array_t<double>(py::ssize_t(outputs.size()), outputs.data());
    }

    // A copy of the array called `name` (one of kNetworkArrays), a matrix
    // with the sending unit as the row for the weights.
    py::array_t<double> Array(const std::string& name) const
    {
        // The interpreter lock stays held here as well, since the copy is a NumPy array; only the
        // mutex is taken on top of it.
        std::lock_guard lock(mutex_);
        return std::visit(
            [&](const auto& net) -> py::array_t<double> {
                using Net = std::decay_t<decltype(net)>;
                for (const auto& array : kNetworkArrays<typename Intermediate<Net>::type>) {
                    if (array.name != name) {
                        continue;
                    }
                    const std::span<const double> values = (net.*array.values)();
                    std::vector<py::ssize_t> shape{py::ssize_t(values.size())};
                    // Weight arrays get two dimensions: 3 inputs and 4 hidden units turn a span of
                    // 12 values into a 3 by 4 matrix. Every other array stays one-dimensional,
                    // with the span's length.
                    if (array.length == ArrayLength::kInputsTimesHidden) {
                        shape = {net.NumInputs(), net.NumHidden()};
                    } else if (array.length == ArrayLength::kHiddenTimesOutputs) {
                        shape = {net.NumHidden(), net.NumOutputs()};
                    }
                    py::array_t<double> copy(shape);
                    std::copy(values.begin(), values.end(), copy.mutable_data());
                    // Marked read-only so that writing into it raises in Python instead of seeming
                    // to change the network, from which the copy is detached.
                    copy.attr("flags").attr("writeable") = false;
                    return copy;
                }
                // Reached only when no entry of the table has this name.
                throw py::key_error("no network array '" + name + "'");
            },
            net_);
    }

    void Save(const std::string& path) const
    {
        std::lock_guard lock(mutex_);
        // Saves under the lock, so the file holds one consistent state even while another thread
        // trains.
        std::visit([&](const auto& net) { SaveNetworkFile(path, net); }, net_);
    }

    std::uint64_t Fingerprint() const
    {
        std::lock_guard lock(mutex_);
        return std::visit([](const auto& net) { return brelvik::Fingerprint(net); }, net_);
    }

    // Each size goes through Size, which takes the member of both types because the two network
    // classes are distinct types.
    int NumInputs() const { return Size(&TBrelvikDouble::NumInputs, &TBrelvik::NumInputs); }
    int NumHidden() const { return Size(&TBrelvikDouble::NumHidden, &TBrelvik::NumHidden); }
    int NumOutputs() const { return Size(&TBrelvikDouble::NumOutputs, &TBrelvik::NumOutputs); }
    double Rate() const
    {
        std::lock_guard lock(mutex_);
        return std::visit([](const auto& net) { return net.LearningRate(); }, net_);
    }
    // Index 0 is TBrelvikDouble, the first alternative of Variant. This reads only which
    // alternative is held.
    std::string VariantName() const { return net_.index() == 0 ? "double" : "extended"; }

private:
    // Declared but not defined for other types, so only TBrelvikOf instantiations can be looked up
    // in Array.
    template <typename Net>
    struct Intermediate;
    template <typename I>
    struct Intermediate<TBrelvikOf<I>> {
        using type = I;
    };

    // Calls the member that matches the alternative held and widens its int16 result to int.
    int Size(std::int16_t (TBrelvikDouble::*ofDouble)() const noexcept,
             std::int16_t (TBrelvik::*ofExtended)() const noexcept) const
    {
        std::lock_guard lock(mutex_);
        return net_.index() == 0 ? (std::get<0>(net_).*ofDouble)() : (std::get<1>(net_).*ofExtended)();
    }

    static std::vector<double> Copy(const Vector& values)
    {
        // forcecast has already converted other dtypes to double, and c_style has made the data
        // contiguous, so only the shape is left to check; a 2 by 3 array raises instead of being
        // read as six values.
        if (values.ndim() != 1) {
            throw RangeError("expected a vector (one dimension), got " + std::to_string(values.ndim()) + " dimensions");
        }
        return {values.data(), values.data() + values.size()};
    }

    static std::int16_t Size16(long long size, const char* what)
    {
        // Checks before narrowing, so that 40000, for example, raises instead of wrapping around
        // in the int16.
        if (size < std::numeric_limits<std::int16_t>::min() || size > std::numeric_limits<std::int16_t>::max()) {
            throw RangeError(std::string("Network: ") + what + " " + std::to_string(size) + " outside 0..32767");
        }
        return std::int16_t(size);
    }

    static Variant Make(long long inputs, long long hidden, long long outputs, double rate, const std::string& variant,
                        const py::object& randomState)
    {
        const std::int16_t numInputs = Size16(inputs, "NumInputs");
        const std::int16_t numHidden = Size16(hidden, "NumHidden");
        const std::int16_t numOutputs = Size16(outputs, "NumOutputs");
        // None draws from the process-wide source, as the C++ constructor's
        // default does; a whole number is the state of a source of its own.
        std::optional<RandomSource> own;
        // cast raises when the object is not a whole number. The range check keeps the value
        // within the uint32 state that the source is built from.
        if (!randomState.is_none()) {
            const auto state = randomState.cast<long long>();
            if (state < 0 || state > std::numeric_limits<std::uint32_t>::max()) {
                throw RangeError("Network: random_state " + std::to_string(state) + " outside 0..4294967295");
            }
            own.emplace(std::uint32_t(state));
        }
        // own lives until Make returns, so it outlasts the network constructor call that uses it.
        RandomSource& source = own ? *own : RandomSource::Global();
        // The variant name picks the precision. Any other string raises, but only after the sizes
        // and the random state have passed their checks.
        if (variant == "double") {
            return TBrelvikDouble(numInputs, numHidden, numOutputs, rate, source);
        }
        if (variant == "extended") {
            return TBrelvik(numInputs, numHidden, numOutputs, rate, source);
        }
        throw RangeError("Network: variant '" + variant + "' is neither 'double' nor 'extended'");
    }

    Variant net_;
    mutable std::mutex mutex_;
};

// Reads the file as double or long double according to the variant name and wraps the loaded
// network in a new Network.
std::unique_ptr<Network> Load(const std::string& path, const std::string& variant)
{
    if (variant == "double") {
        return std::make_unique<Network>(LoadNetworkFile<double>(path));
    }
    if (variant == "extended") {
        return std::make_unique<Network>(LoadNetworkFile<long double>(path));
    }
    throw RangeError("load_network: variant '" + variant + "' is neither 'double' nor 'extended'");
}

}  // namespace

void BindNetwork(py::module_& module)
{
    std::vector<std::string> names;
    // The names come from the double table; the tuple lets Python list the names that array()
    // looks up.
    for (const auto& array : kNetworkArrays<double>) {
        names.emplace_back(array.name);
    }
    module.attr("ARRAY_NAMES") = py::tuple(py::cast(names));

    // variant defaults to "double", and random_state defaults to None, which means the
    // process-wide source.
    py::class_<Network>(module, "Network")
        .def(py::init<long long, long long, long long, double, const std::string&, const py::object&>(),
             py::arg("inputs"), py::arg("hidden"), py::arg("outputs"), py::arg("rate"), py::arg("variant") = "double",
             py::arg("random_state") = py::none())
        .def("train", &Network::Train, py::arg("x"), py::arg("t"))
        .def("propagate", &Network::Propagate, py::arg("x"))
        .def("array", &Network::Array, py::arg("name"))
        .def("save", &Network::Save, py::arg("path"))
        .def("fingerprint", &Network::Fingerprint)
        .def_property_readonly("num_inputs", &Network::NumInputs)
        .def_property_readonly("num_hidden", &Network::NumHidden)
        .def_property_readonly("num_outputs", &Network::NumOutputs)
        .def_property_readonly("rate", &Network::Rate)
        .def_property_readonly("variant", &Network::VariantName);
    // Load returns a unique_ptr, so Python takes ownership of the new Network.
    module.def("load_network", &Load, py::arg("path"), py::arg("variant") = "double");
}

}  // namespace brelvik::python
