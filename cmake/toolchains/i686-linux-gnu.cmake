# Cross-compiling for 32-bit x86 Linux with Debian's g++-i686-linux-gnu:
#   cmake -S . -B build/i686 --toolchain cmake/toolchains/i686-linux-gnu.cmake
# Its default arithmetic is the x87 unit's; the library compiles itself for
# SSE2 arithmetic all the same (cmake/ExactArithmetic.cmake).
set(CMAKE_SYSTEM_PROCESSOR i686)
set(BRELVIK_CROSS_TRIPLE i686-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
