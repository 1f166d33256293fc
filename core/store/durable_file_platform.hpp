#pragma once
// The steps of replace_file_durably that each platform takes its own way
// (durable_file_posix.cpp, durable_file_windows.cpp).

#include <chrono>
#include <filesystem>
#include <string_view>

namespace brindle::durable {

// A temporary file is named <target>.XXXXXX.tmp, the Xs letters and digits
// chosen at random.
inline constexpr std::string_view kRandomPart = "XXXXXX";
inline constexpr std::string_view kTemporaryEnding = ".tmp";

// Removes `file` if it is a regular file (never a link, nor through one)
// last written more than `age` ago.
void remove_if_stale(const std::filesystem::path& file, std::chrono::minutes age);

// Writes `text` to a new temporary file beside `target`, created
// exclusively and owner-only, flushes it, renames it over `target` and
// flushes the rename. On failure the temporary file is removed.
bool write_and_replace(const std::filesystem::path& target, std::string_view text);

}  // namespace brindle::durable
