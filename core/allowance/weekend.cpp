/*
 * Asks ICU's calendar for the type of each weekday and sets one bit for each that is not a plain
 * weekday.
 */
#include "core/allowance/weekend.hpp"

#include <unicode/calendar.h>
#include <unicode/locid.h>

#include <memory>

namespace brindle::allowance {

WeekendDays weekend_days(const std::optional<std::string>& language) {
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale locale = language ? icu::Locale(language->c_str()) : icu::Locale::getDefault();
  if (locale.isBogus()) return kSaturdaySunday;
  // A bare language such as "ar" names no region, and weekends go by region, so the likely one is
  // filled in before the calendar is made.
  locale.addLikelySubtags(status);
  if (U_FAILURE(status)) return kSaturdaySunday;
  std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(locale, status));
  if (U_FAILURE(status) || !calendar) return kSaturdaySunday;
  WeekendDays days;
  for (unsigned d = 0; d < 7; ++d) {
    // UCAL_SUNDAY is 1, so d = 0 is Sunday, as in WeekendDays.
    const auto day = static_cast<UCalendarDaysOfWeek>(UCAL_SUNDAY + d);
    const UCalendarWeekdayType type = calendar->getDayOfWeekType(day, status);
    if (U_FAILURE(status)) return kSaturdaySunday;
    // A weekend that starts or ends during a day gives that day to the weekend.
    if (type != UCAL_WEEKDAY) days.set(d);
  }
  return days.none() ? kSaturdaySunday : days;
}

}  // namespace brindle::allowance
