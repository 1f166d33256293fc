// Conformance against the web-platform-tests URL data, driven straight from
// the JSON files: every case is checked and each failure names its input.
#include <gtest/gtest.h>
#include <unicode/uchar.h>

#include <iostream>
#include <string>

#include "core/text/utf8.hpp"
#include "core/url/host.hpp"
#include "core/url/url.hpp"
#include "tests/url/test_data.hpp"

namespace brindle::url {
namespace {

using nlohmann::json;
using test::load_json;

std::string describe(const json& c) {
  std::string out = "input " + c["input"].dump();
  if (c.contains("base") && !c["base"].is_null()) out += " base " + c["base"].dump();
  return out;
}

// Checks one urltestdata-style case; returns false if anything differed.
bool check_url_case(const json& c) {
  const std::string input = c["input"];
  std::optional<Url> base;
  if (c.contains("base") && !c["base"].is_null()) {
    base = parse(c["base"].get<std::string>());
    if (!base) {
      EXPECT_TRUE(c.value("failure", false)) << describe(c) << ": base failed to parse";
      return c.value("failure", false);
    }
  }
  const auto url = parse(input, base ? &*base : nullptr);
  if (c.value("failure", false)) {
    EXPECT_FALSE(url.has_value()) << describe(c) << " should fail, got " << url->href();
    return !url.has_value();
  }
  if (!url) {
    ADD_FAILURE() << describe(c) << " failed, expected " << c["href"];
    return false;
  }
  bool ok = true;
  const auto expect = [&](const char* field, const std::string& actual) {
    if (!c.contains(field) || c[field].is_null()) return;
    const std::string expected = c[field];
    if (expected != actual) {
      ADD_FAILURE() << describe(c) << ": " << field << " is \"" << actual << "\", expected \""
                    << expected << "\"";
      ok = false;
    }
  };
  expect("href", url->href());
  expect("protocol", url->protocol());
  expect("username", std::string(url->username()));
  expect("password", std::string(url->password()));
  expect("host", url->host_and_port());
  expect("hostname", std::string(url->hostname()));
  expect("port", url->port());
  expect("pathname", std::string(url->pathname()));
  expect("search", url->search());
  expect("hash", url->hash());
  expect("origin", url->origin());
  return ok;
}

// Checks every case of the file; a file without a single case is a fault of
// the data folder, not a pass.
void run_url_file(const std::string& name) {
  bool any = false;
  for (const json& c : load_json(name)) {
    if (!c.is_object()) continue;  // comments
    any = true;
    check_url_case(c);
  }
  EXPECT_TRUE(any) << name << " holds no cases";
}

TEST(UrlTestData, EveryCasePasses) { run_url_file("urltestdata.json"); }

TEST(UrlTestData, ExtraCasesPass) { run_url_file("extra_urltestdata.json"); }

// ICU 72 is on Unicode 15.0, and the IDNA expectations in the data come from
// a newer Unicode whose UTS #46 table changed the code points below. A case
// holding one of them may disagree with ICU 72; such cases are counted and
// reported, not worked around.
bool changed_after_unicode_15(UChar32 cp) {
  // Not assigned yet in ICU 72 (e.g. CJK extension J, Unicode 17).
  if (u_charType(cp) == U_UNASSIGNED) return true;
  // Unicode 16: Georgian capitals map to the small letters instead of being
  // disallowed.
  if ((cp >= 0x10A0 && cp <= 0x10C5) || cp == 0x10C7 || cp == 0x10CD) return true;
  switch (cp) {
    case 0x1E9E:  // capital sharp s maps to U+00DF, no longer to "ss"
    case 0x04C0: case 0x2132: case 0x2183:  // now mapped to their small letters
    // Hangul fillers and other invisible format characters became ignored.
    case 0x115F: case 0x1160: case 0x3164: case 0xFFA0: case 0x17B4: case 0x17B5:
    case 0x180E:
    // Five CJK compatibility ideographs were disallowed until Unicode 16.
    case 0x2F868: case 0x2F874: case 0x2F91F: case 0x2F95F: case 0x2F9BF:
      return true;
    default:
      return (cp >= 0x206A && cp <= 0x206F) || (cp >= 0x1D173 && cp <= 0x1D17A);
  }
}

bool has_newer_unicode(const std::string& s) {
  for (const char32_t c : utf8::decode(s)) {
    if (changed_after_unicode_15(static_cast<UChar32>(c))) return true;
  }
  return false;
}

// toascii.json: through a whole URL, and through the host parser directly.
TEST(ToAscii, EveryCasePassesExceptNewerUnicode) {
  size_t cases = 0, newer_unicode_misses = 0;
  for (const json& c : load_json("toascii.json")) {
    if (!c.is_object()) continue;
    ++cases;
    const std::string input = c["input"];
    const auto url = parse("https://" + input + "/x");
    const auto host = detail::parse_host(input, false);
    const auto agrees = [&](const std::optional<std::string>& got) {
      return c["output"].is_null() ? !got.has_value() : got == c["output"].get<std::string>();
    };
    const bool both_agree =
        agrees(url ? std::optional<std::string>(url->hostname()) : std::nullopt) &&
        agrees(host ? std::optional<std::string>(host->text) : std::nullopt);
    if (!both_agree && has_newer_unicode(input)) {
      ++newer_unicode_misses;
      continue;
    }
    if (c["output"].is_null()) {
      EXPECT_FALSE(url.has_value()) << describe(c) << " should fail, got " << url->href();
      EXPECT_FALSE(host.has_value()) << describe(c) << ": host parser should fail";
    } else {
      const std::string expected = c["output"];
      if (!url) {
        ADD_FAILURE() << describe(c) << " failed, expected " << expected;
      } else {
        EXPECT_EQ(url->host_and_port(), expected) << describe(c);
        EXPECT_EQ(url->hostname(), expected) << describe(c);
        EXPECT_EQ(url->pathname(), "/x") << describe(c);
      }
      if (!host) {
        ADD_FAILURE() << describe(c) << ": host parser failed, expected " << expected;
      } else {
        EXPECT_EQ(host->text, expected) << describe(c);
      }
    }
  }
  std::cout << "toascii: " << cases << " cases, " << newer_unicode_misses
            << " differ only through code points changed after Unicode 15.0\n";
}

TEST(IdnaTestV2, EveryCasePassesExceptNewerUnicode) {
  size_t cases = 0, newer_unicode_misses = 0;
  for (const json& c : load_json("IdnaTestV2.json")) {
    if (!c.is_object()) continue;
    const std::string input = c["input"];
    // The empty domain never reaches domain to ASCII from a URL (and the URL
    // Standard fails it); the data's "" -> "" is plain UTS #46.
    if (input.empty()) continue;
    ++cases;
    const auto actual = domain_to_ascii(input);
    const bool match = c["output"].is_null() ? !actual.has_value()
                                              : actual && *actual == c["output"].get<std::string>();
    if (!match && has_newer_unicode(input)) {
      ++newer_unicode_misses;
      continue;
    }
    EXPECT_TRUE(match) << describe(c) << ": got " << (actual ? *actual : "failure")
                       << ", expected " << c["output"];
  }
  std::cout << "IdnaTestV2: " << cases << " cases, " << newer_unicode_misses
            << " differ only through code points changed after Unicode 15.0\n";
}

}  // namespace
}  // namespace brindle::url
