#include "fitting_binding.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include "brelvik/atomic_file.h"
#include "brelvik/fingerprint.h"
#include "brelvik/fitting/fit.h"
#include "brelvik/fitting/model.h"
#include "brelvik/fitting/table.h"

namespace py = pybind11;

namespace brelvik::python {
namespace {

using Matrix = py::array_t<double, py::array::c_style | py::array::forcecast>;

// How the rows are named in the fitting library's messages.
constexpr const char* kSource = "the data";

// The columns of a table handed over from Python: numeric inputs, and either
// one class name per row or numeric targets.
//
// Today the fitting library reads numeric columns only, so the Python side
// hands over float64 matrices. Column kinds (text, dates, missing cells) are
// to enter here, the one place that builds a fitting::Table from Python's
// arrays.
fitting::Table MakeTable(const Matrix& x, const std::optional<std::vector<std::string>>& labels,
                         const std::optional<Matrix>& targets, const std::vector<std::string>& inputNames,
                         const std::vector<std::string>& targetNames)
{
    if (x.ndim() != 2 || std::size_t(x.shape(1)) != inputNames.size()) {
        throw py::value_error("the inputs must be a matrix with one column per input name");
    }
    fitting::Table table;
    table.source = kSource;
    table.rows = std::size_t(x.shape(0));
    table.inputNames = inputNames;
    table.inputs.assign(x.data(), x.data() + x.size());
    for (std::size_t row = 0; row < table.rows; ++row) {
        table.lines.push_back(std::int64_t(row) + 1);
    }
    const std::size_t inputs = inputNames.size();
    if (labels) {
        if (labels->size() != table.rows || targetNames.size() != 1) {
            throw py::value_error("one class name per row and one target name are needed");
        }
        table.target = fitting::TargetKind::Class;
        table.labels = *labels;
        table.targetNames = targetNames;
        table.targetColumns = {inputs + 1};
    } else if (targets) {
        if (targets->ndim() != 2 || std::size_t(targets->shape(0)) != table.rows ||
            std::size_t(targets->shape(1)) != targetNames.size()) {
            throw py::value_error("the targets must be a matrix with a row per input row and a column per name");
        }
        table.target = fitting::TargetKind::Numbers;
        table.targets.assign(targets->data(), targets->data() + targets->size());
        table.targetNames = targetNames;
        for (std::size_t k = 0; k < targetNames.size(); ++k) {
            table.targetColumns.push_back(inputs + 1 + k);
        }
    }
    return table;
}

// Calls the Python observer after every epoch, and checks for Ctrl+C. Runs
// in the fit's thread, which holds no interpreter lock: it takes the lock
// for the call. An exception in Python stops the fit and is raised again
// once the fit has returned.
class Observer {
public:
    explicit Observer(py::object callback) : callback_(std::move(callback)) {}

    fitting::EpochObserver Function()
    {
        return [this](const fitting::EpochReport& report) {
            py::gil_scoped_acquire acquired;
            try {
                if (PyErr_CheckSignals() != 0) {
                    throw py::error_already_set();
                }
                if (!callback_.is_none()) {
                    return callback_(report.epoch, report.trainingError, report.trainingAccuracy,
                                     report.validationError, report.validationAccuracy, report.best)
                        .cast<bool>();
                }
                return true;
            } catch (py::error_already_set& error) {
                raised_ = std::make_unique<py::error_already_set>(std::move(error));
                return false;
            }
        };
    }

    // Raises what the callback or Ctrl+C raised, if anything. (An error
    // not raised again, when the fit itself threw, is dropped with the
    // observer, which the caller destroys holding the interpreter lock.)
    void RaiseIfStopped()
    {
        if (raised_) {
            py::error_already_set error = std::move(*raised_);
            raised_.reset();
            throw error;
        }
    }

private:
    py::object callback_;
    std::unique_ptr<py::error_already_set> raised_;
};

// A fitted model shared with Python; the mutex guards it as the network's
// does (network_binding.cpp): prediction changes the network's activations.
class Model {
public:
    explicit Model(fitting::Model model) : model_(std::move(model)) {}

