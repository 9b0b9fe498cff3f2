// The fitting library as the Python package uses it (the module's Model,
// fit and load_model) over the tables that table_binding.cpp makes,
// fits and resumptions that let go of the interpreter lock and hand back
// each epoch's figures, and what the estimators read of a fitted model.

#include "fitting_binding.h"
#include "table_binding.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include "brelvik/atomic_file.h"
#include "brelvik/fingerprint.h"
#include "brelvik/fitting/encoding.h"
#include "brelvik/fitting/fit.h"
#include "brelvik/fitting/fit_report.h"
#include "brelvik/fitting/model.h"
#include "brelvik/fitting/model_file.h"
#include "brelvik/fitting/table.h"

namespace py = pybind11;

namespace brelvik::python {
namespace {

// The cell rules (CellRules) as Python hands them over: (missing, convert);
// none (an empty tuple) reads None, floats, ints, bools and strs alone.
CellRules Rules(const py::tuple& rules)
{
    if (rules.empty()) {
        return {py::none(), py::none(), py::none()};
    }
    const auto missing = rules[0].cast<py::tuple>();
    if (rules.size() != 2 || missing.size() != 2) {
        throw py::value_error("the cell rules are ((NA, NaT), convert)");
    }
    return {missing[0], missing[1], rules[1]};
}

// The decimal mark of text that holds numbers in new data: the training
// file's (a comma or a point, with semicolons), else a point.
char DecimalOf(const fitting::Model& model)
{
    return model.decimal != 0 ? model.decimal : '.';
}

// Records every epoch's report, calls the Python observer after it, and
// checks for Ctrl+C. Runs in the fit's thread, which holds no interpreter
// lock: it takes the lock for the call. Ctrl+C (a KeyboardInterrupt, from
// the check or raised in the callback) stops the fit after the epoch, which
// keeps what it has trained, as brelvik-trainer fit does; any other
// exception in Python stops it too and is raised again once the fit has
// returned.
class Observer {
public:
    explicit Observer(py::object callback) : callback_(std::move(callback)) {}

    fitting::EpochObserver Function()
    {
        return [this](const fitting::EpochReport& report) {
            reports_.push_back(report);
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
                if (error.matches(PyExc_KeyboardInterrupt)) {
                    interrupted_ = true;
                } else {
                    raised_ = std::make_unique<py::error_already_set>(std::move(error));
                }
                return false;
            }
        };
    }

    // Raises what the callback raised, if anything but Ctrl+C. (An error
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

    std::vector<fitting::EpochReport>& Reports() { return reports_; }
    bool Interrupted() const { return interrupted_; }

private:
    py::object callback_;
    std::unique_ptr<py::error_already_set> raised_;
    std::vector<fitting::EpochReport> reports_;
    bool interrupted_ = false;
};

// The epochs of one call that trained (a fit or a resumption), as Python
// gets them: one NumPy vector per figure of the reports, and whether Ctrl+C
// stopped the call.
py::dict EpochRecord(const std::vector<fitting::EpochReport>& reports, bool interrupted)
{
    const auto count = py::ssize_t(reports.size());
    py::array_t<std::int64_t> epoch(count);
    py::array_t<bool> best(count);
    const std::pair<const char*, double fitting::EpochReport::*> figures[] = {
        {"training_error", &fitting::EpochReport::trainingError},
        {"training_accuracy", &fitting::EpochReport::trainingAccuracy},
        {"validation_error", &fitting::EpochReport::validationError},
        {"validation_accuracy", &fitting::EpochReport::validationAccuracy},
        {"validation_r2", &fitting::EpochReport::validationR2},
    };
    py::dict record;
    for (const auto& [name, figure] : figures) {
        py::array_t<double> values(count);
        for (py::ssize_t n = 0; n < count; ++n) {
            values.mutable_at(n) = reports[std::size_t(n)].*figure;
        }
        record[name] = values;
    }
    for (py::ssize_t n = 0; n < count; ++n) {
        epoch.mutable_at(n) = reports[std::size_t(n)].epoch;
        best.mutable_at(n) = reports[std::size_t(n)].best;
    }
    record["epoch"] = epoch;
    record["best"] = best;
    record["interrupted"] = interrupted;
    return record;
}

// The mutex of a model, taken with the interpreter lock let go of (and the
// interpreter lock taken again once the mutex is let go of). Training holds
// the mutex while it takes the interpreter lock to call the observer after an
// epoch, so a thread that waited for the mutex holding the interpreter lock
// would wait for ever, and so would training.
class ModelLock {
public:
    explicit ModelLock(std::mutex& mutex) : lock_(mutex) {}

private:
    py::gil_scoped_release released_;  // first made, last undone
    std::lock_guard<std::mutex> lock_;
};

// A fitted model shared with Python; the mutex guards it as the network's
// does (network_binding.cpp): prediction changes the network's activations.
// Every call that uses the model takes the mutex through a ModelLock.
class Model {
public:
    explicit Model(fitting::Model model) : model_(std::move(model)) {}

