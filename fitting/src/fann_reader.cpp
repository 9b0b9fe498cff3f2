// Reading FANN's plain training data: a line of counts, then for each pair
// a line of inputs and a line of outputs. The counts are checked against the
// lines as they come, and the columns made only once a pair has shown that
// they exist, so that a false count allocates nothing.
#include <algorithm>
#include <charconv>
#include <string>
#include <vector>

#include "cells.h"
#include "readers.h"

namespace brelvik::fitting::reading {

namespace {

// The words of a line of FANN's format, separated by spaces or tabs.
void Words(std::string_view line, std::vector<std::string_view>& words)
{
    words.clear();
    for (std::size_t pos = 0;;) {
        pos = line.find_first_not_of(" \t", pos);
        if (pos == std::string_view::npos) {
            return;
        }
        const std::size_t end = std::min(line.find_first_of(" \t", pos), line.size());
        words.push_back(line.substr(pos, end - pos));
        pos = end;
    }
}

}  // namespace

std::optional<std::array<std::size_t, 3>> FannCounts(std::string_view text)
{
    std::vector<std::string_view> words;
    Words(text.substr(0, text.find_first_of("\r\n")), words);
    if (words.size() != 3) {
        return std::nullopt;
    }
    std::array<std::size_t, 3> counts{};
    for (std::size_t n = 0; n < 3; ++n) {
        const auto [stop, error] = std::from_chars(words[n].data(), words[n].data() + words[n].size(), counts[n]);
        if (error != std::errc{} || stop != words[n].data() + words[n].size()) {
            return std::nullopt;
        }
    }
    if (counts[1] == 0 || counts[2] == 0) {
        return std::nullopt;
    }
    return counts;
}

namespace {

// Outputs that are one-hot in every row become one class column: the number
// of the unit that is 1.
void OneHotOutputsToClasses(Table& table)
{
    const std::size_t outputs = table.columns.size() - table.fannInputs;
    if (outputs < 2) {
        return;
    }
    for (std::size_t row = 0; row < table.rows; ++row) {
        std::size_t ones = 0;
        for (std::size_t k = 0; k < outputs; ++k) {
            const double value = table.columns[table.fannInputs + k].Number(row);
            if (value == 1.0) {
                ++ones;
            } else if (value != 0.0 && value != -1.0) {
                return;
            }
        }
        if (ones != 1) {
            return;
        }
    }
    Column classes("class");
    for (std::size_t row = 0; row < table.rows; ++row) {
        for (std::size_t k = 0; k < outputs; ++k) {
            if (table.columns[table.fannInputs + k].Number(row) == 1.0) {
                classes.AddNumber(double(k + 1));
            }
        }
    }
    table.columns.resize(table.fannInputs);
    table.columns.push_back(std::move(classes));
}

}  // namespace

void ReadFann(Records& records, Table& table, const std::array<std::size_t, 3>& counts)
{
    table.fann = true;
    table.fannInputs = counts[1];
    const std::size_t pairs = counts[0];
    std::string_view record;
    std::int64_t line = 0;
    records.Next(0, record, line);  // the counts
    std::vector<std::string_view> words;
    std::vector<double> values;  // one pair's, inputs then outputs
    for (std::size_t pair = 0; pair < pairs; ++pair) {
        for (const bool isInput : {true, false}) {
            if (!records.Next(0, record, line)) {
                throw DataError(At(table.source, records.Line()) + ": the file ends after " + std::to_string(pair) +
                                " of the " + std::to_string(pairs) + " pairs its first line declares");
            }
            Words(record, words);
            const std::size_t count = isInput ? counts[1] : counts[2];
            if (words.size() != count) {
                throw DataError(At(table.source, line) + ": " + std::to_string(words.size()) +
                                " values, the first line declares " + std::to_string(count) +
                                (isInput ? " inputs" : " outputs"));
            }
            if (isInput) {
                table.lines.push_back(line);
            }
            for (std::size_t n = 0; n < count; ++n) {
                const Parsed parsed = ParseCell(words[n], '.');
                if (parsed.kind != CellKind::Number || parsed.problem != nullptr) {
                    throw DataError(CellAt(table.source, line, n + 1, std::to_string(n + 1)) + ": " + Quoted(words[n]) +
                                    " " + (parsed.problem != nullptr ? parsed.problem : "is not a number"));
                }
                values.push_back(parsed.value);
            }
        }
        // The columns are made once a pair has shown that they exist.
        if (table.columns.empty()) {
            for (std::size_t i = 1; i <= counts[1]; ++i) {
                table.columns.emplace_back("input" + std::to_string(i));
            }
            for (std::size_t i = 1; i <= counts[2]; ++i) {
                table.columns.emplace_back("output" + std::to_string(i));
            }
        }
        for (std::size_t n = 0; n < values.size(); ++n) {
            table.columns[n].AddNumber(values[n]);
        }
        values.clear();
        ++table.rows;
    }
    if (records.Next(0, record, line)) {
        throw DataError(At(table.source, line) + ": more than the " + std::to_string(pairs) +
                        " pairs the first line declares");
    }
    if (pairs == 0) {
        throw DataError(table.source + ": no data rows");
    }
    OneHotOutputsToClasses(table);
}

}  // namespace brelvik::fitting::reading
