#pragma once
// The child's daily browsing time. Counted with the monotonic clock while a
// site is shown and the window can be seen; the local date only says which
// day the count belongs to. The count lives in Data (saved with it); the
// caller holds the store lock for everything that takes a Data or Store.

#include <array>
#include <bitset>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/store/store.hpp"
#include "core/time/clock.hpp"

namespace brindle::allowance {

inline constexpr std::uint32_t kStepMinutes = 15;
inline constexpr std::uint32_t kMaxMinutes = 8 * 60;
// What a parent may give on the "time is over" screen, today only.
inline constexpr std::array<std::uint32_t, 3> kExtraChoices{15, 30, 60};
// Given time adds up to at most a whole day.
inline constexpr std::uint32_t kMaxExtraMinutes = 24 * 60;
// The child is told this long before the end.
inline constexpr std::uint64_t kNoticeSeconds = 5 * 60;
// The count is written at most this often while counting; a crash or a kill
// gives back at most this much.
inline constexpr std::uint64_t kSaveEverySeconds = 60;

using Day = brindle::Day;

// Weekdays that are weekend days, by std::chrono::weekday::c_encoding()
// (0 Sunday ... 6 Saturday).
using WeekendDays = std::bitset<7>;
inline const WeekendDays kSaturdaySunday{0b1000001};

// A whole number of minutes from 0 to kMaxMinutes in steps of kStepMinutes.
bool valid_minutes(std::uint64_t minutes);
bool valid_extra(std::uint64_t minutes);

// "2026-12-17" and back; nullopt for anything that is not such a date.
std::string day_text(Day day);
std::optional<Day> parse_day(std::string_view text);
// 0 Sunday ... 6 Saturday.
unsigned weekday(Day day);

// Moves the count to `today` when a later day has begun. A date earlier than
// the stored one (a clock set back) keeps the stored day and its count.
void roll(Allowance& a, Day today);

// How today stands, for the page and for the decisions.
struct Status {
  bool weekend = false;          // today counts as a weekend day
  std::uint64_t limit = 0;       // seconds allowed today, given time included
  std::uint64_t used = 0;        // seconds counted today
  std::uint64_t left = 0;        // seconds left today
  bool notice = false;           // at most kNoticeSeconds left, not over
  bool over = false;             // nothing left today
  std::optional<unsigned> resume_in_days;  // 1 = tomorrow; none when no day allows time

  bool operator==(const Status&) const = default;
};
Status status(const Allowance& a, Day today, const WeekendDays& weekend);

// Turns the allowance on with these minutes, keeping today's count when it
// was on already; nullopt turns it off. Minutes must be valid_minutes.
void set(std::optional<Allowance>& a, std::optional<std::pair<std::uint32_t, std::uint32_t>> minutes,
         Day today);

// Adds a parent's minutes to today (valid_extra).
void give(Allowance& a, std::uint32_t minutes, Day today);

// Counts the time between calls while counting. Memory only: a restart
// starts a new stretch from the stored count.
class Meter {
 public:
  explicit Meter(const Clock& clock) : clock_(clock) {}

  // Adds the time since the last call when that call was counting too, to
  // today's count; then remembers whether to count from now on. Returns true
  // when the count should be written (a minute more than the last write, or
  // another day).
  bool advance(Allowance& a, bool counting);

  // Tells the meter that `a` has been written.
  void saved(const Allowance& a);
  // Forgets the stretch and the last write, as for a limit turned off.
  void forget();

  const Clock& clock() const { return clock_; }

 private:
  const Clock& clock_;
  std::optional<MonoInstant> since_;  // start of the stretch not yet counted
  std::chrono::nanoseconds carry_{0};  // part of a second counted next time
  std::optional<std::pair<Day, std::uint64_t>> written_;
};

}  // namespace brindle::allowance