    // Trains `epochs` more epochs; returns their EpochRecord.
    py::dict Resume(const py::list& columns, const std::vector<std::string>& names, bool header, std::int64_t epochs,
                    const py::object& callback, const py::tuple& rules)
    {
        const fitting::Table table = MakeTable(columns, names, header, DecimalOf(model_), Rules(rules));
        Observer observer(callback);
        {
            const ModelLock lock(mutex_);
            fitting::Resume(model_, table, epochs, observer.Function());
        }
        observer.RaiseIfStopped();
        return EpochRecord(observer.Reports(), observer.Interrupted());
    }

    // The network inputs of every row of the columns (EncodeRow), one row
    // each: what the network's first layer of weights takes.
    py::array_t<double> Inputs(const py::list& columns, const std::vector<std::string>& names, bool header,
                               const py::tuple& rules)
    {
        const fitting::Table table = MakeTable(columns, names, header, DecimalOf(model_), Rules(rules));
        const std::size_t inputs = model_.InputCount();
        py::array_t<double> result({py::ssize_t(table.rows), py::ssize_t(inputs)});
        double* out = result.mutable_data();
        {
            const ModelLock lock(mutex_);
            const fitting::ColumnMap map = fitting::MapColumns(model_, table);
            fitting::Unseen unseen;
            for (std::size_t row = 0; row < table.rows; ++row) {
                fitting::EncodeRow(model_, table, map, row, out + row * inputs, unseen);
            }
        }
        return result;
    }

    // The network's weights and thresholds, read-only copies: the
    // input-to-hidden and hidden-to-output weights with the sending unit as
    // the row, the hidden and the output thresholds.
    py::tuple Weights() const
    {
        std::vector<double> arrays[4];
        py::ssize_t inputs = 0;
        py::ssize_t hidden = 0;
        py::ssize_t outputs = 0;
        {
            const ModelLock lock(mutex_);
            std::visit(
                [&](const auto& net) {
                    inputs = net.NumInputs();
                    hidden = net.NumHidden();
                    outputs = net.NumOutputs();
                    const std::span<const double> values[4] = {net.InputHiddenWeights(), net.HiddenOutputWeights(),
                                                               net.HiddenThresholds(), net.OutputThresholds()};
                    for (std::size_t k = 0; k < 4; ++k) {
                        arrays[k].assign(values[k].begin(), values[k].end());
                    }
                },
                model_.network);
        }
        const std::vector<py::ssize_t> shapes[4] = {{inputs, hidden}, {hidden, outputs}, {hidden}, {outputs}};
        py::tuple result(4);
        for (std::size_t k = 0; k < 4; ++k) {
            py::array_t<double> copy(shapes[k]);
            std::copy(arrays[k].begin(), arrays[k].end(), copy.mutable_data());
            copy.attr("flags").attr("writeable") = false;
            result[k] = copy;
        }
        return result;
    }

    // The network's outputs for every row of the columns, one row each, and
    // what the rows held that training had not met (categories, missing
    // cells, text in number columns), as the trainer's predict counts them.
    std::pair<py::array_t<double>, py::tuple> Outputs(const py::list& columns, const std::vector<std::string>& names,
                                                      bool header, const py::tuple& rules)
    {
        const fitting::Table table = MakeTable(columns, names, header, DecimalOf(model_), Rules(rules));
        const std::size_t outputs = model_.OutputCount();
        py::array_t<double> result({py::ssize_t(table.rows), py::ssize_t(outputs)});
        double* out = result.mutable_data();
        fitting::Unseen unseen;
        {
            const ModelLock lock(mutex_);
            const fitting::ColumnMap map = fitting::MapColumns(model_, table);
            std::vector<double> inputs(model_.InputCount());
            fitting::Prediction prediction;
            for (std::size_t row = 0; row < table.rows; ++row) {
                fitting::PredictRow(model_, table, map, row, inputs, prediction, unseen);
                std::copy(prediction.outputs.begin(), prediction.outputs.end(), out + row * outputs);
            }
        }
        return {result, py::make_tuple(unseen.categories, unseen.missing, unseen.texts)};
    }

