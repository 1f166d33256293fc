#include "core/sites/site_rules.hpp"

#include <gtest/gtest.h>

#include "core/sites/page_host.hpp"
#include "core/store/settings_file.hpp"
#include "test_support.hpp"

namespace brindle {
namespace {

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
      // 40 scalar values, not bytes; nothing trimmed after the cut.
      {std::string(39, 'a') + " \xC3\xA9" + "xyz", "a.example", std::string(39, 'a') + " ", "a.example"},
      // Stray bytes become U+FFFD, so the settings file stays valid UTF-8.
      {std::string(45, '\xE2'), "b.example", repeat("\xEF\xBF\xBD", 40), "b.example"},
      {"", "[::1]", "[::1]", "[::1]"},  // no "." at all: the whole domain
  };
  for (const Case& c : cases) {
    const sites::Added got = sites::make_site(c.name, c.address);
    ASSERT_TRUE(got.site) << c.address << " " << got.error;
    EXPECT_EQ(got.site->name, c.want_name) << c.address;
    EXPECT_EQ(got.site->domain, c.want_domain) << c.address;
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
  testing::TempFolder folder;
  testing::FakeClock clock;
  Store store;
  store.path = folder.path() / "brindle.json";
  store.data.pin_hash = pin::hash_pin("1234").phc;
  for (std::size_t i = 0; i < sites::kMaxSites; ++i) {
    store.data.sites.push_back({"s", "u", "s" + std::to_string(i) + ".example"});
  }
  EXPECT_EQ(sites::add_site(store, "1234", "", "s7.example", clock.clock()).error, "site_exists");
  EXPECT_EQ(sites::add_site(store, "1234", "", "new.example", clock.clock()).error,
            "too_many_sites");
  EXPECT_EQ(store.data.sites.size(), sites::kMaxSites);

  store.data.sites.clear();
  std::filesystem::create_directory(temporary_path(store.path));  // blocks the save
  EXPECT_EQ(sites::add_site(store, "1234", "", "kept.example", clock.clock()).error,
            "save_failed");
  ASSERT_EQ(store.data.sites.size(), 1u);  // kept in memory
  EXPECT_EQ(store.data.sites[0].domain, "kept.example");
  EXPECT_FALSE(std::filesystem::exists(store.path));
}

}  // namespace
}  // namespace brindle
