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

TEST(ContentRules, DomainsTheRulesCannotExpressGetNoException) {
  for (const char* domain : {"", "Example.com", "ex*mple.com", "a(b).example", "[::1", "[zz]"}) {
    EXPECT_EQ(domain_filter(domain), std::nullopt) << domain;
  }
  const std::string rules = content_rules_json({{"n", "u", "example.com"}, {"n", "u", "BAD"}});
  EXPECT_EQ(brindle::Json::parse(rules).size(), 2u);  // block-all plus one exception
}

}  // namespace
}  // namespace brindle::host
