/*
 * Takes spans from awake_now(), the date from local_time() and wall seconds from
 * std::chrono::system_clock; the one shared instance keeps no state of its own.
 */
#include <ctime>
#include <optional>

#include "core/time/awake_clock.hpp"
#include "core/time/clock.hpp"
#include "core/time/local_time.hpp"

namespace brindle {

namespace {

class SystemClock : public Clock {
 public:
  MonoInstant monotonic() const override { return awake_now(); }
  Day today() const override {
    const std::optional<std::tm> found = local_time(std::time(nullptr));
    // Without a local time the day is counted in UTC, so near midnight it can differ from the
    // local date.
    if (!found) {
      return std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now())
          .time_since_epoch()
          .count();
    }
    const std::tm& local = *found;
    // tm holds years since 1900 and months from 0: 124, 2, 1 is 2024-03-01, which gives day 19783.
    const std::chrono::year_month_day date{std::chrono::year{local.tm_year + 1900},
                                           std::chrono::month{static_cast<unsigned>(local.tm_mon + 1)},
                                           std::chrono::day{static_cast<unsigned>(local.tm_mday)}};
    return std::chrono::sys_days{date}.time_since_epoch().count();
  }
  std::int64_t wall_seconds() const override {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
  }
};

}  // namespace

const Clock& system_clock() {
  static const SystemClock clock;
  return clock;
}

}  // namespace brindle
