/*
 * Uses localtime_r, which fills the caller's own tm rather than shared storage.
 */
#include "core/time/local_time.hpp"

namespace brindle {

std::optional<std::tm> local_time(std::time_t when) {
  std::tm local{};
  if (::localtime_r(&when, &local) == nullptr) return std::nullopt;
  return local;
}

}  // namespace brindle
