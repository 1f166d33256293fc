#pragma once
// The one seam for what time it is: the monotonic clock for spans (the PIN
// lock-out, the counted browsing time), the local day for the allowance, and
// the wall clock for the times of the child's requests. The program uses
// system_clock(); tests pass one they move by hand.

#include <chrono>
#include <cstdint>

namespace brindle {

using MonoInstant = std::chrono::steady_clock::time_point;

// Days since 1970-01-01 in local time.
using Day = std::int64_t;

class Clock {
 public:
  virtual ~Clock() = default;
  // Only ever compared with itself.
  virtual MonoInstant monotonic() const = 0;
  // Today's date in the computer's time zone.
  virtual Day today() const = 0;
  // Seconds since 1970 by the wall clock.
  virtual std::int64_t wall_seconds() const = 0;
};

// A monotonic clock that stands still while the computer sleeps (see
// awake_clock.hpp), the local date and the wall clock of the system.
const Clock& system_clock();

}  // namespace brindle
