// Missing markers that are values. "None" is Python's missing value, but in
// a damage column of "None", "Minor" and "Major" it is the commonest level:
// a marker that is as frequent as the column's commonest text stands for no
// gap, since gaps are rarer than the values they fall between. The empty
// cell is always missing. The decision is said, with the option that undoes it.

#include <algorithm>
#include <cstdio>

#include "fit_steps.h"

namespace brelvik::fitting::detail {

std::vector<std::string> MarkerValues(const Table& table, std::size_t column, const std::vector<std::size_t>& rows,
                                      const std::vector<std::string>& missing, std::vector<std::string>& notes)
{
    const Column& cells = table.columns[column];
    std::vector<std::string> values;
    if (!cells.HasText()) {
        return values;
    }
    std::array<std::size_t, NumberPieces::kTags> markers{};
    std::vector<std::size_t> texts(cells.Texts().size());
    std::size_t present = 0;
    for (const std::size_t row : rows) {
        if (cells.IsText(row)) {
            ++texts[cells.TextCode(row) - 1];
        } else if (cells.IsMissing(row)) {
            ++markers[NumberPieces::TagOf(cells.Number(row))];
        }
        ++present;
    }
    const std::size_t commonest = texts.empty() ? 0 : *std::max_element(texts.begin(), texts.end());
    for (unsigned marker = 1; marker < markers.size(); ++marker) {
        const std::string& spelling = cells.MarkerSpelling(marker);
        const bool told = std::any_of(missing.begin(), missing.end(),
                                      [&](const std::string& word) { return Lower(word) == Lower(spelling); });
        if (commonest == 0 || markers[marker] < commonest || told) {
            continue;
        }
        values.push_back(spelling);
        char share[32];
        std::snprintf(share, sizeof share, "%.0f%%", 100.0 * double(markers[marker]) / double(present));
        notes.push_back(ColumnName(table, column) + ": " + Quoted(spelling) +
                        " is taken as a value, not missing: " + "it is the commonest entry (" + share +
                        " of the rows); --missing " + Quoted(spelling) + " takes it as missing");
    }
    return values;
}

}  // namespace brelvik::fitting::detail
