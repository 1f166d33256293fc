#include "core/store/durable_file.hpp"

#include <algorithm>
#include <system_error>

#include "core/store/durable_file_platform.hpp"

namespace brindle {

namespace {

using Native = std::filesystem::path::string_type;

Native native(std::string_view ascii) { return std::filesystem::path(ascii).native(); }

bool is_random_part(const Native& text) {
  if (text.size() != durable::kRandomPart.size()) return false;
  return std::all_of(text.begin(), text.end(), [](auto c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  });
}

// "<name>.XXXXXX.tmp" as our writes name their temporary files, or the
// legacy name.
bool is_our_temporary(const std::filesystem::path& name, const std::filesystem::path& target,
                      const std::filesystem::path& legacy) {
  const Native& text = name.native();
  if (!legacy.empty() && text == legacy.native()) return true;
  const Native prefix = target.filename().native() + native(".");
  const Native ending = native(durable::kTemporaryEnding);
  if (text.size() < prefix.size() + ending.size() || !text.starts_with(prefix) ||
      !text.ends_with(ending)) {
    return false;
  }
  return is_random_part(text.substr(prefix.size(), text.size() - prefix.size() - ending.size()));
}

// Removes temporary files that writes left behind when they never finished.
// Only regular files of our naming whose last write is old enough that no
// write can still be under way; a link is never followed nor removed.
void remove_stale_temporaries(const std::filesystem::path& target,
                              const std::filesystem::path& legacy) {
  const std::filesystem::path folder = target.parent_path();
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::filesystem::path& file = it->path();
    if (is_our_temporary(file.filename(), target, legacy)) {
      durable::remove_if_stale(file, kStaleTemporaryAge);
    }
  }
}

}  // namespace

bool replace_file_durably(const std::filesystem::path& path, std::string_view text,
                          const std::filesystem::path& legacy_temporary) {
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  if (ec) return false;
  remove_stale_temporaries(path, legacy_temporary);
  return durable::write_and_replace(path, text);
}

}  // namespace brindle
