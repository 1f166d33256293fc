#pragma once
// Which weekdays are weekend days where the page's language is spoken.

#include <optional>
#include <string>

#include "core/allowance/allowance.hpp"

namespace brindle::allowance {

// The weekend of the language's most likely region as ICU knows it ("ar"
// gives Friday and Saturday, "hi" Sunday); no language means the computer's
// locale. Saturday and Sunday when ICU cannot say.
WeekendDays weekend_days(const std::optional<std::string>& language);

}  // namespace brindle::allowance
