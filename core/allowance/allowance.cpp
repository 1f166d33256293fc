/*
 * Turns a stored day, its used seconds and the extra minutes into what is left today, and adds
 * running time to that count. status, set, give and Meter::advance each go through roll, which
 * starts a later day at zero; status does so on a copy, so asking changes nothing. When advance
 * returns true the caller writes the count and then calls saved, which moves the mark that the
 * next result is measured from.
 */
#include "core/allowance/allowance.hpp"

#include <algorithm>
#include <charconv>

namespace brindle::allowance {

namespace {

std::chrono::sys_days as_days(Day day) { return std::chrono::sys_days{std::chrono::days{day}}; }

// Dates the file may hold: years 1970 to 9999, so that the text is always
// ten characters and a hand-made date cannot overflow anything.
constexpr Day kFirstDay = 0;
const Day kLastDay =
    std::chrono::sys_days{std::chrono::year{9999} / 12 / 31}.time_since_epoch().count();

bool is_weekend(Day day, const WeekendDays& weekend) { return weekend.test(weekday(day)); }

std::uint32_t minutes_on(const Allowance& a, Day day, const WeekendDays& weekend) {
  return is_weekend(day, weekend) ? a.weekend : a.school;
}

}  // namespace

// Zero passes and stands for a day without browsing time; 50 is refused because 50 % 15 is 5.
bool valid_minutes(std::uint64_t minutes) {
  return minutes <= kMaxMinutes && minutes % kStepMinutes == 0;
}

bool valid_extra(std::uint64_t minutes) {
  return std::find(kExtraChoices.begin(), kExtraChoices.end(), minutes) != kExtraChoices.end();
}

std::string day_text(Day day) {
  const std::chrono::year_month_day date{as_days(day)};
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
  return text;
}

std::optional<Day> parse_day(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  const auto number = [&](std::size_t at, std::size_t length) -> std::optional<unsigned> {
    unsigned value = 0;
    const char* first = text.data() + at;
    const char* last = first + length;
    // from_chars stops at the first character that is not a digit, so "20a6" would read as 20
    // without this test.
    if (!std::all_of(first, last, [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
    std::from_chars(first, last, value);
    return value;
  };
  const auto y = number(0, 4), m = number(5, 2), d = number(8, 2);
  if (!y || !m || !d) return std::nullopt;
  const std::chrono::year_month_day date{std::chrono::year{static_cast<int>(*y)},
                                         std::chrono::month{*m}, std::chrono::day{*d}};
  // Digits in the right places are not enough: 2026-02-30 is refused here.
  if (!date.ok()) return std::nullopt;
  const Day day = std::chrono::sys_days{date}.time_since_epoch().count();
  if (day < kFirstDay || day > kLastDay) return std::nullopt;
  return day;
}

unsigned weekday(Day day) { return std::chrono::weekday{as_days(day)}.c_encoding(); }

void roll(Allowance& a, Day today) {
  if (today <= a.day) return;
  a.day = today;
  a.used = 0;
  a.extra = 0;
}

Status status(const Allowance& stored, Day today, const WeekendDays& weekend) {
  Allowance a = stored;
  roll(a, today);
  Status s;
  s.weekend = is_weekend(a.day, weekend);
  // Minutes become seconds here. With 60 minutes for the day and 15 given, the limit is 75 * 60 =
  // 4500; after 4300 used seconds 200 are left, which is within the 300 that set the notice.
  s.limit = (std::uint64_t{minutes_on(a, a.day, weekend)} + a.extra) * 60;
  s.used = a.used;
  s.left = s.limit > s.used ? s.limit - s.used : 0;
  s.over = s.left == 0;
  s.notice = !s.over && s.left <= kNoticeSeconds;
  // Seven days ahead meet each weekday once, the last being today's own weekday next week, so
  // nothing is found only when no weekday allows time. Given minutes do not count here, as they
  // end with the day.
  for (unsigned n = 1; n <= 7; ++n) {
    if (minutes_on(a, a.day + n, weekend) > 0) {
      s.resume_in_days = n;
      break;
    }
  }
  return s;
}

void set(std::optional<Allowance>& a,
         std::optional<std::pair<std::uint32_t, std::uint32_t>> minutes, Day today) {
  if (!minutes) {
    a.reset();
    return;
  }
  if (!a) {
    a = Allowance{};
    a->day = today;
  }
  roll(*a, today);
  a->school = minutes->first;
  a->weekend = minutes->second;
}

void give(Allowance& a, std::uint32_t minutes, Day today) {
  roll(a, today);
  // The sum stops at a whole day: 1430 minutes and 30 more give 1440.
  a.extra = std::min(a.extra + minutes, kMaxExtraMinutes);
}

bool Meter::advance(Allowance& a, bool counting) {
  // The first call after a start or forget takes the count it is handed as already written. This
  // comes before roll, so a day that changes in this very call still differs from the mark and
  // asks for a write.
  if (!written_) written_ = {a.day, a.used};
  const MonoInstant now = clock_.monotonic();
  roll(a, clock_.today());
  // Runs after roll, so a stretch that crosses midnight is added whole to the new day.
  if (since_ && now > *since_) {
    carry_ += now - *since_;
    // Only whole seconds are added and the rest waits: 1.7 s adds 1 and keeps 0.7, and another 0.5
    // s makes 1.2 and adds 1 more. Without the carry, frequent calls would lose most of the time.
    const auto whole = std::chrono::floor<std::chrono::seconds>(carry_);
    a.used += static_cast<std::uint64_t>(whole.count());
    carry_ -= whole;
  }
  since_ = counting ? std::optional(now) : std::nullopt;
  if (!counting) carry_ = {};
  // The day is compared too, because after a roll the used seconds start below the written ones
  // and would not reach the mark for a long while.
  return a.day != written_->first || a.used >= written_->second + kSaveEverySeconds;
}

void Meter::saved(const Allowance& a) { written_ = {a.day, a.used}; }

void Meter::forget() {
  since_.reset();
  carry_ = {};
  written_.reset();
}

}  // namespace brindle::allowance
