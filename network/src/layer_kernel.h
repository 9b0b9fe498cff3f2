#pragma once

#include <cstddef>

namespace brelvik {

// One layer of the forward pass over the network's double arrays:
// values[c] := Sigmoid(sum over r ascending of weights[r * cols + c] * x[r]
// - thresholds[c]), each sum rounded to a double after every addition, for
// the leading units whose sigmoid arguments lie inside the exponential's
// fast range (where the sigmoid can neither overflow nor take the
// exponential's slow path). The units after them are left holding their
// sums, for the caller to finish one by one. Returns how many units it
// finished.
using LayerKernel = std::size_t (*)(const double* x, const double* weights, std::size_t rows, std::size_t cols,
                                    const double* thresholds, double* values);

// The layer kernel built for AVX-512, which gives the same bits as the
// baseline one, or nullptr where the processor or the build has none.
LayerKernel WideLayer() noexcept;

}  // namespace brelvik
