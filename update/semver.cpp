/*
 * Parses version text and ranks two versions. parse_version cuts the text from the right, first
 * the build, then the pre-release, and checks each piece before storing it. compare_precedence
 * relies on those checks, as it compares numbers by their digit text.
 */
#include "update/semver.hpp"

#include <algorithm>

#include "core/text/ascii.hpp"

namespace brindle::update {
namespace {

using text::is_ascii_digit;

bool all_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return is_ascii_digit(c); });
}

bool is_identifier_char(char c) {
  return text::is_ascii_alphanumeric(c) || c == '-';
}

// A numeric field: digits without a leading zero (a lone "0" is fine).
bool is_number(std::string_view s) { return all_digits(s) && (s.size() == 1 || s[0] != '0'); }

// Empty parts are kept, so "1..2" gives "1", "" and "2" and the callers can refuse it.
std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (;;) {
    size_t end = s.find(sep, start);
    parts.push_back(s.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

bool valid_identifiers(const std::vector<std::string_view>& ids, bool numbers_strict) {
  for (std::string_view id : ids) {
    if (id.empty() || !std::all_of(id.begin(), id.end(), is_identifier_char)) return false;
    // A pre-release such as "rc.01" is refused, while build metadata "001" passes because its
    // caller turns strictness off.
    if (numbers_strict && all_digits(id) && !is_number(id)) return false;
  }
  return true;
}

// Needs digits without leading zeros: then more digits means a larger number, so "10" beats "9",
// and equal lengths compare as text.
std::strong_ordering compare_numbers(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return a.size() <=> b.size();
  return a.compare(b) <=> 0;
}

}  // namespace

std::optional<Version> parse_version(std::string_view text) {
  Version v;
  // The plus goes first, since build metadata may hold a dash: "1.0.0+a-b" has no pre-release.
  if (size_t plus = text.find('+'); plus != std::string_view::npos) {
    std::string_view build = text.substr(plus + 1);
    if (!valid_identifiers(split(build, '.'), false)) return std::nullopt;
    v.build = build;
    text = text.substr(0, plus);
  }
  // Only the first dash separates; "1.0.0-rc-1" has the single identifier "rc-1".
  if (size_t dash = text.find('-'); dash != std::string_view::npos) {
    auto ids = split(text.substr(dash + 1), '.');
    if (!valid_identifiers(ids, true)) return std::nullopt;
    v.pre_release.assign(ids.begin(), ids.end());
    text = text.substr(0, dash);
  }
  auto core = split(text, '.');
  if (core.size() != 3 || !std::all_of(core.begin(), core.end(), is_number)) return std::nullopt;
  v.major = core[0];
  v.minor = core[1];
  v.patch = core[2];
  return v;
}

std::strong_ordering compare_precedence(const Version& a, const Version& b) {
  for (auto field : {&Version::major, &Version::minor, &Version::patch}) {
    if (auto c = compare_numbers(a.*field, b.*field); c != 0) return c;
  }
  // A release outranks any of its pre-releases.
  if (a.pre_release.empty() || b.pre_release.empty())
    return a.pre_release.empty() <=> b.pre_release.empty();
  size_t n = std::min(a.pre_release.size(), b.pre_release.size());
  for (size_t i = 0; i < n; ++i) {
    const std::string& x = a.pre_release[i];
    const std::string& y = b.pre_release[i];
    // Numbers compare by value, so "rc.2" ranks below "rc.10", and a number ranks below a word.
    bool x_num = all_digits(x), y_num = all_digits(y);
    std::strong_ordering c = std::strong_ordering::equal;
    if (x_num && y_num) c = compare_numbers(x, y);
    else if (x_num != y_num) c = x_num ? std::strong_ordering::less : std::strong_ordering::greater;
    else c = x.compare(y) <=> 0;
    if (c != 0) return c;
  }
  // All shared fields are equal, so the longer list wins: "rc" ranks below "rc.1".
  return a.pre_release.size() <=> b.pre_release.size();
}

}  // namespace brindle::update
