// Reads arbitrary bytes as a table, as table_fuzzer does but without the
// stop and the blank line before the text, and fits a small network to it
// for an epoch or two, so that the fuzzer reaches the column decisions (the
// target and what it is taken as, each column's kind, its scales and
// values) and the encoding of rows. The input's first two bytes choose the
// fit's options, the next three how the table is read: the target (the last
// column, one by number or by name, or the last two or three), classes or
// numbers, the held-out fraction, the variant, a column left out and a
// column's kind told. Fitting may fail only with DataError (a held-out row so
// far beyond the training rows that the network's sums overflow among them
// is one). A fitted model must have decided every column, must save to text
// that reads back and saves the same, and must evaluate on the table it was
// fitted to, as must the model read back, to the same figures. Any other
// exception, a broken promise or a sanitizer report is a finding.
#include <bit>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

#include "brelvik/fitting/evaluation.h"
#include "brelvik/fitting/fit.h"
#include "brelvik/fitting/model_file.h"
#include "fitting_fuzz.h"

namespace {

using brelvik::fuzz::Require;
namespace fitting = brelvik::fitting;

// The fit's options from two bytes, for a table of `columns` columns.
fitting::FitOptions OptionsFrom(unsigned first, unsigned second, std::size_t columns)
{
    fitting::FitOptions options;
    options.hidden = 1 + int(second & 1u);
    options.epochs = 1 + int((second >> 1) & 1u);
    options.patience = 1;
    options.seed = second;
    switch (first & 3u) {
    case 1:
        options.target = std::to_string(1 + second % columns);
        break;
    case 2:
        options.target = "name";  // replaced by the column's name below
        break;
    case 3:
        options.targetCount = 2 + (second >> 7);
        break;
    default:
        break;
    }
    static constexpr fitting::TargetChoice kChoices[] = {fitting::TargetChoice::Detect, fitting::TargetChoice::Classes,
                                                         fitting::TargetChoice::Numbers, fitting::TargetChoice::Detect};
    options.targetChoice = kChoices[(first >> 2) & 3u];
    static constexpr double kHeldOut[] = {0.2, 0.0, 0.5, 0.1};
    options.validation = kHeldOut[(first >> 4) & 3u];
    options.useDouble = (first & 0x40u) == 0;
    if ((first & 0x80u) != 0) {
        options.ignore.push_back(std::to_string(1 + (second >> 2) % columns));
    }
    static constexpr fitting::ColumnKind kKinds[] = {fitting::ColumnKind::Number, fitting::ColumnKind::Date,
                                                     fitting::ColumnKind::Category, fitting::ColumnKind::Ignored};
    if ((second & 0x60u) != 0) {
        options.kinds.emplace_back(std::to_string(1 + (second >> 3) % columns), kKinds[(second >> 5) & 3u]);
    }
    return options;
}

std::string Saved(const fitting::Model& model)
{
    std::ostringstream out;
    fitting::SaveModel(out, model);
    Require(bool(out), "saving to a string stream succeeds");
    return out.str();
}

bool SameBits(double a, double b)
{
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 5) {
        return 0;
    }
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    brelvik::fuzz::Reading reading = brelvik::fuzz::ReadingFrom(bytes.substr(2));
    std::optional<fitting::Table> table;
    try {
        table.emplace(fitting::ParseTable(reading.text, "t.csv", reading.options));
    } catch (const fitting::DataError&) {
        return 0;
    }
    fitting::FitOptions options = OptionsFrom(data[0], data[1], table->ColumnCount());
    if (options.target == "name") {
        options.target = table->columns[data[1] % table->ColumnCount()].name;
    }
    fitting::FitSummary summary;
    std::optional<fitting::Model> model;
    try {
        model.emplace(fitting::Fit(*table, options, {}, &summary));
    } catch (const fitting::DataError&) {
        return 0;
    }
    Require(model->columns.size() == table->ColumnCount() && summary.columns.size() == table->ColumnCount(),
            "every column is decided");
    Require(summary.trainingRows + summary.heldOutRows + summary.skipped == table->rows,
            "every row is trained on, held out or skipped");
    const std::string saved = Saved(*model);
    std::istringstream in(saved);
    fitting::Model back = fitting::LoadModel(in, "saved");
    Require(Saved(back) == saved, "a fitted model reads back and saves the same");
    const fitting::Evaluation evaluation = fitting::Evaluate(*model, *table);
    const fitting::Evaluation again = fitting::Evaluate(back, *table);
    Require(evaluation.rows == summary.trainingRows + summary.heldOutRows && evaluation.skipped == summary.skipped,
            "a model evaluates the rows it was fitted to");
    Require(again.rows == evaluation.rows && again.correct == evaluation.correct &&
                SameBits(again.meanSquaredError, evaluation.meanSquaredError),
            "the model read back evaluates as the one fitted");
    return 0;
}
