#pragma once
// Reading and writing brindle.json.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/store/store.hpp"

namespace brindle {

// Files larger than this are not settings written by us or by a parent's
// editor; they load as the empty Data like any other unusable file.
inline constexpr std::uintmax_t kMaxSettingsBytes = 32u * 1024u * 1024u;

// Parses the text of a settings file. Any fault (not UTF-8, a byte-order
// mark, not JSON, the wrong shape, a known key twice) gives the empty Data.
Data parse_settings(std::string_view text);

// Reads the settings file; never fails and never writes.
Data load_settings(const std::filesystem::path& path);

// The exact text that is written: two-space indentation, keys in order, no
// final newline.
std::string settings_text(const Data& data);

// Writes the whole Data next to `path` as brindle.tmp, flushes it to disk,
// renames it over `path` and flushes the folder, so that after a crash or a
// power cut the file holds either the old or the new content in full.
// Returns false when any step fails; the old file is then left as it was.
bool save_settings(const std::filesystem::path& path, const Data& data);

// The temporary file used by save_settings.
std::filesystem::path temporary_path(const std::filesystem::path& path);

}  // namespace brindle

namespace brindle {
// Saves the Store's Data to its settings path; "save_failed" on any failure.
std::optional<std::string_view> save_store(const Store& store);
}  // namespace brindle
