# The library's sources, relative to this folder: the library target, and the
# builds of the same sources under tests/ (with sanitizers, with other
# compilers), compile this one list.
set(BRELVIK_LIBRARY_SOURCES
  src/brelvik.cpp
  src/baseline_kernels.cpp
  src/avx2_kernels.cpp
  src/avx512_kernels.cpp
  src/fingerprint.cpp
  src/random_source.cpp
  src/step_bound.cpp
  src/storage.cpp
  src/quoted_text.cpp
  src/network_file.cpp
  src/atomic_file.cpp
)
