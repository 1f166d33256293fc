#pragma once
// Symbolic links for the tests of what the program does with a link in a
// file's or folder's place.

#include <filesystem>
#include <optional>
#include <string>

namespace brindle::testing {

// Makes `link` a symbolic link to `target`, a folder when `folder`. Gives
// why it could not where the system cannot make one here (Wine makes none;
// Windows needs developer mode or an elevated run); throws on other
// failures.
std::optional<std::string> make_link(const std::filesystem::path& target,
                                     const std::filesystem::path& link, bool folder);

// Whether `path` is a link itself (on Windows: any reparse point).
bool is_link(const std::filesystem::path& path);

}  // namespace brindle::testing
