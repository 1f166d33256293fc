#pragma once
// The program's clock as a test moves it by hand. The monotonic clock and
// the wall clock move apart as on a real computer: time awake moves both,
// a sleep or a change of the date only the wall clock. The wall clock is
// read in UTC as the local time.

#include <chrono>
#include <cstdint>

#include "core/time/clock.hpp"

namespace brindle::testing {

class FakeClock : public Clock {
 public:
  static constexpr std::int64_t kDaySeconds = 24 * 60 * 60;
  // Thursday 2026-12-17.
  static constexpr Day kStartDay = 20804;

  MonoInstant mono = MonoInstant{} + std::chrono::hours(1);
  std::chrono::nanoseconds wall = std::chrono::seconds(kStartDay * kDaySeconds + 12 * 60 * 60);

  MonoInstant monotonic() const override { return mono; }
  Day today() const override {
    return std::chrono::floor<std::chrono::days>(wall).count();
  }
  std::int64_t wall_seconds() const override {
    return std::chrono::floor<std::chrono::seconds>(wall).count();
  }

  // Time passes with the computer awake.
  void advance(std::chrono::nanoseconds d) {
    mono += std::chrono::duration_cast<MonoInstant::duration>(d);
    wall += d;
  }
  // The computer sleeps, or someone sets the date: only the wall clock moves.
  void sleep(std::chrono::nanoseconds d) { wall += d; }
  // The wall clock at `seconds` into local `day`.
  void at(Day day, std::int64_t seconds = 12 * 60 * 60) {
    wall = std::chrono::seconds(day * kDaySeconds + seconds);
  }
};

}  // namespace brindle::testing
