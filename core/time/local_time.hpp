#pragma once
// The wall clock read as local calendar time, the one call that differs
// between the C libraries of Linux and Windows.

#include <ctime>
#include <optional>

namespace brindle {

// `when` in the computer's time zone, or nothing when it cannot be told.
std::optional<std::tm> local_time(std::time_t when);

}  // namespace brindle
