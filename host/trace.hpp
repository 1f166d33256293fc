#pragma once

#include <string_view>

namespace brindle::host {

// The host's steps with their times, for the benchmarks that look for where
// a tap's milliseconds go. Off unless BRINDLE_TRACE names a file; then each
// step is a line there: the monotonic clock in microseconds (the clock
// Python's time.monotonic() reads), the step, and what it concerns.
void trace(std::string_view step, std::string_view detail = {});

}  // namespace brindle::host
