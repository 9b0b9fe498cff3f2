// Reads arbitrary bytes as a model file (or a network alone). Reading may fail
// only with DataError. A model that is read must take memory in proportion to
// its input, must save to text that reads back and saves to the same text,
// and must take a row made of its own columns' cells: mapping, encoding,
// predicting and evaluating it may fail only with the library's errors (a
// DataError for a cell, the network's errors for weights that overflow). Any
// other exception, a broken promise or a sanitizer report is a finding.
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "brelvik/fitting/encoding.h"
#include "brelvik/fitting/evaluation.h"
#include "brelvik/fitting/model_file.h"
#include "fitting_fuzz.h"

namespace {

using brelvik::fuzz::Require;
namespace fitting = brelvik::fitting;

// A model holds its text's numbers as doubles (8 bytes for two or more
// bytes of text), its names and values as strings, a column in about a
// hundred bytes (for eight or more bytes of text).
constexpr std::size_t kBytesPerInputByte = 64;
constexpr std::size_t kFixedBytes = std::size_t{1} << 20;

std::string Saved(const fitting::Model& model)
{
    std::ostringstream out;
    fitting::SaveModel(out, model);
    Require(bool(out), "saving to a string stream succeeds");
    return out.str();
}

// One row, each cell one the column takes: a number, a date, its first value.
fitting::Table RowOf(const fitting::Model& model)
{
    std::vector<std::vector<std::string>> cells;
    for (const fitting::ModelColumn& column : model.columns) {
        switch (column.kind) {
        case fitting::ColumnKind::Number:
        case fitting::ColumnKind::Target:
            cells.push_back({"1.5"});
            break;
        case fitting::ColumnKind::Date:
            cells.push_back({"2020-02-29"});
            break;
        case fitting::ColumnKind::Category:
        case fitting::ColumnKind::Class:
            cells.push_back({column.values.empty() ? std::string() : column.values.front()});
            break;
        case fitting::ColumnKind::Ignored:
            cells.push_back({"x"});
            break;
        }
    }
    return fitting::TableFromCells(model.Names(), cells, "new rows");
}

void Use(fitting::Model& model)
{
    try {
        const fitting::Table table = RowOf(model);
        const fitting::ColumnMap map = fitting::MapColumns(model, table);
        std::vector<double> inputs(model.InputCount());
        fitting::Unseen unseen;
        fitting::EncodeRow(model, table, map, 0, inputs.data(), unseen);
        fitting::Prediction prediction;
        fitting::Predict(model, inputs, prediction);
        Require(prediction.outputs.size() == model.OutputCount(), "a prediction has an output per unit");
        Require(model.IsClassifier() ? prediction.classIndex < model.Classes().size()
                                     : prediction.values.size() == model.OutputCount(),
                "a prediction names a class or gives every target");
        const fitting::Evaluation evaluation = fitting::Evaluate(model, table);
        Require(evaluation.rows + evaluation.skipped == 1, "the row is evaluated or skipped");
    } catch (const brelvik::Error&) {
        return;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::size_t before = brelvik::fuzz::AllocatedBytes();
    std::istringstream in{std::string(reinterpret_cast<const char*>(data), size)};
    std::optional<fitting::Model> model;
    try {
        model.emplace(fitting::LoadModel(in, "m.txt"));
    } catch (const fitting::DataError&) {
        return 0;
    }
    Require(brelvik::fuzz::AllocatedBytes() - before <= kBytesPerInputByte * size + kFixedBytes,
            "a model takes memory in proportion to its input");
    const std::string saved = Saved(*model);
    std::istringstream again(saved);
    fitting::Model back = fitting::LoadModel(again, "saved");
    Require(Saved(back) == saved, "a saved model reads back and saves the same");
    Use(*model);
    return 0;
}
