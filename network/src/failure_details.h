#pragma once

// The details of the overflows of the forward pass and the training step,
// as every call that runs them reports them (brelvik.cpp, whole_vectors.cpp).

#include <string>

namespace brelvik {

inline std::string ForwardOverflow(const char* operation)
{
    return std::string(operation) + ": a unit's sigmoid argument is below -11356.52 or not finite";
}

inline std::string StepOverflow(const char* operation)
{
    return std::string(operation) + ": an error term, weight or threshold of the step would not be finite";
}

}  // namespace brelvik
