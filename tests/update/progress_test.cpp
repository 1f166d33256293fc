#include "update/progress.hpp"

#include <gtest/gtest.h>

namespace brindle::update {
namespace {

// At most one report a quarter second, each a higher whole percent; the
// first and the whole always; nothing while the size is unknown.
TEST(ProgressThrottle, LetsThroughFewRisingShares) {
  using ms = std::chrono::milliseconds;
  struct Step {
    std::uint64_t received, total;
    int at_ms;
    std::optional<int> told;
  };
  const Step steps[] = {
      {0, 0, 0, std::nullopt},        // no size yet
      {10, 1000, 0, 1},               // the first share
      {19, 1000, 100, std::nullopt},  // the same whole percent
      {500, 1000, 200, std::nullopt}, // too soon after the last
      {500, 1000, 260, 50},
      {400, 1000, 600, std::nullopt}, // never backwards
      {1500, 1000, 900, std::nullopt},// more than the whole: not a share
      {990, 1000, 1000, 99},
      {1000, 1000, 1001, 100},        // the whole, however soon
      {1000, 1000, 2000, std::nullopt},
  };
  ProgressThrottle throttle;
  const auto start = ProgressThrottle::Clock::now();
  for (const Step& step : steps) {
    EXPECT_EQ(throttle.next(step.received, step.total, start + ms(step.at_ms)), step.told)
        << step.received << "/" << step.total << " at " << step.at_ms << " ms";
  }
  // Sizes whose product passes 64 bits.
  ProgressThrottle big;
  EXPECT_EQ(big.next(std::uint64_t{1} << 62, std::uint64_t{1} << 63, start), 50);
}

}  // namespace
}  // namespace brindle::update
