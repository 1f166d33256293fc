#pragma once
// Reading and writing brindle.json.

#include <algorithm>
#include <cstdint>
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
// mark, not JSON, the wrong shape, a known key twice, anything after the
// value, a NUL byte included) gives the empty Data. A request list that is
// not as written by us gives no requests, and a malformed allowance none;
// neither takes anything else with it.
Data parse_settings(std::string_view text);

// What reading the settings file gave.
struct LoadedSettings {
  Data data;  // the empty Data unless the file was there and usable
  // Set when a file is there but could not be read (no access, an I/O error,
  // a folder in its place): says which file and why. Only a missing file
  // means a first start; a PIN and a list chosen over an unreadable file
  // would let anyone who can hide the file take the parent's place.
  std::optional<std::string> unreadable;

  bool operator==(const LoadedSettings&) const = default;
};

// Reads the settings file; never writes. A file that reads but does not
// parse gives the empty Data, as a missing one does.
LoadedSettings load_settings(const std::filesystem::path& path);

// The exact text that is written: two-space indentation, keys in order, no
// final newline.
std::string settings_text(const Data& data);

// Writes the whole Data with replace_file_durably (durable_file.hpp): a
// reader, even another copy of the program saving at the same moment, finds
// either the old or the new content in full, also after a crash or a power
// cut. Text that load_settings would refuse (too large, not UTF-8) is never
// written. Returns false when any step fails; the old file is then left as
// it was.
bool save_settings(const std::filesystem::path& path, const Data& data);

// The longest text each field may hold, in bytes, and how many sites and
// requests.
struct FieldLimits {
  std::uintmax_t sites, name, url, domain, pin_hash, language;
  std::uintmax_t requests, request_domain, request_url, request_from;
};

// The longest text settings_text can give for Data within these limits: the
// fixed layout plus every byte of every string written as a six-character
// \u00XX escape, and every number at its longest.
constexpr std::uintmax_t settings_text_bound(const FieldLimits& limits) {
  const auto string = [](std::uintmax_t bytes) { return 2 + 6 * bytes; };
  const auto optional = [&](std::uintmax_t bytes) { return std::max(string(bytes), std::uintmax_t{4}); };  // or null
  constexpr std::uintmax_t kFrame = 52;    // braces, keys and "[ ]" around the sites
  constexpr std::uintmax_t kPerSite = 61;  // a site's braces, keys and separators
  constexpr std::uintmax_t kRequestsFrame = 21;  // the "requests" key and its "[ ]"
  constexpr std::uintmax_t kPerRequest = 111;    // a request's braces, keys and separators
  constexpr std::uintmax_t kNumbers = 3 * 20;    // count, first, last
  // The allowance: its keys and layout, a date, and five numbers at their longest.
  constexpr std::uintmax_t kAllowance = 110 + 12 + 5 * 20;
  return kFrame + kAllowance + optional(limits.pin_hash) + optional(limits.language) +
         limits.sites * (kPerSite + string(limits.name) + string(limits.url) +
                         string(limits.domain)) +
         (limits.requests == 0
              ? 0
              : kRequestsFrame + limits.requests * (kPerRequest + kNumbers +
                                                    string(limits.request_domain) +
                                                    string(limits.request_url) +
                                                    optional(limits.request_from)));
}

}  // namespace brindle
