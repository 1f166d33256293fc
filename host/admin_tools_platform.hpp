#pragma once
// What the administrator's commands do each platform's way
// (admin_tools_posix.cpp, admin_tools_windows.cpp).

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

#include "core/errors/status.hpp"

namespace brindle::host::admin_platform {

// Whether standard input is a terminal (a console on Windows) that a person
// types into.
bool input_is_terminal();

// Shows `prompt` on `err` and reads one line from `in` with the terminal's
// echo off, so that the PIN is not shown; echo comes back afterwards, also
// when Ctrl+C ends the program meanwhile.
bool read_unechoed_line(std::istream& in, const char* prompt, std::ostream& err, std::string& line);

// What the file and its folder must be for the program to trust them, and
// how to make them so, for a policy file that would be ignored.
std::string_view trusted_policy_help();

// For a policy the administrator checks: why the other users' accounts could
// not read it, though the administrator can (Brindle then opens no site
// there); nothing when they can, or when the platform cannot tell.
Status unreadable_by_users(const std::filesystem::path& file);

}  // namespace brindle::host::admin_platform
