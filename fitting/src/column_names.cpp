// Finding and naming a table's columns for the options and the messages: a
// name as given, else in any case, else a number from 1; a column not found
// is refused with the columns listed and the closest name, as a typo is the
// likely cause.

#include <cctype>
#include <charconv>
#include <string>

#include "brelvik/fitting/edit_distance.h"
#include "fit_steps.h"

namespace brelvik::fitting {
namespace detail {

// Casts each byte to unsigned char before std::tolower, whose behaviour is undefined for negative
// char values other than EOF.
std::string Lower(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower) {
        c = char(std::tolower(static_cast<unsigned char>(c)));
    }
    return lower;
}

// Gives the column's 1-based number, adding its name only when that differs: a headerless column 3
// named "3" gives "column 3", one named "dose" gives "column 3 (dose)".
std::string ColumnName(const Table& table, std::size_t column)
{
    const std::string number = std::to_string(column + 1);
    return table.columns[column].name == number ? "column " + number
                                                : "column " + number + " (" + table.columns[column].name + ")";
}

}  // namespace detail

// An exact match returns at once; a match ignoring case counts only if it is the single one, so
// "Dose" against columns "dose" and "DOSE" falls through to the number test.
std::size_t FindColumn(const Table& table, const std::string& name, const char* what)
{
    using detail::Lower;
    // Starts at a value no column has; it is read only when exactly one case-blind match set it.
    std::size_t found = table.ColumnCount();
    std::size_t sameIgnoringCase = 0;
    for (std::size_t column = 0; column < table.ColumnCount(); ++column) {
        if (table.columns[column].name == name) {
            return column;
        }
        if (Lower(table.columns[column].name) == Lower(name)) {
            found = column;
            ++sameIgnoringCase;
        }
    }
    if (sameIgnoringCase == 1) {
        return found;
    }
    // Reached only when no name matches, so a column named "2" wins over column number 2.
    std::size_t number = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), number);
    // With 5 columns, "2" gives index 1; "0", "9", "2x" and "-1" fail and fall through.
    if (error == std::errc{} && end == name.data() + name.size() && number >= 1 && number <= table.ColumnCount()) {
        return number - 1;
    }
    std::string list;
    std::string closest;
    // Starting at npos makes the first column the closest at first; ties keep the earliest column.
    std::size_t best = std::string::npos;
    for (std::size_t column = 0; column < table.ColumnCount(); ++column) {
        const std::string& candidate = table.columns[column].name;
        if (column < 12) {
            list += (column == 0 ? "" : ", ") + candidate;
        }
        if (const std::size_t distance = EditDistance(Lower(name), Lower(candidate)); distance < best) {
            best = distance;
            closest = candidate;
        }
    }
    if (table.ColumnCount() > 12) {
        list += ", ...";
    }
    // With a header the closest name is offered; without one the names are just numbers, so their
    // range and --header are suggested instead.
    throw DataError(table.source + ": " + what + ": no column " + Quoted(name) + " (the columns: " + list +
                    (table.header ? "" : "; or a number from 1 to " + std::to_string(table.ColumnCount())) + ")" +
                    (table.header ? "; did you mean '" + closest + "'?"
                                  : "; no header was detected: --header if the first row names the columns"));
}

}  // namespace brelvik::fitting
