/*
 * Builds brelvik's Python exception classes at import and turns the library's C++ exceptions into
 * them. BindErrors creates each class through the three-argument type() call, then publishes it on
 * the module and in a process-wide registry. It then registers a pybind11 translator that rethrows
 * the pending exception and matches it by C++ type. The translator reads only that registry, so
 * BindErrors must run before any bound call can throw. Each library error becomes an instance
 * carrying the English detail and the German message, and std::system_error becomes an OSError
 * with its errno.
 */
#include "errors.h"

#include <cerrno>
#include <string>
#include <system_error>

#include "brelvik/errors.h"
#include "brelvik/fitting/table.h"

namespace py = pybind11;

namespace brelvik::python {
namespace {

// The classes, made once at import and kept for the process's life (the
// module holds them too).
struct Classes {
    // Null handles until BindErrors fills them; the translator assumes all seven are set.
    py::object error, integerOverflow, rangeError, outOfMemory, floatOverflow, loadError, dataError;
};

// pybind11 takes the translator as a plain function pointer, so the lambda cannot capture; it
// reaches the classes through this accessor instead.
Classes& Registered()
{
    static Classes* classes = new Classes;  // never destroyed: the interpreter may outlive static destructors
    return *classes;
}

py::object MakeClass(py::module_& module, const char* name, py::tuple bases, const char* doc)
{
    py::dict namespace_;
    namespace_["__doc__"] = doc;
    // Without this, the class would report the module of whatever globals type() finds rather than
    // brelvik.
    namespace_["__module__"] = "brelvik";
    // Calling the metaclass with (name, bases, dict) is type(name, bases, dict), which makes a
    // class just as a class statement would.
    py::object type = py::reinterpret_borrow<py::object>(reinterpret_cast<PyObject*>(&PyType_Type));
    py::object made = type(name, bases, namespace_);
    module.attr(name) = made;
    return made;
}

// Raises `type` with the English detail as its message and the German
// message (None where there is none) as its attribute `german`.
void Raise(const py::object& type, const std::string& detail, const py::object& german)
{
    // The instance is built from the detail alone, so str(error) and error.args hold the English
    // text; german and detail are attributes added afterwards.
    py::object error = type(detail);
    error.attr("german") = german;
    error.attr("detail") = detail;
    // The instance becomes the pending exception, and pybind11 raises it once control returns to
    // Python.
    PyErr_SetObject(type.ptr(), error.ptr());
}

}  // namespace

void BindErrors(py::module_& module)
{
    Classes& classes = Registered();
    py::object exception = py::reinterpret_borrow<py::object>(PyExc_Exception);
    py::object valueError = py::reinterpret_borrow<py::object>(PyExc_ValueError);
    py::object osError = py::reinterpret_borrow<py::object>(PyExc_OSError);
    py::object memoryError = py::reinterpret_borrow<py::object>(PyExc_MemoryError);
    classes.error = MakeClass(module, "Error", py::make_tuple(exception),
                              "Base of every error brelvik raises. str(error) is the English detail, which says\n"
                              "where the error arose; error.german is the library's German message (None for\n"
                              "DataError, which has none).");
    // With two bases, both except brelvik.Error and except ValueError catch it.
    classes.integerOverflow = MakeClass(module, "IntegerOverflow", py::make_tuple(classes.error, valueError),
                                        "A network's sizes need a block of 2^31 bytes or more "
                                        "(german: \"Integer-Überlauf\").");
    classes.rangeError = MakeClass(module, "RangeError", py::make_tuple(classes.error, valueError),
                                   "A size, an index or a value lies outside the range it may take "
                                   "(german: \"Bereichsüberschreitung\").");
    // Catchable as brelvik.Error, OSError or MemoryError.
    classes.outOfMemory = MakeClass(module, "OutOfMemory", py::make_tuple(classes.error, osError, memoryError),
                                    "A block of memory could not be obtained "
                                    "(german: \"Speicher reicht nicht aus\").");
    classes.floatOverflow = MakeClass(module, "FloatOverflow", py::make_tuple(classes.error, valueError),
                                      "A floating-point result would exceed the range of a double "
                                      "(german: \"Überlauf bei Fließkommaoperation\").");
    classes.loadError = MakeClass(module, "LoadError", py::make_tuple(classes.error, valueError),
                                  "A saved network could not be read; the message names the line and the field.");
    classes.dataError = MakeClass(module, "DataError", py::make_tuple(classes.error, valueError),
                                  "Data the fitting library cannot fit to or predict from (one class only, a\n"
                                  "class the model does not know, columns that are not the model's, a model\n"
                                  "file that cannot be read).");

    // An exception matching no clause leaves this lambda, and pybind11 then tries its other
    // translators.
    py::register_exception_translator([](std::exception_ptr raised) {
        if (!raised) {
            return;
        }
        const Classes& made = Registered();
        try {
            std::rethrow_exception(raised);
        } catch (const IntegerOverflow& error) {
            Raise(made.integerOverflow, error.Detail(), py::str(error.what()));
        } catch (const RangeError& error) {
            Raise(made.rangeError, error.Detail(), py::str(error.what()));
        } catch (const OutOfMemory& error) {
            Raise(made.outOfMemory, error.Detail(), py::str(error.what()));
        } catch (const FloatOverflow& error) {
            Raise(made.floatOverflow, error.Detail(), py::str(error.what()));
        } catch (const LoadError& error) {
            Raise(made.loadError, error.Detail(), py::str(error.what()));
        } catch (const fitting::DataError& error) {
            // DataError has no German message, so its what() is the detail and german is None.
            Raise(made.dataError, error.what(), py::none());
        } catch (const std::system_error& error) {
            // Saving: "cannot write PATH: Permission denied", with its errno.
            const int number =
                error.code().category() == std::generic_category() || error.code().category() == std::system_category()
                    ? error.code().value()
                    : EIO;
            // Only generic or system error codes are errno values; any other category becomes EIO.
            // Calling OSError(number, text) picks the errno subclass, so EACCES yields a
            // PermissionError instance under the OSError type.
            py::object osErrorClass = py::reinterpret_borrow<py::object>(PyExc_OSError);
            py::object raisedError = osErrorClass(number, std::string(error.what()));
            PyErr_SetObject(PyExc_OSError, raisedError.ptr());
        }
    });
}

}  // namespace brelvik::python
