#pragma once
// The update manifest (latest.json): which version is offered and, per
// platform, where its package is and the package's minisign signature.
//
//   {"version": "0.3.0", "notes": "...", "pub_date": "...",
//    "platforms": {"linux-x86_64": {"url": "https://...", "signature": "<Base64 of .minisig>"}}}

#include <optional>
#include <string>
#include <string_view>

#include "update/semver.hpp"

namespace brindle::update {

struct Offer {
  std::string version;    // as the manifest writes it
  std::string url;        // the package for this platform
  std::string signature;  // Base64 of the package's .minisig file
};

struct ManifestReading {
  std::string error;            // empty when the manifest was read
  std::optional<Offer> offer;   // nullopt: nothing newer than the running version
};

// The platform entry is only needed when the manifest offers a newer version.
ManifestReading read_manifest(std::string_view body, const Version& running,
                              std::string_view platform);

}  // namespace brindle::update
