// The table as the network sees it (Prepared): the usable rows, encoded as
// new data is (EncodeRow), and their split into training and held-out rows.
// The split is drawn first from the fit's seed, before the weights, so that
// a resumed fit draws the same held-out rows again from the seed alone.

#include <cmath>

#include "fit_steps.h"

namespace brelvik::fitting::detail {

void Shuffle(std::vector<std::size_t>& rows, RandomSource& source)
{
    for (std::size_t i = rows.size(); i > 1; --i) {
        const auto j = std::size_t(source.Next() * double(i));
        std::swap(rows[i - 1], rows[j]);
    }
}

void Split(Prepared& data, std::size_t rows, double fraction, RandomSource& source)
{
    std::vector<std::vector<std::size_t>> groups(data.label.empty() ? 1 : data.outputs);
    for (std::size_t row = 0; row < rows; ++row) {
        groups[data.label.empty() ? 0 : data.label[row]].push_back(row);
    }
    std::vector<bool> held(rows, false);
    for (std::vector<std::size_t>& group : groups) {
        Shuffle(group, source);
        // The fraction rounded, but every class keeps a training row.
        const auto count = std::size_t(std::floor(double(group.size()) * fraction + 0.5));
        for (std::size_t i = 0; i < count && i + 1 < group.size(); ++i) {
            held[group[i]] = true;
        }
    }
    for (std::size_t row = 0; row < rows; ++row) {
        (held[row] ? data.validation : data.training).push_back(row);
    }
}

std::vector<std::size_t> UsableRows(const Model& model, const Table& table, const ColumnMap& map,
                                    std::vector<std::size_t>& labels)
{
    std::vector<std::size_t> usable;
    const TargetReader targets(model, table, map);
    for (std::size_t row = 0; row < table.rows; ++row) {
        const std::optional<std::size_t> label = targets.Read(row);
        if (!label) {
            continue;
        }
        if (model.IsClassifier()) {
            labels.push_back(*label);
        }
        usable.push_back(row);
    }
    return usable;
}

void Encode(const Model& model, const Table& table, const ColumnMap& map, const std::vector<std::size_t>& usable,
            Prepared& data)
{
    data.inputs = model.InputCount();
    data.outputs = model.OutputCount();
    data.x.resize(usable.size() * data.inputs);
    if (!model.IsClassifier()) {
        data.y.resize(usable.size() * data.outputs);
    }
    const std::vector<std::size_t> targets = model.TargetColumns();
    Unseen unseen;
    for (std::size_t n = 0; n < usable.size(); ++n) {
        EncodeRow(model, table, map, usable[n], data.x.data() + n * data.inputs, unseen);
        if (!model.IsClassifier()) {
            for (std::size_t k = 0; k < targets.size(); ++k) {
                data.y[n * data.outputs + k] = InReach(
                    model.columns[targets[k]].TargetToNetwork(table.columns[map.of[targets[k]]].Number(usable[n])),
                    table, usable[n], map.of[targets[k]]);
            }
        }
    }
}

}  // namespace brelvik::fitting::detail
