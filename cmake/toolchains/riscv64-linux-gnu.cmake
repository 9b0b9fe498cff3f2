# Cross-compiling for 64-bit RISC-V Linux with Debian's g++-riscv64-linux-gnu:
#   cmake -S . -B build/riscv64 --toolchain cmake/toolchains/riscv64-linux-gnu.cmake
# Its programs run on an x86-64 machine under qemu-riscv64 (Debian's qemu-user).
set(CMAKE_SYSTEM_PROCESSOR riscv64)
set(BRELVIK_CROSS_TRIPLE riscv64-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
