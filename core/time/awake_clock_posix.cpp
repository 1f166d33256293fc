#include "core/time/awake_clock.hpp"

namespace brindle {

// CLOCK_MONOTONIC, which does not count a suspend.
std::chrono::steady_clock::time_point awake_now() { return std::chrono::steady_clock::now(); }

}  // namespace brindle
