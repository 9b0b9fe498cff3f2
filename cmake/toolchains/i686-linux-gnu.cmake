# Cross-compiling for 32-bit x86 Linux with Debian's g++-i686-linux-gnu:
#   cmake -S . -B build/i686 --toolchain cmake/toolchains/i686-linux-gnu.cmake
# Its default arithmetic is the x87 unit's; the library compiles itself for
# SSE2 arithmetic all the same (cmake/ExactArithmetic.cmake).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER i686-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER i686-linux-gnu-g++)
set(CMAKE_FIND_ROOT_PATH /usr/i686-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
