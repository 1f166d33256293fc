#pragma once
// The error codes of the store, the PIN lock and the site rules. A command
// answers them as they are (see core/commands/error_codes.hpp for the codes
// of the command layer itself).

#include <string_view>

namespace brindle::errors {

inline constexpr std::string_view pin_locked = "pin_locked";
inline constexpr std::string_view pin_not_set = "pin_not_set";
inline constexpr std::string_view pin_wrong = "pin_wrong";
inline constexpr std::string_view pin_format = "pin_format";
inline constexpr std::string_view pin_already_set = "pin_already_set";
inline constexpr std::string_view address_empty = "address_empty";
inline constexpr std::string_view address_invalid = "address_invalid";
inline constexpr std::string_view address_not_web = "address_not_web";
inline constexpr std::string_view address_too_broad = "address_too_broad";
inline constexpr std::string_view site_exists = "site_exists";
inline constexpr std::string_view too_many_sites = "too_many_sites";
inline constexpr std::string_view save_failed = "save_failed";
// What the system policy sets cannot be changed from the manage screen.
inline constexpr std::string_view pin_by_policy = "pin_by_policy";
inline constexpr std::string_view site_by_policy = "site_by_policy";
inline constexpr std::string_view list_by_policy = "list_by_policy";

}  // namespace brindle::errors
