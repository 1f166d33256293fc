#include "host/content_rules.hpp"

#include <gtest/gtest.h>

#include <regex>

#include "core/commands/answer.hpp"
#include "core/sites/page_host.hpp"
#include "core/url/url.hpp"

namespace brindle::host {
namespace {

// The rule list and the allow rule must agree on every http(s) address.
TEST(ContentRules, AgreeWithTheAllowRule) {
  const std::vector<std::string> domains = {"example.com", "www.example.org", "192.168.0.10",
                                            "[::1]", "kids.example.net", "a-b_c.example"};
  const std::vector<std::string> hosts = {
      "example.com",      "www.example.com",  "a.b.example.com",   "badexample.com",
      "example.com.evil", "example.co",       "example.org",       "www.example.org",
      "www.www.example.org", "x.www.example.org", "wwwexample.org", "192.168.0.10",
      "192.168.0.100",    "[::1]",            "[::2]",             "kids.example.net",
      "www.kids.example.net", "example.net",  "a-b_c.example",     "ab_c.example"};
  const std::vector<std::string> shapes = {"http://{}/", "https://{}:8080/x?y#z",
                                           "https://user:pw@{}/", "https://{}/@evil.example/",
                                           "https://evil.example/?{}/"};
  for (const std::string& domain : domains) {
    const auto filter = domain_filter(domain);
    ASSERT_TRUE(filter) << domain;
    const std::regex pattern(*filter, std::regex::ECMAScript | std::regex::icase);
    const std::vector<Site> sites = {{"n", "u", domain}};
    for (const std::string& host_text : hosts) {
      for (std::string shape : shapes) {
        shape.replace(shape.find("{}"), 2, host_text);
        const auto parsed = url::parse(shape);
        ASSERT_TRUE(parsed) << shape;
        EXPECT_EQ(std::regex_search(parsed->href(), pattern), is_allowed(*parsed, sites))
            << domain << " " << parsed->href();
      }
    }
  }
}

// A password that looks like a port, or a saved host in the user
// information, must not carry the real host past the list.
TEST(ContentRules, UserInformationThatLooksLikeTheSavedHostLetsNothingThrough) {
  const struct {
    std::string domain, address;
  } cases[] = {
      {"127.0.0.1", "http://127.0.0.1:8080@127.0.0.2/page"},
      {"127.0.0.1", "http://127.0.0.1:pw@127.0.0.2/"},
      {"kids.example.com", "http://kids.example.com:443@other.example/"},
      {"kids.example.com", "http://x:kids.example.com@other.example/"},
      {"[::1]", "http://[::1]:80@127.0.0.2/"},
  };
  for (const auto& c : cases) {
    const std::regex pattern(*domain_filter(c.domain), std::regex::ECMAScript | std::regex::icase);
    const auto parsed = url::parse(c.address);
    ASSERT_TRUE(parsed) << c.address;
    EXPECT_FALSE(is_allowed(*parsed, {{"n", "u", c.domain}})) << c.address;
    EXPECT_FALSE(std::regex_search(parsed->href(), pattern)) << c.domain << " " << parsed->href();
  }
}

TEST(ContentRules, DomainsTheRulesCannotExpressGetNoException) {
  // None of these can be a page host: upper case, not ASCII, a character a
  // host cannot hold, a broken or uncompressed IPv6 form.
  for (const char* domain : {"", "Example.com", "b\xC3\xBC" "cher.example", "a b.example",
                             "a/b.example", "a:b.example", "a%41.example", "[::1", "[zz]",
                             "[::A]", "[::1.2.3.4]"}) {
    EXPECT_EQ(domain_filter(domain), std::nullopt) << domain;
  }
  // Punctuation a host can hold is matched literally, not as pattern syntax.
  const std::regex star(*domain_filter("ex*mple.com"), std::regex::ECMAScript | std::regex::icase);
  EXPECT_TRUE(std::regex_search("https://ex*mple.com/", star));
  EXPECT_FALSE(std::regex_search("https://exxmple.com/", star));
  EXPECT_FALSE(std::regex_search("https://emple.com/", star));

  const std::string rules = content_rules_json({{"n", "u", "example.com"}, {"n", "u", "BAD"}});
  // block-all, the PDF viewer, one exception
  EXPECT_EQ(brindle::Json::parse(rules).size(), 3u);
}

// A PDF is drawn in a frame of the engine's own viewer; the list lets that
// through, also with nothing saved, and nothing that merely resembles it.
TEST(ContentRules, LetsTheEnginesPdfViewerThrough) {
  const brindle::Json rules = brindle::Json::parse(content_rules_json({}));
  ASSERT_EQ(rules.size(), 2u);
  const brindle::Json& trigger = rules[1]["trigger"];
  EXPECT_EQ(rules[1]["action"]["type"], "ignore-previous-rules");
  EXPECT_EQ(trigger["url-filter-is-case-sensitive"], true);
  const std::regex pattern(trigger["url-filter"].get<std::string>(), std::regex::ECMAScript);
  EXPECT_TRUE(std::regex_search("webkit-pdfjs-viewer://pdfjs/web/viewer.html", pattern));
  for (const char* other : {"webkit-pdfjs-viewer://pdfjs.evil.example/",
                            "webkit-pdfjs-viewer://u@pdfjs/", "https://evil.example/webkit-pdfjs-viewer://pdfjs/",
                            "https://webkit-pdfjs-viewer://pdfjs/"}) {
    EXPECT_FALSE(std::regex_search(other, pattern)) << other;
  }
}

}  // namespace
}  // namespace brindle::host
