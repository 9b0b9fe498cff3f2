# The web build (the `web` preset, Emscripten's toolchain): the toolkit-free
# libraries (network/, plotting/, counting/) and the browser page (web/)
# compiled to WebAssembly. Included by the top-level CMakeLists.txt when the
# compiler is Emscripten, before any target is made, so that these settings
# reach every target.

# Only the libraries and the page: Qt, CLI11, pybind11, GoogleTest and the
# benchmarks have no WebAssembly build here, and the tests of the page run in
# the native build, against this build's page.
foreach(option BRELVIK_BUILD_APP BRELVIK_BUILD_TOOLS BRELVIK_BUILD_BENCH BRELVIK_BUILD_PYTHON BUILD_TESTING)
  if(${option})
    message(FATAL_ERROR "The Emscripten build makes the libraries and the page only: configure it with "
                        "the web preset (cmake --preset web), or with ${option}=OFF")
  endif()
endforeach()

# The library's errors are C++ exceptions. Emscripten's default aborts on a
# throw; WebAssembly's own exception handling (Chromium, Firefox, Safari and
# Node.js 17 on) catches them and costs nothing where nothing throws.
add_compile_options(-fwasm-exceptions)
add_link_options(-fwasm-exceptions)

# Emscripten's linker runs Debian's JavaScript tools (acorn, terser) under
# Node.js, which finds Debian's modules only on this path.
set(BRELVIK_EMSCRIPTEN_NODE_PATH /usr/share/nodejs CACHE PATH "Where Node.js finds the JavaScript modules Emscripten's linker uses")
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=${BRELVIK_EMSCRIPTEN_NODE_PATH})