    // A classifier's probabilities of its classes (in output order) for
    // each row of outputs, as brelvik-trainer predict --probabilities gives
    // them: calibrated by the model's temperature where it has one.
    py::array_t<double> Probabilities(
        const py::array_t<double, py::array::c_style | py::array::forcecast>& outputs) const
    {
        const std::size_t classes = model_.OutputCount();
        if (!model_.IsClassifier() || outputs.ndim() != 2 || std::size_t(outputs.shape(1)) != classes) {
            throw py::value_error("the outputs must be a classifier's: a matrix with a column per class");
        }
        py::array_t<double> result({outputs.shape(0), outputs.shape(1)});
        const double* in = outputs.data();
        double* out = result.mutable_data();
        for (py::ssize_t row = 0; row < outputs.shape(0); ++row) {
            fitting::Probabilities(model_, {in + row * classes, classes}, {out + row * classes, classes});
        }
        return result;
    }

    // The numeric targets, in the data's units, of the network's outputs.
    py::array_t<double> Values(const py::array_t<double, py::array::c_style | py::array::forcecast>& outputs) const
    {
        const std::vector<std::size_t> targets = model_.TargetColumns();
        if (outputs.ndim() != 2 || std::size_t(outputs.shape(1)) != targets.size()) {
            throw py::value_error("the outputs must be a matrix with a column per numeric target");
        }
        py::array_t<double> values({outputs.shape(0), outputs.shape(1)});
        auto in = outputs.unchecked<2>();
        auto view = values.mutable_unchecked<2>();
        for (py::ssize_t row = 0; row < view.shape(0); ++row) {
            for (py::ssize_t k = 0; k < view.shape(1); ++k) {
                view(row, k) = model_.columns[targets[std::size_t(k)]].TargetFromNetwork(in(row, k));
            }
        }
        return values;
    }

    std::string Text() const
    {
        const ModelLock lock(mutex_);
        std::ostringstream out;
        fitting::SaveModel(out, model_);
        return std::move(out).str();
    }

    // Writes the model file as brelvik-trainer fit --save does: whole or not at all.
    void Save(const std::string& path) const
    {
        const ModelLock lock(mutex_);
        AtomicFile file(path);
        fitting::SaveModel(file.Stream(), model_);
        file.Finish();
        file.Replace();
    }

    std::uint64_t NetworkFingerprint() const
    {
        const ModelLock lock(mutex_);
        return std::visit([](const auto& net) { return Fingerprint(net); }, model_.network);
    }

    // The columns a table gives the model, the targets left out.
    std::vector<std::string> InputNames() const
    {
        std::vector<std::string> names;
        for (const fitting::ModelColumn& column : model_.columns) {
            if (column.kind != fitting::ColumnKind::Class && column.kind != fitting::ColumnKind::Target) {
                names.push_back(column.name);
            }
        }
        return names;
    }

    std::vector<std::string> TargetNames() const
    {
        std::vector<std::string> names;
        for (const std::size_t column : model_.TargetColumns()) {
            names.push_back(model_.columns[column].name);
        }
        if (model_.IsClassifier()) {
            names = {model_.columns[model_.ClassColumn()].name};
        }
        return names;
    }

    // What became of each column: its name, kind and why, as fit reports them.
    std::vector<std::tuple<std::string, std::string, std::string>> Columns() const
    {
        std::vector<std::tuple<std::string, std::string, std::string>> columns;
        for (const fitting::ModelColumn& column : model_.columns) {
            columns.emplace_back(column.name, fitting::KindName(column.kind), column.reason);
        }
        return columns;
    }

    // The verbose fit's lines about the columns and the model, worded in
    // fit_report.h beside brelvik-trainer fit's; `epochs` the epochs trained.
    std::vector<std::string> ColumnLines() const { return fitting::EstimatorColumnLines(model_.columns); }

