"""The extension module _brelvik for pip, built by the project's own CMake build.

The module links the network and fitting libraries, whose exact arithmetic
(C++20, no contraction, no fast-math) their CMake targets carry; building it
with that same build, rather than describing the sources and flags a second
time, keeps a pip-installed module's results the same bits as the build
tree's. Needs CMake 3.25, Ninja (or CMAKE_GENERATOR), a C++20 compiler,
pybind11 and the Python headers: Debian 12's cmake, ninja-build, g++,
pybind11-dev and python3-dev.
"""

import os
import pathlib
import shutil
import subprocess
import sys

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

SOURCE = pathlib.Path(__file__).resolve().parent


class CMakeBuild(build_ext):
    def build_extension(self, extension):
        build = pathlib.Path(self.build_temp).resolve() / "cmake"
        configure = ["cmake", "-S", str(SOURCE), "-B", str(build),
                     "-DCMAKE_BUILD_TYPE=Release",
                     # The module alone: no window, no tests.
                     "-DBUILD_TESTING=OFF", "-DBRELVIK_BUILD_APP=OFF", "-DBRELVIK_BUILD_BENCH=OFF",
                     # Another compiler's new warnings do not stop a user's install.
                     "-DBRELVIK_WARNINGS_AS_ERRORS=OFF",
                     # For the python3 that runs pip (a virtual environment's).
                     "-DPython3_EXECUTABLE=" + sys.executable]
        if "CMAKE_GENERATOR" not in os.environ:
            configure += ["-G", "Ninja"]
        try:
            import pybind11  # an isolated build's pybind11; Debian's pybind11-dev is found by CMake itself
            configure.append("-Dpybind11_DIR=" + pybind11.get_cmake_dir())
        except ImportError:
            pass
        subprocess.run(configure, check=True)
        subprocess.run(["cmake", "--build", str(build), "--target", "_brelvik"], check=True)
        target = pathlib.Path(self.get_ext_fullpath(extension.name))
        built = build / "python" / "brelvik" / target.name
        if not built.is_file():
            raise RuntimeError("the CMake build made no %s (for %s)" % (built, sys.executable))
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built, target)


setup(packages=["brelvik"], package_dir={"": "python"},
      ext_modules=[Extension("brelvik._brelvik", sources=[])],
      cmdclass={"build_ext": CMakeBuild},
      # setuptools' own build files under build/pip, beside the presets' build trees.
      options={"build": {"build_base": "build/pip"}, "egg_info": {"egg_base": "build/pip"}})
