# The network's results are defined bit for bit, so its arithmetic must stay
# exactly as written: every product and every sum rounded on its own (no
# contraction into a fused multiply-add, which GCC and Clang form wherever the
# instruction set has one) and no optimisation that changes a value (no
# fast-math). The library target carries these flags (network/CMakeLists.txt);
# the builds that compile its sources directly (tests/network/cross_build,
# tests/fuzz) take them from here. The order matters: -fno-fast-math resets
# the contraction mode, so -ffp-contract=off comes after it.
set(BRELVIK_EXACT_ARITHMETIC_FLAGS -fno-fast-math -ffp-contract=off)
