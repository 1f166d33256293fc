/*
 * Holds version parsing and ordering to the semantic versioning rules. The ordering tests turn
 * text into versions through one helper, which reports a text that does not parse; the validity
 * test calls the parser directly.
 */
#include "update/semver.hpp"

#include <gtest/gtest.h>

namespace brindle::update {
namespace {

// Uses EXPECT because ASSERT cannot leave a function that returns a value; after a failure the
// test goes on with a default version.
Version v(const char* text) {
  auto parsed = parse_version(text);
  EXPECT_TRUE(parsed) << text;
  return parsed.value_or(Version{});
}

TEST(Semver, PrecedenceFollowsTheStandard) {
  // Each version ranks strictly below the next.
  const char* ascending[] = {
      "0.1.0",         "0.1.1",          "0.2.0-alpha",      "0.2.0-alpha.1",
      "0.2.0-alpha.beta", "0.2.0-beta",  "0.2.0-beta.2",     "0.2.0-beta.11",
      "0.2.0-rc.1",    "0.2.0",          "0.9.0",            "0.10.0",
      "1.0.0-0",       "1.0.0-9",        "1.0.0-10",         "1.0.0-A",
      "1.0.0-a",       "1.0.0",          "2.0.0",            "18446744073709551616.0.0",
  };
  // Neighbours are compared both ways. Numeric parts rank by value (beta.2 below beta.11), letters
  // by ASCII (A below a), and the last major number, 2 to the 64th, does not fit in 64 bits.
  for (size_t i = 0; i + 1 < std::size(ascending); ++i) {
    EXPECT_TRUE(compare_precedence(v(ascending[i]), v(ascending[i + 1])) < 0)
        << ascending[i] << " < " << ascending[i + 1];
    EXPECT_TRUE(compare_precedence(v(ascending[i + 1]), v(ascending[i])) > 0)
        << ascending[i + 1] << " > " << ascending[i];
  }
}

TEST(Semver, BuildMetadataDoesNotCount) {
  EXPECT_TRUE(compare_precedence(v("1.2.3+build.5"), v("1.2.3")) == 0);
  EXPECT_TRUE(compare_precedence(v("1.2.3-rc.1+a"), v("1.2.3-rc.1+b")) == 0);
}

TEST(Semver, AcceptsOnlyValidVersions) {
  for (const char* good : {"0.0.0", "1.2.3", "1.0.0-0A.is.legal", "1.0.0-x-y-z.--",
                           "1.0.0+001", "1.0.0-alpha+build.1.sha-5114f85"}) {
    EXPECT_TRUE(parse_version(good)) << good;
  }
  for (const char* bad : {"", "1", "1.2", "1.2.3.4", "v1.2.3", "01.2.3", "1.02.3", "1.2.03",
                          "1.2.3-", "1.2.3+", "1.2.3-01", "1.2.3-a..b", "1.2.3-beta_1",
                          "1.2.3 ", " 1.2.3", "1.2.-3", "a.b.c", "1.2.3+build+2"}) {
    EXPECT_FALSE(parse_version(bad)) << '"' << bad << '"';
  }
}

}  // namespace
}  // namespace brindle::update
