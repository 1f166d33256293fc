#pragma once
// A monotonic clock that stands still while the computer sleeps, for time
// that counts only while the child can see a site. Linux's steady clock
// already does; Windows' (QueryPerformanceCounter) runs on through a sleep.

#include <chrono>

namespace brindle {

std::chrono::steady_clock::time_point awake_now();

}  // namespace brindle
