#include "core/sites/site_rules.hpp"

#include <gtest/gtest.h>

#include <iostream>

#include "core/sites/name_cut.hpp"
#include "core/sites/page_host.hpp"
#include "core/store/settings_file.hpp"
#include "core/text/utf8.hpp"
#include "tests/support/fake_clock.hpp"
#include "tests/support/temp_dir.hpp"

namespace brindle {
namespace {

// A store in a fresh folder whose PIN is 1234.
Store store_with_pin(const testing::TempDir& folder) {
  Store store;
  store.path = folder.path() / "brindle.json";
  store.data.pin_hash = *pin::hash_pin("1234");
  return store;
}

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// The address cases run end to end through brindle-headless
// (tests/headless); these cover what is awkward to reach from there.
TEST(MakeSite, NamesAndTrimming) {
  struct Case {
    std::string name, address, want_name, want_domain;
  };
  const std::vector<Case> cases = {
      // Unicode white space (no-break space, ideographic space) is trimmed.
      {"\xC2\xA0Zoo\xE3\x80\x80", "\xE2\x80\x83zoo.example\xC2\x85", "Zoo", "zoo.example"},
      // 40 scalar values, not bytes, the last one "…" (see ShortenedName).
      {std::string(39, 'a') + " \xC3\xA9" + "xyz", "a.example", std::string(39, 'a') + "\u2026", "a.example"},
      {std::string(38, 'a') + "\xC3\xA9\xC3\xA9", "a.example", std::string(38, 'a') + "\xC3\xA9\xC3\xA9", "a.example"},
      // Stray bytes become U+FFFD, so the settings file stays valid UTF-8.
      {std::string(45, '\xE2'), "b.example", repeat("\xEF\xBF\xBD", 39) + "\u2026", "b.example"},
      {"", "[::1]", "[::1]", "[::1]"},  // no "." at all: the whole domain
      // International domains are stored as ASCII but named as people read
      // them; a label that does not decode keeps its stored form.
      {"", "bücher.example", "Bücher", "xn--bcher-kva.example"},
      {"", "https://xn--bcher-kva.example/", "Bücher", "xn--bcher-kva.example"},
      {"", "ёлка.рф", "Ёлка", "xn--80atc1g.xn--p1ai"},
      {"", "例え.jp", "例え", "xn--r8jz45g.jp"},
      {"", "xn--zz.example", "Xn--zz", "xn--zz.example"},
  };
  for (const Case& c : cases) {
    const sites::Added got = sites::make_site(c.name, c.address);
    ASSERT_TRUE(got) << c.address << " " << got.error();
    EXPECT_EQ(got->name, c.want_name) << c.address;
    EXPECT_EQ(got->domain, c.want_domain) << c.address;
  }
}

// A long name is cut where a reader expects it: after a word when one ends
// near the limit, never inside a character with its marks, and says so.
TEST(ShortenedName, CutsBetweenWordsAndMarksTheCut) {
  struct Case {
    std::u32string name, want;
  };
  const std::vector<Case> cases = {
      {U"Short name", U"Short name"},
      {std::u32string(40, U'a'), std::u32string(40, U'a')},  // at the limit: as typed
      // The last word that fits ends the name.
      {U"The Museum of Natural History and Science in the Old Town",
       U"The Museum of Natural History and\u2026"},
      // No space, commas or dashes before the mark.
      {U"Animals, plants, rivers, mountains, - and the sea", U"Animals, plants, rivers, mountains\u2026"},
      // No break near the end: cut between characters.
      {U"Go " + std::u32string(45, U'b'), U"Go " + std::u32string(36, U'b') + U"\u2026"},
      // Devanagari: a consonant keeps its vowel sign.
      {[] {
         std::u32string s;
         for (int i = 0; i < 25; ++i) s += U"\u0915\u093F";
         return s;
       }(),
       [] {
         std::u32string s;
         for (int i = 0; i < 19; ++i) s += U"\u0915\u093F";
         return s + U"\u2026";
       }()},
      // Japanese: between characters, as its lines break.
      {std::u32string(38, U'\u3042') + U"\u3063\u3066\u3042\u3042",
       std::u32string(38, U'\u3042') + U"\u3063\u2026"},
      {std::u32string(45, U'-'), std::u32string(39, U'-') + U"\u2026"},  // nothing but dashes
  };
  for (const Case& c : cases) {
    const std::u32string got = sites::shortened_name(c.name, 40);
    EXPECT_EQ(utf8::encode(got), utf8::encode(c.want)) << utf8::encode(c.name);
    EXPECT_LE(got.size(), 40u);
  }
}

TEST(AllowRule, Addresses) {
  const std::vector<Site> saved = {{"E", "https://example.com/", "example.com"},
                                   {"I", "http://10.0.0.2/", "10.0.0.2"},
                                   {"6", "http://[::1]/", "[::1]"}};
  const std::vector<std::pair<std::string, bool>> cases = {
      {"about:blank", true},
      {"about:blank#top", false},
      {"about:srcdoc", false},
      {"https://example.com/x", true},
      {"http://EXAMPLE.com:8080/", true},
      {"https://www.example.com/", true},
      {"https://a.b.example.com/", true},
      {"https://www.www.example.com/", true},
      {"https://badexample.com/", false},
      {"https://example.com.evil.org/", false},
      {"https://example.co/", false},
      {"ftp://example.com/", false},
      {"ws://example.com/", false},
      {"data:text/html,hi", false},
      {"file:///etc/passwd", false},
      {"blob:https://example.com/1234", false},
      {"http://10.0.0.2/page", true},
      {"http://0x0a000002/", true},  // the same IPv4 address in hex
      {"http://10.0.0.20/", false},
      {"http://[0:0::1]/", true},
      {"https://user:pw@example.com/", true},
  };
  for (const auto& [address, allowed] : cases) {
    const auto parsed = url::parse(address);
    ASSERT_TRUE(parsed) << address;
    EXPECT_EQ(is_allowed(*parsed, saved), allowed) << address;
  }
}

TEST(PageHost, Forms) {
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"https://WWW.Example.COM/", "example.com"},
      {"https://www./", ""},
      {"https://www.www.example.org/", "www.example.org"},
      {"http://192.168.000.1/", "192.168.0.1"},
      {"http://[2001:db8:0:0:0:0:0:1]/", "[2001:db8::1]"},
      {"mailto:a@b.example", std::nullopt},
      {"file:///tmp/x", std::nullopt},
      {"about:blank", std::nullopt},
  };
  for (const auto& [address, host] : cases) {
    const auto parsed = url::parse(address);
    ASSERT_TRUE(parsed) << address;
    EXPECT_EQ(page_host(*parsed), host) << address;
  }
}