    void Resume(const Matrix& x, const std::optional<std::vector<std::string>>& labels,
                const std::optional<Matrix>& targets, std::int64_t epochs, const py::object& callback)
    {
        const fitting::Table table = MakeTable(x, labels, targets, InputNames(), TargetNames());
        Observer observer(callback);
        {
            py::gil_scoped_release released;
            std::lock_guard lock(mutex_);
            fitting::Resume(model_, table, epochs, observer.Function());
        }
        observer.RaiseIfStopped();
    }

    // The network's outputs for every row of `x`, one row each.
    py::array_t<double> Outputs(const Matrix& x)
    {
        if (x.ndim() != 2 || std::size_t(x.shape(1)) != model_.inputs.size()) {
            throw py::value_error("the inputs must be a matrix with " + std::to_string(model_.inputs.size()) +
                                  " columns");
        }
        const std::size_t rows = std::size_t(x.shape(0));
        const std::size_t outputs = model_.OutputCount();
        py::array_t<double> result({py::ssize_t(rows), py::ssize_t(outputs)});
        double* out = result.mutable_data();
        const double* in = x.data();
        const std::size_t inputs = model_.inputs.size();
        {
            py::gil_scoped_release released;
            std::lock_guard lock(mutex_);
            fitting::Prediction prediction;
            for (std::size_t row = 0; row < rows; ++row) {
                fitting::Predict(model_, {in + row * inputs, inputs}, prediction);
                std::copy(prediction.outputs.begin(), prediction.outputs.end(), out + row * outputs);
            }
        }
        return result;
    }

    // The numeric targets, in the data's units, for every row of `x`.
    py::array_t<double> Values(const Matrix& x)
    {
        py::array_t<double> outputs = Outputs(x);
        auto view = outputs.mutable_unchecked<2>();
        for (py::ssize_t row = 0; row < view.shape(0); ++row) {
            for (py::ssize_t k = 0; k < view.shape(1); ++k) {
                view(row, k) = model_.targets[std::size_t(k)].FromNetwork(view(row, k));
            }
        }
        return outputs;
    }

    std::string Text() const
    {
        std::lock_guard lock(mutex_);
        std::ostringstream out;
        fitting::SaveModel(out, model_);
        return std::move(out).str();
    }

    // Writes the model file as brelvik-trainer fit --save does: whole or not at all.
    void Save(const std::string& path) const
    {
        std::lock_guard lock(mutex_);
        AtomicFile file(path);
        fitting::SaveModel(file.Stream(), model_);
        file.Finish();
        file.Replace();
    }

    std::uint64_t NetworkFingerprint() const
    {
        std::lock_guard lock(mutex_);
        return std::visit([](const auto& net) { return Fingerprint(net); }, model_.network);
    }

    std::vector<std::string> InputNames() const
    {
        std::vector<std::string> names;
        for (const fitting::Scale& input : model_.inputs) {
            names.push_back(input.name);
        }
        return names;
    }

    std::vector<std::string> TargetNames() const
    {
        if (model_.IsClassifier()) {
            return {"class"};
        }
        std::vector<std::string> names;
        for (const fitting::Scale& target : model_.targets) {
            names.push_back(target.name);
        }
        return names;
    }

