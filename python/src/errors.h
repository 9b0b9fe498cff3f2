#pragma once

// The library's errors as Python exceptions.

#include <pybind11/pybind11.h>

namespace brelvik::python {

// Makes the exception classes in `module` (Error and one subclass per
// library error) and registers the translator that raises them.
void BindErrors(pybind11::module_& module);

}  // namespace brelvik::python