TEST(SiteList, FullListAndFailedSave) {
  testing::TempDir folder;
  testing::FakeClock clock;
  Store store = store_with_pin(folder);
  for (std::size_t i = 0; i < sites::kMaxSites; ++i) {
    store.data.sites.push_back({"s", "u", "s" + std::to_string(i) + ".example"});
  }
  EXPECT_EQ(sites::add_site(store, "1234", "", "s7.example", clock).error(), "site_exists");
  EXPECT_EQ(sites::add_site(store, "1234", "", "new.example", clock).error(),
            "too_many_sites");
  EXPECT_EQ(store.data.sites.size(), sites::kMaxSites);

  store.data.sites.clear();
  std::filesystem::create_directories(store.path / "x");  // blocks the rename
  EXPECT_EQ(sites::add_site(store, "1234", "", "kept.example", clock).error(),
            "save_failed");
  ASSERT_EQ(store.data.sites.size(), 1u);  // kept in memory
  EXPECT_EQ(store.data.sites[0].domain, "kept.example");
  EXPECT_TRUE(std::filesystem::is_directory(store.path));
}

// An address of `bytes` bytes: `head`, then `fill` repeated (the last
// repetition may be cut at a byte), for the length limits.
std::string address_of(std::size_t bytes, const std::string& head, const std::string& fill) {
  std::string out = head;
  while (out.size() < bytes) out += fill;
  out.resize(bytes);
  return out;
}

