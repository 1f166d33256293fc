/*
 * Runs requests::ask and its helpers on a Data held in memory, with the time handed in as a plain
 * number so that counts and times can be checked exactly. The table test gives each address a
 * fresh Data with one saved site. The two tests after it make several asks on one Data, where the
 * order of the calls decides which request is newest and which is dropped. The stored list runs
 * from the request asked for longest ago to the latest, and the tests check positions in it
 * directly.
 */
#include "core/requests/requests.hpp"

#include <gtest/gtest.h>

namespace brindle {
namespace {

// Covers its subdomains too: in the table games.example.com is kept as example.com, and
// kids.example.com needs no request.
const Site kSaved{"Example", "https://example.com/", "example.com"};

struct AskCase {
  std::string address;
  std::string from;
  std::string domain;  // or the error code
  std::string url;     // as kept; empty when nothing is recorded
  std::optional<std::string> kept_from;
};

TEST(Requests, WhatAnAskRecords) {
  // 22 characters before the run of p make 3022 in all, of which the first 2048 are kept.
  const std::string long_address = "https://other.example/" + std::string(3000, 'p');
  const std::vector<AskCase> cases{
      {"https://Kids.Example.org/a?b#c", "", "kids.example.org", "https://kids.example.org/a?b#c", {}},
      {"https://www.example.org/", "", "example.org", "https://www.example.org/", {}},
      // User information never reaches the list, also with a port.
      {"http://user:pw@other.example:8080/x", "", "other.example", "http://other.example:8080/x", {}},
      {"http://192.168.0.10:8080/", "", "192.168.0.10", "http://192.168.0.10:8080/", {}},
      {"http://[0:0::1]/", "", "[::1]", "http://[::1]/", {}},
      {"https://b\xC3\xBC" "cher.example/", "", "xn--bcher-kva.example", "https://xn--bcher-kva.example/", {}},
      {long_address, "", "other.example", long_address.substr(0, 2048), {}},
      // The site the child was on, as its saved domain; none when unknown.
      {"https://other.example/", "games.example.com", "other.example", "https://other.example/", "example.com"},
      {"https://other.example/", "elsewhere.example", "other.example", "https://other.example/", {}},
      // Already allowed: nothing to ask for.
      {"https://kids.example.com/", "", "kids.example.com", "", {}},
      {"ftp://other.example/", "", "address_not_web", "", {}},
      {"no address", "", "address_invalid", "", {}},
      {"http://www./", "", "address_invalid", "", {}},
      {"https://" + std::string(250, 'a') + ".example/", "", "address_invalid", "", {}},
  };
  for (const AskCase& c : cases) {
    Data data;
    data.sites = {kSaved};
    const auto asked = requests::ask(data, c.address, c.from, 100);
    // One column serves both outcomes: the domain when the ask succeeds, the error code when it
    // fails.
    EXPECT_EQ(asked ? asked->domain : std::string(asked.error()), c.domain) << c.address;
    if (c.url.empty()) {
      EXPECT_TRUE(data.requests.empty()) << c.address;
      continue;
    }
    // A fresh Data makes this the first ask, so the count is 1 and both times are the 100 passed
    // in.
    const Request expected{c.domain, c.url, c.kept_from, 1, 100, 100};
    EXPECT_EQ(data.requests, std::vector<Request>{expected}) << c.address;
  }
}

TEST(Requests, OneDomainIsOneRequestAndBecomesTheNewest) {
  Data data;
  requests::ask(data, "https://a.example/1", "", 10);
  requests::ask(data, "https://b.example/", "", 20);
  requests::ask(data, "https://www.a.example/2", "", 30);
  ASSERT_EQ(data.requests.size(), 2u);
  // The second ask replaces the address, raises the count to 2 and moves the last time to 30,
  // while the first time stays 10. The entry also moves behind b.example.
  EXPECT_EQ(data.requests[1], (Request{"a.example", "https://www.a.example/2", {}, 2, 10, 30}));
  EXPECT_EQ(requests::newest_first(data.requests)[0].domain, "a.example");
}

TEST(Requests, BeyondTheCapTheOneAskedForLongestAgoGoes) {
  Data data;
  for (int i = 0; i < 50; ++i) {
    requests::ask(data, "https://d" + std::to_string(i) + ".example/", "", i);
  }
  // The loop has filled all 50 places, d0 at the front.
  requests::ask(data, "https://d0.example/", "", 50);    // d0 is the newest again
  requests::ask(data, "https://new.example/", "", 51);   // so d1 goes
  ASSERT_EQ(data.requests.size(), 50u);
  EXPECT_EQ(data.requests.front().domain, "d2.example");
  EXPECT_EQ(data.requests.back().domain, "new.example");
  // A hand-written list longer than the cap shrinks to it at the next ask.
  data.requests.insert(data.requests.begin(), data.requests.begin(), data.requests.begin() + 5);
  requests::ask(data, "https://later.example/", "", 52);
  EXPECT_EQ(data.requests.size(), 50u);
}

TEST(Requests, AddingASiteAnswersTheRequestsItAllows) {
  std::vector<Request> list{{"kids.example.org", "u", {}, 1, 0, 0},
                            {"example.org", "u", {}, 1, 0, 0},
                            {"badexample.org", "u", {}, 1, 0, 0}};
  // A match needs a whole label: kids.example.org ends in ".example.org", while badexample.org
  // merely ends in the same letters and stays.
  requests::forget_allowed(list, {"Example", "https://example.org/", "example.org"});
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].domain, "badexample.org");
}

}  // namespace
}  // namespace brindle