    std::string ModelLine(std::int64_t epochs) const
    {
        return fitting::ModelLine(model_, model_.options.useDouble ? "double" : "extended", epochs);
    }

    const fitting::Model& Get() const { return model_; }

    // The EpochRecord of the fit that made the model; None for a model read
    // from a file or a pickle.
    py::object fitRecord = py::none();

private:
    fitting::Model model_;
    mutable std::mutex mutex_;
};

fitting::FitOptions Options(int hidden, double rate, std::int64_t epochs, std::int64_t seed, const std::string& variant,
                            double validation, std::int64_t patience, double tolerance)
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
    options.patience = patience;
    options.tolerance = tolerance;
    return options;
}

// Fits a model to the columns, the last `targets` of them the targets:
// classes (one column) when `classes`, else numbers, as the estimator means
// them whatever the column holds (--classes, --numeric, --targets K). The
// columns `categories` names are categories whatever they hold (pandas'
// categorical dtype), as --kind NAME=category makes them.
std::unique_ptr<Model> Fit(const py::list& columns, const std::vector<std::string>& names, bool header,
                           std::size_t targets, bool classes, int hidden, double rate, std::int64_t epochs,
                           std::int64_t seed, const std::string& variant, double validation, std::int64_t patience,
                           double tolerance, const py::object& callback, const py::tuple& rules,
                           const std::vector<std::string>& categories)
{
    fitting::FitOptions options = Options(hidden, rate, epochs, seed, variant, validation, patience, tolerance);
    options.targetCount = targets;
    options.targetChoice = classes ? fitting::TargetChoice::Classes : fitting::TargetChoice::Numbers;
    for (const std::string& name : categories) {
        options.kinds.emplace_back(name, fitting::ColumnKind::Category);
    }
    const fitting::Table table = MakeTable(columns, names, header, '.', Rules(rules));
    Observer observer(callback);
    std::optional<fitting::Model> model;
    {
        py::gil_scoped_release released;
        model.emplace(fitting::Fit(table, options, observer.Function()));
    }
    observer.RaiseIfStopped();
    auto fitted = std::make_unique<Model>(std::move(*model));
    fitted->fitRecord = EpochRecord(observer.Reports(), observer.Interrupted());
    return fitted;
}

// Cells as the fitting library names them as classes (the number 1.0 and
// the text "1.0" are "1"); None for a cell that reads as missing ("NA").
std::vector<std::optional<std::string>> CellNames(const py::list& cells, const py::tuple& rules)
{
    py::list columns;
    columns.append(cells);
    const fitting::Table table = MakeTable(columns, {"class"}, false, '.', Rules(rules));
    std::vector<std::optional<std::string>> names;
    for (std::size_t row = 0; row < table.rows; ++row) {
        names.push_back(table.columns[0].IsMissing(row) ? std::nullopt
                                                        : std::optional<std::string>(table.columns[0].Cell(row)));
    }
    return names;
}