TEST(MakeSite, AddressLengthLimits) {
  const std::size_t limit = sites::kMaxAddressBytes;
  struct Case {
    const char* what;
    std::string address;
    std::string_view error;  // empty when accepted
  };
  const std::vector<Case> cases = {
      {"longest address", address_of(limit, "https://a.example/", "x"), ""},
      {"one byte more", address_of(limit + 1, "https://a.example/", "x"), "address_invalid"},
      {"longest, white space around it", " \t" + address_of(limit, "a.example/", "x") + "\n ", ""},
      {"one byte more, white space around it",
       " " + address_of(limit + 1, "a.example/", "x") + " ", "address_invalid"},
      {"longest host", address_of(limit - 8, "", "a") + ".example", ""},
      {"host one byte longer", address_of(limit - 7, "", "a") + ".example", "address_invalid"},
      {"nine megabytes", address_of(9 << 20, "https://a.example/", "x"), "address_invalid"},
      // Short enough as typed, but every letter becomes six bytes of
      // percent-encoding, beyond the longest start URL.
      {"grows beyond the longest URL", address_of(1600, "a.example/", "\xC3\xA9"),
       "address_invalid"},
      {"grows, but not beyond it", address_of(1300, "a.example/", "\xC3\xA9"), ""},
  };
  for (const Case& c : cases) {
    const sites::Added got = sites::make_site("", c.address);
    EXPECT_EQ(got.error(), c.error) << c.what;
    EXPECT_EQ(got.has_value(), c.error.empty()) << c.what;
    if (got) EXPECT_LE(got->url.size(), sites::kMaxUrlBytes) << c.what;
  }
}

// An oversized address is refused before it reaches the list or the file.
TEST(SiteList, OversizedAddressChangesNothing) {
  testing::TempDir folder;
  testing::FakeClock clock;
  Store store = store_with_pin(folder);
  const std::string huge = address_of(9 << 20, "https://a.example/", "x");
  EXPECT_EQ(sites::add_site(store, "1234", "", huge, clock).error(), "address_invalid");
  EXPECT_TRUE(store.data.sites.empty());
  EXPECT_FALSE(std::filesystem::exists(store.path));
}

// The largest list the commands can make, each site at the limits, with a
// PIN and the longest language: it saves and loads back equal, far below the
// loader's limit.
TEST(SiteList, LargestListLoadsBack) {
  testing::TempDir folder;
  const auto path = folder.path() / "brindle.json";
  Data d;
  for (std::size_t i = 0; i < sites::kMaxSites; ++i) {
    // A long host makes a long domain and a long derived name; the path
    // of two-byte letters grows threefold into the URL. Every second site
    // has a typed name of 40 control characters, written as escapes.
    const std::string host = address_of(1021, "s" + std::to_string(i) + "-", "h") + ".example";
    const std::string address = address_of(sites::kMaxAddressBytes, host + "/", "\xC3\xA9");
    const std::string name = i % 2 == 0 ? "" : std::string(sites::kMaxNameLength, '\x01');
    const sites::Added made = sites::make_site(name, address);
    ASSERT_TRUE(made) << i << " " << made.error();
    d.sites.push_back(*made);
  }
  d.pin_hash = *pin::hash_pin("12345678");
  d.language = std::string(kMaxLanguageBytes, 'l');
  ASSERT_TRUE(save_settings(path, d));
  EXPECT_EQ(load_settings(path).data, d);
  const std::uintmax_t bytes = std::filesystem::file_size(path);
  EXPECT_LE(bytes, kMaxSettingsBytes / 2);
  std::cout << "largest list written: " << bytes << " bytes\n";
}

}  // namespace
}  // namespace brindle