    const fitting::Model& Get() const { return model_; }

private:
    fitting::Model model_;
    mutable std::mutex mutex_;
};

fitting::FitOptions Options(int hidden, double rate, std::int64_t epochs, std::int64_t seed,
                            const std::string& variant, double validation)
{
    if (seed < 0 || seed > std::numeric_limits<std::uint32_t>::max()) {
        throw RangeError("fit: seed " + std::to_string(seed) + " outside 0..4294967295");
    }
    if (variant != "double" && variant != "extended") {
        throw RangeError("fit: variant '" + variant + "' is neither 'double' nor 'extended'");
    }
    fitting::FitOptions options;
    options.hidden = hidden;
    options.rate = rate;
    options.epochs = epochs;
    options.seed = std::uint32_t(seed);
    options.useDouble = variant == "double";
    options.validation = validation;
    return options;
}

std::unique_ptr<Model> Fit(const Matrix& x, const std::optional<std::vector<std::string>>& labels,
          const std::optional<Matrix>& targets, const std::vector<std::string>& inputNames,
          const std::vector<std::string>& targetNames, int hidden, double rate, std::int64_t epochs,
          std::int64_t seed, const std::string& variant, double validation, const py::object& callback)
{
    const fitting::FitOptions options = Options(hidden, rate, epochs, seed, variant, validation);
    const fitting::Table table = MakeTable(x, labels, targets, inputNames, targetNames);
    Observer observer(callback);
    std::optional<fitting::Model> model;
    {
        py::gil_scoped_release released;
        model.emplace(fitting::Fit(table, options, observer.Function()));
    }
    observer.RaiseIfStopped();
    return std::make_unique<Model>(std::move(*model));
}

std::unique_ptr<Model> FromText(const std::string& text, const std::string& source)
{
    std::istringstream in(text);
    return std::make_unique<Model>(fitting::LoadModel(in, source));
}

}  // namespace

void BindFitting(py::module_& module)
{
    py::class_<Model>(module, "Model")
        .def("resume", &Model::Resume, py::arg("x"), py::arg("labels"), py::arg("targets"), py::arg("epochs"),
             py::arg("observer") = py::none())
        .def("outputs", &Model::Outputs, py::arg("x"))
        .def("values", &Model::Values, py::arg("x"))
        .def("text", &Model::Text)
        .def("save", &Model::Save, py::arg("path"))
        .def("network_fingerprint", &Model::NetworkFingerprint)
        .def_property_readonly("input_names", &Model::InputNames)
        .def_property_readonly("target_names", &Model::TargetNames)
        .def_property_readonly("classes", [](const Model& m) { return m.Get().classes; })
        .def_property_readonly("is_classifier", [](const Model& m) { return m.Get().IsClassifier(); })
        .def_property_readonly("named", [](const Model& m) { return m.Get().named; })
        .def_property_readonly("hidden", [](const Model& m) { return m.Get().options.hidden; })
        .def_property_readonly("rate", [](const Model& m) { return m.Get().options.rate; })
        .def_property_readonly("epochs", [](const Model& m) { return m.Get().options.epochs; })
        .def_property_readonly("seed", [](const Model& m) { return m.Get().options.seed; })
        .def_property_readonly("validation", [](const Model& m) { return m.Get().options.validation; })
        .def_property_readonly("variant",
                               [](const Model& m) { return m.Get().options.useDouble ? "double" : "extended"; })
        .def_property_readonly("trained", [](const Model& m) { return m.Get().trained; })
        .def_property_readonly("random_state", [](const Model& m) { return m.Get().randomState; });

    const fitting::FitOptions defaults;
    module.attr("DEFAULT_RATE") = defaults.rate;
    module.attr("DEFAULT_EPOCHS") = defaults.epochs;
    module.attr("DEFAULT_SEED") = defaults.seed;
    module.attr("DEFAULT_VALIDATION") = defaults.validation;
    module.attr("PATIENCE") = fitting::kPatience;

    module.def("fit", &Fit, py::arg("x"), py::arg("labels"), py::arg("targets"), py::arg("input_names"),
               py::arg("target_names"), py::arg("hidden"), py::arg("rate"), py::arg("epochs"), py::arg("seed"),
               py::arg("variant"), py::arg("validation"), py::arg("observer") = py::none());
    module.def("load_model", [](const std::string& path) { return std::make_unique<Model>(fitting::LoadModel(path)); },
               py::arg("path"));
    module.def("model_from_text", &FromText, py::arg("text"), py::arg("source") = "the pickled model");
}

}  // namespace brelvik::python
