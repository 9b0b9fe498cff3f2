// The model itself: what each kind of column takes of the network, the
// model's questions about its columns (which is the class, which are the
// targets, how many inputs and outputs), and running one encoded row through
// its network. Reading and writing it are in model_reader.cpp and
// model_writer.cpp, encoding rows for it in encoding.cpp.

#include "brelvik/fitting/model.h"

#include <algorithm>

namespace brelvik::fitting {

const char* KindName(ColumnKind kind)
{
    switch (kind) {
    case ColumnKind::Number:
        return "number";
    case ColumnKind::Date:
        return "date";
    case ColumnKind::Category:
        return "category";
    case ColumnKind::Ignored:
        return "ignored";
    case ColumnKind::Class:
        return "class";
    case ColumnKind::Target:
        return "target";
    }
    return "?";
}

std::size_t ModelColumn::Inputs() const noexcept
{
    switch (kind) {
    case ColumnKind::Number:
        return 1 + std::size_t(indicator);
    case ColumnKind::Date:
        return 3 + std::size_t(indicator);
    case ColumnKind::Category:
        return values.size();
    default:
        return 0;
    }
}

namespace {

// The point of the line through (from[i], to[i]) at `x`: on the piece that
// holds it, or on the end piece beyond either end.
double OnLine(const std::vector<double>& from, const std::vector<double>& to, double x) noexcept
{
    const auto above = std::upper_bound(from.begin() + 1, from.end() - 1, x);
    const auto i = std::size_t(above - from.begin()) - 1;
    return to[i] + (x - from[i]) * ((to[i + 1] - to[i]) / (from[i + 1] - from[i]));
}

}  // namespace

double KnotMap::ToNetwork(double value) const noexcept
{
    return OnLine(values, outputs, value);
}

double KnotMap::FromNetwork(double output) const noexcept
{
    return OnLine(outputs, values, output);
}

double ModelColumn::TargetToNetwork(double value) const noexcept
{
    return knots.empty() ? scales[0].ToNetwork(value) : knots.ToNetwork(value);
}

double ModelColumn::TargetFromNetwork(double output) const noexcept
{
    return knots.empty() ? scales[0].FromNetwork(output) : knots.FromNetwork(output);
}

std::size_t Model::ClassColumn() const noexcept
{
    for (std::size_t column = 0; column < columns.size(); ++column) {
        if (columns[column].kind == ColumnKind::Class) {
            return column;
        }
    }
    return columns.size();
}

const std::vector<std::string>& Model::Classes() const noexcept
{
    static const std::vector<std::string> none;
    const std::size_t column = ClassColumn();
    return column < columns.size() ? columns[column].values : none;
}

std::vector<std::size_t> Model::TargetColumns() const
{
    std::vector<std::size_t> targets;
    for (std::size_t column = 0; column < columns.size(); ++column) {
        if (columns[column].kind == ColumnKind::Target) {
            targets.push_back(column);
        }
    }
    return targets;
}

std::size_t Model::InputCount() const noexcept
{
    std::size_t inputs = 0;
    for (const ModelColumn& column : columns) {
        inputs += column.Inputs();
    }
    return inputs;
}

std::size_t Model::OutputCount() const noexcept
{
    return IsClassifier() ? Classes().size() : TargetColumns().size();
}

std::vector<std::string> Model::Names() const
{
    std::vector<std::string> names;
    for (const ModelColumn& column : columns) {
        names.push_back(column.name);
    }
    return names;
}

void Predict(Model& model, std::span<const double> inputs, Prediction& prediction)
{
    std::visit(
        [&](auto& net) {
            net.SetInputs(inputs);
            net.Propagate();
            const auto outputs = net.Outputs();
            prediction.outputs.assign(outputs.begin(), outputs.end());
        },
        model.network);
    const auto& outputs = prediction.outputs;
    prediction.classIndex = std::size_t(std::max_element(outputs.begin(), outputs.end()) - outputs.begin());
    prediction.values.clear();
    const std::vector<std::size_t> targets = model.TargetColumns();
    for (std::size_t k = 0; k < targets.size(); ++k) {
        prediction.values.push_back(model.columns[targets[k]].TargetFromNetwork(outputs[k]));
    }
}

}  // namespace brelvik::fitting
