#pragma once

#include <cstdint>

namespace brelvik::bench {

// Number of times the global operator new has run in this process.
std::int64_t AllocationCount() noexcept;

}  // namespace brelvik::bench
