// Columns handed over from Python made into the fitting library's table.
// A column of numbers comes as a float64 vector; any other as its cells,
// which are read here, in C++, so that a str goes through the library's own
// cell reader (AddCell), the code that reads a CSV file's cells, and not a
// Python copy of its rules. The common objects (None, float, int, bool,
// str, pandas' NA) are told apart without calling into Python, so that a
// column of pandas' nullable or string dtype costs about what a float64 one
// does; other objects (dates, intervals, ...) are made cells by a Python
// function the package gives.

#include "table_binding.h"

#include <cmath>
#include <cstdint>
#include <string_view>

#include <pybind11/numpy.h>

namespace py = pybind11;

namespace brelvik::python {
namespace {

// Raises Python's exception of the same type with the column named before its message.
[[noreturn]] void RaiseNaming(py::error_already_set& error, const std::string& name)
{
    const std::string message = "column " + Quoted(name) + ": " + py::str(error.value()).cast<std::string>();
    PyErr_SetString(error.type().ptr(), message.c_str());
    throw py::error_already_set();
}

[[noreturn]] void RaiseValue(const std::string& name, const std::string& what)
{
    throw py::value_error("column " + Quoted(name) + ": " + what);
}

std::string_view Trimmed(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(" \t");
    return first == std::string_view::npos ? std::string_view{}
                                           : text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Adds one object's cell to the table's column `at`; `converted` when it is
// already what rules.convert made of an object.
void AddObject(fitting::Table& table, std::size_t at, std::int64_t line, PyObject* cell, const CellRules& rules,
               bool converted = false)
{
    fitting::Column& column = table.columns[at];
    if (cell == Py_None) {
        column.AddMissing();
    } else if (PyUnicode_Check(cell)) {
        Py_ssize_t size = 0;
        const char* text = PyUnicode_AsUTF8AndSize(cell, &size);
        if (text == nullptr) {
            throw py::error_already_set();
        }
        fitting::AddCell(table, at, Trimmed({text, std::size_t(size)}), line);
    } else if (PyFloat_Check(cell)) {
        const double value = PyFloat_AS_DOUBLE(cell);
        if (std::isinf(value)) {
            RaiseValue(column.name, "Input contains infinity");
        }
        value != value ? column.AddMissing() : column.AddNumber(value);
    } else if (PyBool_Check(cell)) {
        column.AddText(cell == Py_True ? "True" : "False");  // as a CSV file written from it holds it
    } else if (PyLong_Check(cell)) {
        const double value = PyLong_AsDouble(cell);
        if (value == -1.0 && PyErr_Occurred() != nullptr) {
            PyErr_Clear();
            RaiseValue(column.name,
                       "the whole number " + py::str(cell).cast<std::string>() + " is too large for a double");
        }
        column.AddNumber(value);
    } else if (cell == rules.na.ptr() || cell == rules.nat.ptr()) {
        column.AddMissing();
    } else if (!converted && !rules.convert.is_none()) {
        py::object made = rules.convert(py::handle(cell));
        AddObject(table, at, line, made.ptr(), rules, true);
    } else {
        throw py::type_error("a cell of type " +
                             py::str(py::type::handle_of(cell).attr("__name__")).cast<std::string>() +
                             " is neither None, a float, a whole number, a bool nor a str");
    }
}

void AddNumbers(fitting::Column& column, const py::array_t<double, py::array::c_style | py::array::forcecast>& numbers)
{
    const double* value = numbers.data();
    for (py::ssize_t row = 0; row < numbers.shape(0); ++row) {
        if (value[row] != value[row]) {
            column.AddMissing();
        } else if (std::isinf(value[row])) {
            RaiseValue(column.name, "Input contains infinity");
        } else {
            column.AddNumber(value[row]);
        }
    }
}

// The table's column `at` made of `cells`, as the header says MakeTable takes them.
void AddColumn(fitting::Table& table, std::size_t at, const py::handle& cells, const CellRules& rules)
{
    const std::int64_t first = table.header ? 2 : 1;
    if (py::isinstance<py::list>(cells)) {
        const auto list = py::reinterpret_borrow<py::list>(cells);
        for (std::size_t row = 0; row < list.size(); ++row) {
            AddObject(table, at, first + std::int64_t(row), list[row].ptr(), rules);
        }
        return;
    }
    if (py::isinstance<py::array>(cells) && py::reinterpret_borrow<py::array>(cells).dtype().kind() == 'O') {
        const py::array objects = py::array::ensure(cells, py::array::c_style);
        if (objects.ndim() != 1) {
            RaiseValue(table.columns[at].name, "the cells are not a vector");
        }
        PyObject* const* cell = static_cast<PyObject* const*>(objects.data());
        for (py::ssize_t row = 0; row < objects.shape(0); ++row) {
            AddObject(table, at, first + std::int64_t(row), cell[row], rules);
        }
        return;
    }
    const auto numbers = py::array_t<double, py::array::c_style | py::array::forcecast>::ensure(cells);
    if (!numbers || numbers.ndim() != 1) {
        PyErr_Clear();
        RaiseValue(table.columns[at].name, "neither a list of cells nor a vector of numbers");
    }
    AddNumbers(table.columns[at], numbers);
}

}  // namespace

fitting::Table MakeTable(const py::list& columns, const std::vector<std::string>& names, bool header, char decimal,
                         const CellRules& rules)
{
    if (columns.size() != names.size() || names.empty()) {
        throw py::value_error("one name per column is needed, and a column at least");
    }
    fitting::Table table;
    table.source = kSource;
    table.header = header;
    table.decimal = decimal;
    std::vector<std::string> apart = names;
    table.renamed = fitting::NameApart(apart);
    for (std::size_t k = 0; k < names.size(); ++k) {
        table.columns.emplace_back(apart[k]);
        try {
            AddColumn(table, k, columns[k], rules);
        } catch (py::error_already_set& error) {
            if (error.matches(PyExc_KeyboardInterrupt) || error.matches(PyExc_MemoryError)) {
                throw;
            }
            RaiseNaming(error, apart[k]);
        }
        if (table.columns[k].size() != table.columns.front().size()) {
            throw py::value_error("column " + names[k] + " has " + std::to_string(table.columns[k].size()) +
                                  " cells, the first " + std::to_string(table.columns.front().size()));
        }
    }
    table.rows = table.columns.front().size();
    for (std::size_t row = 0; row < table.rows; ++row) {
        table.lines.push_back(std::int64_t(row) + (header ? 2 : 1));
    }
    return table;
}

}  // namespace brelvik::python
