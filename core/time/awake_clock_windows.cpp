#include <windows.h>
#include <realtimeapiset.h>

#include "core/time/awake_clock.hpp"

namespace brindle {

// The interrupt time without what the system spent asleep or hibernating,
// in units of 100 ns. Only ever compared with itself.
std::chrono::steady_clock::time_point awake_now() {
  ULONGLONG ticks = 0;
  ::QueryUnbiasedInterruptTime(&ticks);
  const std::chrono::duration<long long, std::ratio<1, 10'000'000>> since(
      static_cast<long long>(ticks));
  return std::chrono::steady_clock::time_point(
      std::chrono::duration_cast<std::chrono::steady_clock::duration>(since));
}

}  // namespace brindle
