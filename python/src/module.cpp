// _brelvik: the C++ library as a Python extension module. The package
// brelvik, in plain Python, is what users import.

#include <pybind11/pybind11.h>

#include "brelvik/version.h"
#include "errors.h"
#include "fitting_binding.h"
#include "network_binding.h"

PYBIND11_MODULE(_brelvik, module)
{
    module.doc() = "The Brelvik network and fitting library; use the package brelvik.";
    module.attr("__version__") = BRELVIK_VERSION;
    brelvik::python::BindErrors(module);
    brelvik::python::BindNetwork(module);
    brelvik::python::BindFitting(module);
}
