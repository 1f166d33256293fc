#pragma once
// Semantic Versioning 2.0.0: parsing and precedence, used to decide whether
// the version offered by the update server is newer than the running one.

#include <compare>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brindle::update {

struct Version {
  // Numbers are kept as their digit text so no version is too large to compare.
  std::string major, minor, patch;
  std::vector<std::string> pre_release;  // empty for a release
  std::string build;                     // ignored by precedence
};

// nullopt unless text is exactly a valid semantic version (no leading "v").
std::optional<Version> parse_version(std::string_view text);

// Precedence order: build metadata is ignored, a pre-release ranks below its
// release, pre-release identifiers compare field by field.
std::strong_ordering compare_precedence(const Version& a, const Version& b);

}  // namespace brindle::update
