# Cross-compiling for 64-bit Arm Linux with Debian's g++-aarch64-linux-gnu:
#   cmake -S . -B build/aarch64 --toolchain cmake/toolchains/aarch64-linux-gnu.cmake
# Its programs run on an x86-64 machine under qemu-aarch64 (Debian's qemu-user).
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(BRELVIK_CROSS_TRIPLE aarch64-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
