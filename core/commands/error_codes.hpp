#pragma once
// Every error code a command can answer: those of the store, the PIN lock and
// the site rules, and the command layer's own below. A command fails with one
// of these bare texts, or with a descriptive text from the bridge or the
// platform.

#include <string_view>

#include "core/errors/error_codes.hpp"

namespace brindle::errors {

inline constexpr std::string_view not_allowed = "not_allowed";
inline constexpr std::string_view not_in_list = "not_in_list";
inline constexpr std::string_view update_failed = "update_failed";
// No page dialog waits under that id: answered already, or closed by Home.
inline constexpr std::string_view dialog_gone = "dialog_gone";
// Today's browsing time is used up: no site opens until tomorrow or more time.
inline constexpr std::string_view time_over = "time_over";
// Minutes that are not whole steps within the range, or time given while the
// allowance is off.
inline constexpr std::string_view allowance_invalid = "allowance_invalid";

}  // namespace brindle::errors
