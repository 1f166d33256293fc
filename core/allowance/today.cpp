/*
 * Reads the stored allowance against the clock without changing it, taking the later of the two
 * days and leaving out extra minutes given on an earlier one.
 */
#include "core/allowance/today.hpp"

#include <algorithm>

#include "core/allowance/weekend.hpp"

namespace brindle::allowance {

std::optional<Today> today(const Store& store, const Clock& clock) {
  if (!store.data.allowance) return std::nullopt;
  const Allowance& a = *store.data.allowance;
  const Day now = clock.today();
  Today out;
  out.day = std::max(now, a.day);
  out.weekend = weekend_days(language_in_force(store));
  out.status = status(a, now, out.weekend);
  out.extra = now > a.day ? 0 : a.extra;
  return out;
}

}  // namespace brindle::allowance
