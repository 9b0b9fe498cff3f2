# Cross-compiling for IBM Z Linux (64-bit, big-endian) with Debian's
# g++-s390x-linux-gnu:
#   cmake -S . -B build/s390x --toolchain cmake/toolchains/s390x-linux-gnu.cmake
# Its programs run on an x86-64 machine under qemu-s390x (Debian's qemu-user).
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(BRELVIK_CROSS_TRIPLE s390x-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
