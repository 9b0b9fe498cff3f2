#pragma once

// The fitting library as _brelvik.Model and _brelvik.fit: every use of
// brelvik/fitting/ by the Python package is in fitting_binding.cpp.

#include <pybind11/pybind11.h>

namespace brelvik::python {

void BindFitting(pybind11::module_& module);

}  // namespace brelvik::python
