#pragma once
// A clock for the PIN lock-out that only moves when told to.

#include <chrono>

#include "core/pin/pin_lock.hpp"

namespace brindle::testing {

struct FakeClock {
  MonoInstant now = MonoInstant{} + std::chrono::hours(1);
  void advance(std::chrono::steady_clock::duration d) { now += d; }
  pin::Clock clock() {
    return [this] { return now; };
  }
};

}  // namespace brindle::testing
