#pragma once
// The update manifest (latest.json): which version is offered and, per
// platform, where its package is and the package's minisign signature.
//
//   {"version": "0.3.0", "notes": "...", "pub_date": "...",
//    "platforms": {"linux-x86_64": {"url": "https://...", "signature": "<Base64 of .minisig>"}}}

#include <optional>
#include <string>
#include <string_view>

#include "core/errors/result.hpp"
#include "update/semver.hpp"

namespace brindle::update {

struct Offer {
  std::string version;    // as the manifest writes it
  std::string url;        // the package for this platform
  std::string signature;  // Base64 of the package's .minisig file
};

// The offer (nullopt: nothing newer than the running version), or why the
// manifest could not be read.
using ManifestReading = Result<std::optional<Offer>>;

// The platform entry is only needed when the manifest offers a newer version.
ManifestReading read_manifest(std::string_view body, const Version& running,
                              std::string_view platform);

}  // namespace brindle::update
