#pragma once

// TBrelvik and TBrelvikDouble as the class _brelvik.Network.

#include <pybind11/pybind11.h>

namespace brelvik::python {

void BindNetwork(pybind11::module_& module);

}  // namespace brelvik::python