// An epoch's verbose line, from the figures the observer is given.
std::string EpochLine(std::int64_t epoch, double trainingError, double trainingAccuracy, double validationError,
                      double validationAccuracy)
{
    fitting::EpochReport report;
    report.epoch = epoch;
    report.trainingError = trainingError;
    report.trainingAccuracy = trainingAccuracy;
    report.validationError = validationError;
    report.validationAccuracy = validationAccuracy;
    return fitting::EstimatorEpochLine(report);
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
        .def("resume", &Model::Resume, py::arg("columns"), py::arg("names"), py::arg("header"), py::arg("epochs"),
             py::arg("observer") = py::none(), py::arg("rules") = py::tuple())
        .def("outputs", &Model::Outputs, py::arg("columns"), py::arg("names"), py::arg("header"),
             py::arg("rules") = py::tuple())
        .def("inputs", &Model::Inputs, py::arg("columns"), py::arg("names"), py::arg("header"),
             py::arg("rules") = py::tuple())
        .def("probabilities", &Model::Probabilities, py::arg("outputs"))
        .def_property_readonly("temperature", [](const Model& m) { return m.Get().temperature; })
        .def("weights", &Model::Weights)
        .def_readonly("fit_record", &Model::fitRecord)
        .def("values", &Model::Values, py::arg("outputs"))
        .def("text", &Model::Text)
        .def("save", &Model::Save, py::arg("path"))
        .def("network_fingerprint", &Model::NetworkFingerprint)
        .def_property_readonly("input_names", &Model::InputNames)
        .def_property_readonly("target_names", &Model::TargetNames)
        .def_property_readonly("columns", &Model::Columns)
        .def("column_lines", &Model::ColumnLines)
        .def("model_line", &Model::ModelLine, py::arg("epochs"))
        .def_property_readonly("input_count", [](const Model& m) { return m.Get().InputCount(); })
        .def_property_readonly("hidden_units",
                               [](const Model& m) {
                                   return std::visit([](const auto& net) { return int(net.NumHidden()); },
                                                     m.Get().network);
                               })
        .def_property_readonly("header", [](const Model& m) { return m.Get().header; })
        .def_property_readonly("classes", [](const Model& m) { return m.Get().Classes(); })
        .def_property_readonly("is_classifier", [](const Model& m) { return m.Get().IsClassifier(); })
        .def_property_readonly("named", [](const Model& m) { return m.Get().named; })
        .def_property_readonly("undigested", [](const Model& m) { return m.Get().undigested; })
        .def_property_readonly("hidden", [](const Model& m) { return m.Get().options.hidden; })
        .def_property_readonly("rate", [](const Model& m) { return m.Get().options.rate; })
        .def_property_readonly("epochs", [](const Model& m) { return m.Get().options.epochs; })
        .def_property_readonly("seed", [](const Model& m) { return m.Get().options.seed; })
        .def_property_readonly("validation", [](const Model& m) { return m.Get().options.validation; })
        .def_property_readonly("patience", [](const Model& m) { return m.Get().options.patience; })
        .def_property_readonly("tolerance", [](const Model& m) { return m.Get().options.tolerance; })
        .def_property_readonly("variant",
                               [](const Model& m) { return m.Get().options.useDouble ? "double" : "extended"; })
        .def_property_readonly("trained", [](const Model& m) { return m.Get().trained; })
        .def_property_readonly("random_state", [](const Model& m) { return m.Get().randomState; })
        .def_property_readonly("since_progress", [](const Model& m) { return m.Get().sinceProgress; })
        .def_property_readonly("reached", [](const Model& m) { return m.Get().Reached(); });

    const fitting::FitOptions defaults;
    module.attr("DEFAULT_RATE") = defaults.rate;
    module.attr("DEFAULT_EPOCHS") = defaults.epochs;
    module.attr("DEFAULT_SEED") = defaults.seed;
    module.attr("DEFAULT_VALIDATION") = defaults.validation;
    module.attr("DEFAULT_PATIENCE") = defaults.patience;
    module.attr("DEFAULT_TOLERANCE") = defaults.tolerance;

    module.def("fit", &Fit, py::arg("columns"), py::arg("names"), py::arg("header"), py::arg("targets"),
               py::arg("classes"), py::arg("hidden"), py::arg("rate"), py::arg("epochs"), py::arg("seed"),
               py::arg("variant"), py::arg("validation"), py::arg("patience"), py::arg("tolerance"),
               py::arg("observer") = py::none(), py::arg("rules") = py::tuple(),
               py::arg("categories") = std::vector<std::string>());
    module.def(
        "load_model", [](const std::string& path) { return std::make_unique<Model>(fitting::LoadModel(path)); },
        py::arg("path"));
    module.def("cell_names", &CellNames, py::arg("cells"), py::arg("rules"));
    module.def("fit_line", &fitting::EstimatorDataLine, py::arg("rows"), py::arg("columns"), py::arg("named"),
               py::arg("classifier"), py::arg("outputs"));
    module.def("epoch_line", &EpochLine, py::arg("epoch"), py::arg("training_error"), py::arg("training_accuracy"),
               py::arg("validation_error"), py::arg("validation_accuracy"));
    module.def(
        "names_apart",
        [](std::vector<std::string> names) {
            std::string said = fitting::NameApart(names);
            return std::pair(names, said);
        },
        py::arg("names"));
    module.def("model_from_text", &FromText, py::arg("text"), py::arg("source") = "the pickled model");
}

}  // namespace brelvik::python
