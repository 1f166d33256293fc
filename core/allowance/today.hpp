#pragma once
// How the allowance in force stands today: the one reading of the stored
// count against the clock, for the page, the commands and the time keeper.

#include <cstdint>
#include <optional>

#include "core/allowance/allowance.hpp"
#include "core/store/store.hpp"
#include "core/time/clock.hpp"

namespace brindle::allowance {

struct Today {
  // The day the count belongs to: today, or the stored day while the clock
  // is set back before it.
  Day day = 0;
  // Those of the language in force.
  WeekendDays weekend;
  Status status;
  // Minutes a parent gave on `day`.
  std::uint32_t extra = 0;
};

// Nothing while browsing time is not limited. The caller holds the lock.
std::optional<Today> today(const Store& store, const Clock& clock);

}  // namespace brindle::allowance
