// The manifest read for each platform's entry, Windows' included, without a
// server: what the updater answers from the manifest's text.
#include "update/manifest.hpp"

#include <gtest/gtest.h>

#include "update/updater.hpp"

namespace brindle::update {
namespace {

TEST(Manifest, ThisBuildReadsItsOwnEntry) {
#if defined(_WIN32)
  EXPECT_EQ(this_platform(), "windows-x86_64");
#else
  EXPECT_EQ(this_platform(), "linux-x86_64");
#endif
  // The settings that ship must ask for the same platform name as the build reports, or the
  // updater would look up another platform's entry.
  EXPECT_EQ(shipped_settings().platform, this_platform());
  EXPECT_EQ(release_comment("0.3.0", "windows-x86_64"), "Brindle 0.3.0 for windows-x86_64");
}

// An outcome has two layers: an error when the manifest cannot serve this platform, and otherwise
// an offer that may be absent because nothing is newer. In the table, an empty `error` with an
// empty `url` means the latter.
TEST(Manifest, TakesOnlyTheEntryOfThePlatformAsked) {
  const std::string both = R"({"version": "0.3.0", "notes": "n", "pub_date": "2024-05-01T10:00:00Z",
    "platforms": {
      "linux-x86_64": {"url": "https://u.example/brindle-0.3.0-linux-x86_64.tar.gz", "signature": "TA=="},
      "windows-x86_64": {"url": "https://u.example/brindle-0.3.0-windows-x86_64.msi", "signature": "Vw=="}}})";
  const std::string only_linux =
      R"({"version": "0.3.0", "platforms": {"linux-x86_64": {"url": "https://a/b", "signature": "c"}}})";
  const std::string windows_without_url =
      R"({"version": "0.3.0", "platforms": {"windows-x86_64": {"signature": "c"}}})";
  // An entry of the wrong type is answered as if it were missing, while an object without its url
  // gets an error of its own.
  const std::string windows_not_object =
      R"({"version": "0.3.0", "platforms": {"windows-x86_64": "https://a/b"}})";
  struct Case {
    std::string manifest, running, platform;
    std::string error, url, signature;  // url empty: no offer
  };
  // Versions are compared before the entry is looked at. 0.3.1-rc.1 is a pre-release but still
  // ranks above 0.3.0, so it gets no offer. Platform names match by exact case, as the last row
  // shows.
  const Case cases[] = {
      {both, "0.2.0", "windows-x86_64", "", "https://u.example/brindle-0.3.0-windows-x86_64.msi",
       "Vw=="},
      {both, "0.2.0", "linux-x86_64", "", "https://u.example/brindle-0.3.0-linux-x86_64.tar.gz",
       "TA=="},
      {both, "0.3.0", "windows-x86_64", "", "", ""},
      {both, "0.3.1-rc.1", "windows-x86_64", "", "", ""},
      {only_linux, "0.2.0", "windows-x86_64",
       "The update manifest offers no package for windows-x86_64", "", ""},
      // Nothing newer: the missing entry does not matter.
      {only_linux, "0.3.0", "windows-x86_64", "", "", ""},
      {windows_without_url, "0.2.0", "windows-x86_64",
       "The update manifest's entry for windows-x86_64 lacks its url or signature", "", ""},
      {windows_not_object, "0.2.0", "windows-x86_64",
       "The update manifest offers no package for windows-x86_64", "", ""},
      {both, "0.2.0", "Windows-x86_64", "The update manifest offers no package for Windows-x86_64",
       "", ""},
  };
  for (const Case& c : cases) {
    // The running version is dereferenced unchecked, so each row must hold a valid one.
    const ManifestReading reading =
        read_manifest(c.manifest, *parse_version(c.running), c.platform);
    SCOPED_TRACE(c.platform + " running " + c.running);
    // Also compared on success, where the error text is expected to be empty.
    EXPECT_EQ(reading.error(), c.error);
    ASSERT_EQ(reading.has_value(), c.error.empty());
    if (!reading) continue;
    const std::optional<Offer>& offer = *reading;
    ASSERT_EQ(offer.has_value(), !c.url.empty());
    if (offer) {
      EXPECT_EQ(offer->version, "0.3.0");
      EXPECT_EQ(offer->url, c.url);
      EXPECT_EQ(offer->signature, c.signature);
    }
  }
}

}  // namespace
}  // namespace brindle::update
