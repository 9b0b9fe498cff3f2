#pragma once

// The columns the Python package hands over, made into the fitting library's
// table: each cell enters as a CSV file's cell read from a file does, so that
// the library decides what becomes of the column as brelvik-trainer fit does.

#include <string>
#include <vector>

#include <pybind11/pybind11.h>

#include "brelvik/fitting/table.h"

namespace brelvik::python {

// How the rows are named in the fitting library's messages.
inline constexpr const char* kSource = "the data";

// What the cells of object columns need beside themselves: the objects that
// stand for a missing cell (pandas' NA and NaT), and a function that makes a
// cell of any other object (None, a float or a str) or raises.
struct CellRules {
    pybind11::object na;       // pandas.NA, or None
    pybind11::object nat;      // pandas.NaT, or None
    pybind11::object convert;  // None: no other objects are taken
};

// The table of `columns`, one name each; `header` says whether the names
// are the data's own (a DataFrame's) or the column numbers that a file
// without a header row gets, and `decimal` is the decimal mark of text
// that holds numbers. A column is a float64 vector (NaN a missing cell) or
// a list or object array of cells: None (missing), a float, an int, a bool
// (its text, "True", as a CSV file written from it holds it), a str (read
// as a CSV cell: "52000.5" is a number, "NA" missing), rules.na or
// rules.nat (missing), or anything that rules.convert makes one of these of.
// Errors name the column.
fitting::Table MakeTable(const pybind11::list& columns, const std::vector<std::string>& names, bool header,
                         char decimal, const CellRules& rules);

}  // namespace brelvik::python
