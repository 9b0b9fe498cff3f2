# The part every toolchain file here shares: Debian's cross compilers for
# BRELVIK_CROSS_TRIPLE (package g++-TRIPLE), whose target's headers and
# libraries lie under /usr/TRIPLE. The toolchain file that includes this one
# sets BRELVIK_CROSS_TRIPLE and CMAKE_SYSTEM_PROCESSOR.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${BRELVIK_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${BRELVIK_CROSS_TRIPLE}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${BRELVIK_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
