// The content rule list against the allow rule, over many generated
// addresses: the engine must let a document through exactly when the
// program would.

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>

#include "core/policy/policy_file.hpp"
#include "core/sites/page_host.hpp"
#include "core/url/url.hpp"
#include "host/content_rules.hpp"
#include "tests/host/rules_model.hpp"

namespace brindle::rules_model {
namespace {

// Saved lists with the shapes a domain can take: a name, one that keeps a
// "www.", addresses of both kinds, "_" and "-", the punctuation a host may
// carry (much of it meaningful in a pattern), an international name, none.
const std::vector<std::vector<std::string>> kLists = {
    {"example.com"},
    {"www.example.org"},
    {"127.0.0.1"},
    {"[::1]"},
    {"kids.example.com", "192.168.0.10"},
    {"a-b_c.example", "x_y.example.net"},
    {"ex*mple.com", "a(b).example", "x!$&'()*+,;=~.example", "e\"x{a}`.example"},
    {"xn--bcher-kva.example"},
    {},
    {"example.com", "www.example.org", "127.0.0.1", "[::1]", "xn--bcher-kva.example"},
};

constexpr int kAddressesPerList = 12'000;

std::string describe(const std::vector<std::string>& domains) {
  std::string out = "{";
  for (const std::string& domain : domains) out += (out.size() > 1 ? ", " : "") + domain;
  return out + "}";
}

TEST(RulesDifferential, ListLetsThroughExactlyWhatTheAllowRuleAllows) {
  int generated = 0;
  for (std::size_t index = 0; index < kLists.size(); ++index) {
    const std::vector<std::string>& domains = kLists[index];
    const std::vector<Site> sites = sites_for(domains);
    const RuleList list(host::content_rules_json(sites));
    // Every saved domain here is one the rules can carry.
    ASSERT_EQ(list.filters().size(), domains.size() + 2) << describe(domains);

    AddressGenerator generator(20250611u + static_cast<std::uint32_t>(index), domains);
    int parsed = 0, passed = 0;
    std::vector<std::string> wrong;
    for (int n = 0; n < kAddressesPerList; ++n, ++generated) {
      const std::string text = generator.next();
      const auto address = url::parse(text);
      if (!address) continue;
      ++parsed;
      const std::string href = address->href();
      const auto again = url::parse(href);
      ASSERT_TRUE(again) << href;
      const bool engine = list.lets_through(href);
      passed += engine ? 1 : 0;
      if (engine != should_pass(*again, sites) && wrong.size() < 8) {
        wrong.push_back((engine ? "let through: " : "refused: ") + href + "   (typed " + text + ")");
      }
    }
    std::ostringstream report;
    report << "saved " << describe(domains) << "; filters:";
    for (const std::string& filter : list.filters()) report << "\n  " << filter;
    report << "\ndisagreements:";
    for (const std::string& line : wrong) report << "\n  " << line;
    EXPECT_TRUE(wrong.empty()) << report.str();
    std::cout << "saved " << describe(domains) << ": " << kAddressesPerList << " generated, "
              << parsed << " parsed, " << passed << " let through\n";
    // The generator must keep reaching both sides of every list.
    EXPECT_GT(parsed, kAddressesPerList / 2) << describe(domains);
    EXPECT_GT(parsed - passed, kAddressesPerList / 10) << describe(domains);
    if (!domains.empty()) {
      EXPECT_GT(passed, kAddressesPerList / 10) << describe(domains);
    }
  }
  EXPECT_GE(generated, 100'000);
}

// With a system policy, the list is made from the policy's sites and the
// local ones together; it must let through what either allows, and nothing
// of the local list once the policy locks it.
TEST(RulesDifferential, PolicyAndLocalSitesTogetherLetThroughWhatEitherAllows) {
  struct Lists {
    std::vector<std::string> policy, local;
    bool local_sites;
  };
  const std::vector<Lists> cases = {
      {{"example.com"}, {"www.example.org", "127.0.0.1"}, true},
      {{"example.com"}, {"www.example.org", "127.0.0.1"}, false},
      {{"kids.example.com"}, {"example.com"}, true},  // one within the other
      {{"example.com", "[::1]"}, {"example.com", "xn--bcher-kva.example"}, true},  // in both
      {{}, {"a-b_c.example"}, false},
      {{"xn--bcher-kva.example"}, {}, true},
  };
  for (std::size_t index = 0; index < cases.size(); ++index) {
    const Lists& c = cases[index];
    Store store;
    store.policy.sites = sites_for(c.policy);
    store.policy.local_sites = c.local_sites;
    store.data.sites = sites_for(c.local);
    const RuleList list(host::content_rules_json(allowed_sites(store)));
    std::vector<std::string> both = c.policy;
    both.insert(both.end(), c.local.begin(), c.local.end());
    AddressGenerator generator(20260101u + static_cast<std::uint32_t>(index), both);
    int passed = 0, wrong = 0;
    for (int n = 0; n < kAddressesPerList / 4; ++n) {
      const auto address = url::parse(generator.next());
      if (!address) continue;
      const auto again = url::parse(address->href());
      ASSERT_TRUE(again);
      const bool expected = should_pass(*again, store.policy.sites) ||
                            (c.local_sites && should_pass(*again, store.data.sites));
      const bool engine = list.lets_through(address->href());
      passed += engine ? 1 : 0;
      if (engine != expected && ++wrong <= 8) {
        ADD_FAILURE() << (engine ? "let through: " : "refused: ") << address->href() << " policy "
                      << describe(c.policy) << " local " << describe(c.local)
                      << (c.local_sites ? "" : " (locked)");
      }
    }
    if (!c.policy.empty() || (c.local_sites && !c.local.empty())) EXPECT_GT(passed, 0) << index;
  }
}

// A policy file that the administrators alone could have written but that
// does not read as a policy opens nothing: the engine's list and the
// program's own allow rule both refuse every address of the account's own
// sites, which would open without a policy at all.
TEST(RulesDifferential, ABrokenPolicyLetsNothingThroughEitherWay) {
  const std::vector<std::string> local = {"example.com", "www.example.org", "127.0.0.1", "[::1]"};
  for (const char* broken : {"{\n  \"sites\": [,]\n}", R"({"local_sites": "no"})",
                             R"({"sites": [{"url": 5}], "pin_hash": 1})"}) {
    SCOPED_TRACE(broken);
    policy::Loaded loaded;
    loaded.state = policy::State::invalid;
    loaded.parsed = policy::parse_policy(broken);
    ASSERT_FALSE(loaded.parsed.errors.empty());
    Store store;
    store.data.sites = sites_for(local);
    store.policy = policy::in_force(loaded);
    const RuleList list(host::content_rules_json(allowed_sites(store)));
    const SitesInForce guard_list(store);
    AddressGenerator generator(20260301u, local);
    int web = 0, engine = 0, guard = 0, without_policy = 0;
    for (int n = 0; n < kAddressesPerList / 4; ++n) {
      const auto address = url::parse(generator.next());
      // Of other schemes each lets through what it does with no sites at
      // all (about:blank, the engine's PDF viewer).
      if (!address || (address->scheme() != "http" && address->scheme() != "https")) continue;
      ++web;
      engine += list.lets_through(address->href()) ? 1 : 0;
      guard += is_allowed(*address, guard_list.list()) ? 1 : 0;
      without_policy += is_allowed(*address, store.data.sites) ? 1 : 0;
    }
    EXPECT_EQ(engine, 0);
    EXPECT_EQ(guard, 0);
    // The addresses did reach the account's sites.
    EXPECT_GT(without_policy, web / 10);
  }
}

// The model reads the patterns with std::regex; that only means what the
// engine means while they stay within the engine's own syntax.
TEST(RulesDifferential, PatternsStayWithinTheEngineSyntax) {
  for (const auto& domains : kLists) {
    const RuleList list(host::content_rules_json(sites_for(domains)));
    for (const std::string& filter : list.filters()) {
      EXPECT_EQ(unsupported_syntax(filter), std::nullopt) << filter;
    }
  }
  // And the check itself refuses what the engine refuses.
  for (const char* bad : {"a|b", "a{2}", "a{1,}", "\\d", "\\w+", "\\b", "(a)\\1", "(?=a)",
                          "(?:a)", "a^", "$a", "a**", "a+?", "*a", "[\\d]", "(a", "a)", "[a",
                          "", "()", "[]", "caf\xC3\xA9"}) {
    EXPECT_NE(unsupported_syntax(bad), std::nullopt) << bad;
  }
  for (const char* good : {".*", "^https?://([^/?#@]*@)?a\\.b(:[0-9]+)?/", "\\[::1\\]$",
                           "[a-z]+\\*x"}) {
    EXPECT_EQ(unsupported_syntax(good), std::nullopt) << good;
  }
}

}  // namespace
}  // namespace brindle::rules_model
