#include "core/policy/policy_file.hpp"

#include <gtest/gtest.h>

#include "core/commands/command_layer.hpp"
#include "core/errors/error_codes.hpp"
#include "core/sites/site_rules.hpp"
#include "tests/support/command_call.hpp"
#include "tests/support/fake_clock.hpp"
#include "tests/support/temp_dir.hpp"

namespace brindle::policy {
namespace {

// A cheap hash of "2468" in the policy's form (m=8 KiB keeps tests quick).
std::string cheap_hash(std::string_view params = "m=8,t=1,p=1") {
  return "$argon2id$v=19$" + std::string(params) +
         "$c2FsdHNhbHRzYWx0c2FsdA$aGFzaGhhc2hoYXNoaGFzaGhhc2hoYXNoaGFzaGhhc2g";
}

std::string many_sites(int count) {
  std::string out = R"({"sites": [)";
  for (int i = 0; i < count; ++i) {
    out += (i ? "," : "") + std::string(R"({"url": "https://s)") + std::to_string(i) + R"(.example/"})";
  }
  return out + "]}";
}

struct TextCase {
  const char* what;
  std::string text;
  std::string error;    // a part of the only error, or empty for a valid policy
  std::string warning;  // a part of the only warning, if any
};

TEST(PolicyText, EachKeyAloneWrongTypesAndFaultsAreToldWithTheirPlace) {
  const std::vector<TextCase> cases = {
      {"empty object", "{}", "", ""},
      {"sites alone", R"({"sites": [{"name": "Kids", "url": "kids.example.org"}]})", "", ""},
      {"site in the settings file's form",
       R"({"sites": [{"name": "K", "url": "https://kids.example.org/", "domain": "kids.example.org"}]})", "", ""},
      {"local_sites alone", R"({"local_sites": false})", "", ""},
      {"pin_hash alone", R"({"pin_hash": ")" + cheap_hash() + "\"}", "", ""},
      {"language alone", R"({"language": "pt-BR"})", "", ""},
      {"theme alone", R"({"theme": "dark"})", "", ""},
      {"colours alone", R"({"colours": "ocean"})", "", ""},
      {"kiosk alone", R"({"kiosk": true})", "", ""},
      {"unknown key", R"({"allowance": 30})", "", "\"allowance\": unknown key"},
      {"unknown site key", R"({"sites": [{"url": "a.example", "icon": 1}]})", "", "sites[0].\"icon\""},
      {"not JSON", "{\n  \"sites\": [,]\n}", "line 2, column", ""},
      {"trailing text", "{} x", "line 1, column", ""},
      {"a number too large", R"({"kiosk": 1e1117})", "a number is too large", ""},
      {"byte-order mark", "\xEF\xBB\xBF{}", "byte-order mark", ""},
      {"NUL byte", std::string("{}\0", 3), "NUL byte", ""},
      {"not UTF-8", "{\"language\": \"\xFF\"}", "not UTF-8", ""},
      {"array at the top", "[]", "must be a JSON object", ""},
      {"sites not a list", R"({"sites": {}})", "sites: must be a list", ""},
      {"site not an object", R"({"sites": ["a.example"]})", "sites[0]: must be an object", ""},
      {"site without url", R"({"sites": [{"name": "A"}]})", "sites[0]: has no \"url\"", ""},
      {"url not a text", R"({"sites": [{"url": 5}]})", "sites[0].url: must be a text", ""},
      {"url not web", R"({"sites": [{"url": "ftp://a.example"}]})", "not an http or https", ""},
      {"url too broad", R"({"sites": [{"url": "localhost"}]})", "names no single site", ""},
      {"domain not the url's", R"({"sites": [{"url": "a.example", "domain": "b.example"}]})",
       "sites[0].domain", ""},
      {"domain not normalised", R"({"sites": [{"url": "A.Example", "domain": "A.Example"}]})",
       "is not the domain of its url (that is \"a.example\")", ""},
      {"duplicate domains", R"({"sites": [{"url": "https://a.example/x"}, {"url": "http://A.EXAMPLE"}]})",
       "sites[1]: the domain a.example is listed twice", ""},
      {"huge list", many_sites(201), "has 201 sites; at most 200", ""},
      {"key twice", R"({"kiosk": true, "kiosk": false})", "\"kiosk\": given twice", ""},
      {"local_sites a text", R"({"local_sites": "no"})", "local_sites: must be true or false", ""},
      {"kiosk a number", R"({"kiosk": 1})", "kiosk: must be true or false", ""},
      {"pin_hash null", R"({"pin_hash": null})", "pin_hash: must be a text", ""},
      {"pin_hash not Argon2id", R"({"pin_hash": "$argon2i$v=19$m=8,t=1,p=1$c2FsdA$aGFzaA"})", "Argon2id", ""},
      {"pin_hash cut short", R"({"pin_hash": "$argon2id$v=19$m=8,t=1,p=1$c2FsdA"})", "not a complete", ""},
      {"pin_hash too costly", R"({"pin_hash": ")" + cheap_hash("m=1048576,t=1,p=1") + "\"}", "costs more", ""},
      {"pin_hash too many passes", R"({"pin_hash": ")" + cheap_hash("m=8,t=100,p=1") + "\"}", "costs more", ""},
      {"language empty", R"({"language": ""})", "language: must be a language code", ""},
      {"language too long", R"({"language": "abcdefghijklmnopq"})", "language:", ""},
      {"language with markup", R"({"language": "<b>"})", "language:", ""},
      {"theme unknown", R"({"theme": "pink"})", "theme: must be one of", ""},
      {"colours unknown", R"({"colours": "#fff"})", "colours: must be one of", ""},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.what);
    const Parsed parsed = parse_policy(c.text);
    if (c.error.empty()) {
      EXPECT_TRUE(parsed.errors.empty()) << parsed.errors.front();
    } else {
      ASSERT_EQ(parsed.errors.size(), 1u);
      EXPECT_NE(parsed.errors.front().find(c.error), std::string::npos) << parsed.errors.front();
    }
    if (c.warning.empty()) {
      EXPECT_TRUE(parsed.warnings.empty());
    } else {
      ASSERT_EQ(parsed.warnings.size(), 1u);
      EXPECT_NE(parsed.warnings.front().find(c.warning), std::string::npos) << parsed.warnings.front();
    }
  }
}

TEST(PolicyText, AFullPolicyGivesEveryValueAndEachFaultIsCounted) {
  const Parsed parsed = parse_policy(R"({
    "sites": [{"name": "Kids", "url": "https://Kids.Example.org/start"}, {"url": "xn--bcher-kva.example"}],
    "local_sites": false, "pin_hash": ")" + cheap_hash() + R"(",
    "language": "fr", "theme": "light", "colours": "sunrise", "kiosk": false})");
  ASSERT_TRUE(parsed.errors.empty());
  const Policy& p = parsed.policy;
  ASSERT_EQ(p.sites.size(), 2u);
  EXPECT_EQ(p.sites[0], (Site{"Kids", "https://kids.example.org/start", "kids.example.org"}));
  EXPECT_EQ(p.sites[1].name, "Bücher");  // derived as for a parent's typing
  EXPECT_FALSE(p.local_sites);
  EXPECT_EQ(p.pin_hash, cheap_hash());
  EXPECT_EQ(p.language, "fr");
  EXPECT_EQ(p.theme, "light");
  EXPECT_EQ(p.colours, "sunrise");
  EXPECT_EQ(p.kiosk, false);

  // Every fault is listed, not only the first.
  const Parsed bad = parse_policy(R"({"sites": [{"url": 1}, {"url": "ftp://x.example"}], "kiosk": "yes"})");
  EXPECT_EQ(bad.errors.size(), 3u);
}

// The policy's list and the local one together, as every allow decision and
// the manage screen see them.
TEST(PolicyStore, AllowedSitesAreThePolicysThenLocalOnesUnlessLocked) {
  Store store;
  store.data.sites = {{"Local", "https://local.example/", "local.example"},
                      {"Dup", "https://both.example/mine", "both.example"}};
  store.policy.sites = {{"Both", "https://both.example/", "both.example"},
                        {"School", "https://school.example/", "school.example"}};
  const auto domains = [&] {
    std::vector<std::string> out;
    for (const Site& s : allowed_sites(store)) out.push_back(s.domain);
    return out;
  };
  EXPECT_EQ(domains(), (std::vector<std::string>{"both.example", "school.example", "local.example"}));
  EXPECT_EQ(allowed_sites(store)[0].name, "Both");  // the policy's copy wins
  store.policy.local_sites = false;
  EXPECT_EQ(domains(), (std::vector<std::string>{"both.example", "school.example"}));
  EXPECT_EQ(store.data.sites.size(), 2u);  // hidden, never dropped from the file
}

// The guard's copy-free view is the same list in every shape of policy, and
// without one it is the local list itself.
TEST(PolicyStore, SitesInForceIsTheAllowedList) {
  const std::vector<Site> local = {{"Local", "https://local.example/", "local.example"},
                                   {"Dup", "https://both.example/mine", "both.example"}};
  const std::vector<Site> policy = {{"Both", "https://both.example/", "both.example"}};
  for (const bool policy_sites : {false, true}) {
    for (const bool local_sites : {true, false}) {
      for (const bool any_local : {true, false}) {
        Store store;
        if (any_local) store.data.sites = local;
        if (policy_sites) store.policy.sites = policy;
        store.policy.local_sites = local_sites;
        const SitesInForce in_force(store);
        EXPECT_EQ(in_force.list(), allowed_sites(store))
            << policy_sites << local_sites << any_local;
        if (!policy_sites && local_sites) EXPECT_EQ(&in_force.list(), &store.data.sites);
      }
    }
  }
}

// What a trusted file that is not a policy puts in force, for each kind of
// fault: none of its own sites or PIN, and everything it could have locked
// locked - the list, the PIN and kiosk mode - so that a typo does not unlock
// a classroom. The parent's screen and the standard error stream name the
// mistake with its place.
TEST(PolicyInForce, ABrokenTrustedFileLocksWhatItCouldLock) {
  struct Broken {
    const char* what;
    Parsed parsed;
    const char* told;  // a part of what the parent is told
  };
  Parsed too_large;
  too_large.errors = {"the file is larger than 1048576 bytes"};
  Parsed unreadable;
  unreadable.errors = {"/etc/brindle/policy.json cannot be read (Permission denied)"};
  const std::vector<Broken> cases = {
      {"not JSON", parse_policy("{\n  \"sites\": [,]\n}"), "line 2, column 13"},
      {"empty", parse_policy(""), "line 1, column 1"},
      {"a wrong type", parse_policy(R"({"local_sites": "no", "pin_hash": ")" + cheap_hash() + "\"}"),
       "local_sites: must be true or false"},
      {"one bad site among good ones",
       parse_policy(R"({"sites": [{"url": "school.example"}, {"url": 5}], "kiosk": false})"),
       "sites[1].url"},
      {"too large", too_large, "larger than"},
      {"unreadable", unreadable, "cannot be read (Permission denied)"},
  };
  for (const Broken& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_FALSE(c.parsed.errors.empty());
    Loaded loaded;
    loaded.state = State::invalid;
    loaded.parsed = c.parsed;
    const Policy used = in_force(loaded);
    EXPECT_TRUE(used.sites.empty());
    EXPECT_FALSE(used.pin_hash);  // not even a well-formed one of a broken file
    EXPECT_FALSE(used.local_sites);
    EXPECT_EQ(used.kiosk, true);
    EXPECT_FALSE(used.language || used.theme || used.colours);
    ASSERT_TRUE(used.invalid);
    EXPECT_NE(used.invalid->find(c.told), std::string::npos) << *used.invalid;
    const auto told = notice(used);
    ASSERT_TRUE(told);
    EXPECT_NE(told->find("opens no site"), std::string::npos) << *told;
    EXPECT_NE(told->find(c.told), std::string::npos) << *told;
  }
}

// Whoever may write the folders, a file that is not there is no policy.
TEST(PolicyTrust, NoFileOrNoFolderIsNoPolicy) {
  testing::TempDir temp;
  for (const auto& file : {temp.path() / kFileName, temp.path() / "none" / kFileName}) {
    const Loaded loaded = read_policy(file);
    EXPECT_EQ(loaded.state, State::absent) << loaded.reason;
    EXPECT_EQ(in_force(loaded), Policy{});
  }
}

// --- commands ------------------------------------------------------------

class PolicyCommands : public ::testing::Test {
 protected:
  PolicyCommands() {
    shared.store.path = folder.path() / "brindle.json";
    shared.store.data.sites = {{"Local", "https://local.example/", "local.example"}};
    shared.store.policy.sites = {{"School", "https://school.example/", "school.example"}};
  }
  Answer call(std::string_view name, const Json& args = Json::object()) {
    return testing::call(layer, name, args);
  }
  std::vector<std::string> snapshot_domains() {
    std::vector<std::string> out;
    const Json snapshot = layer.state_snapshot();
    for (const Json& site : snapshot["sites"]) out.push_back(site["domain"]);
    return out;
  }

  testing::TempDir folder;
  testing::FakeClock clock;
  SharedStore shared;
  CommandLayer layer{shared, CommandLayer::Services{}, clock};
};

TEST_F(PolicyCommands, PolicySitesAreListedLockedAndCannotBeRemovedOrAddedAgain) {
  ASSERT_TRUE(call("set_first_pin", {{"pin", "1357"}}).ok);
  EXPECT_EQ(snapshot_domains(), (std::vector<std::string>{"school.example", "local.example"}));
  const Json policy = layer.state_snapshot()["policy"];
  EXPECT_EQ(policy["sites"], Json::array({"school.example"}));
  EXPECT_EQ(policy["localSites"], true);
  EXPECT_EQ(policy["pin"], false);

  EXPECT_EQ(call("remove_site", {{"pin", "1357"}, {"domain", "school.example"}}).error(), errors::site_by_policy);
  // Refused before the PIN check: asking does not count towards a lock-out.
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(call("remove_site", {{"pin", "0000"}, {"domain", "school.example"}}).error(),
              errors::site_by_policy);
  }
  EXPECT_EQ(layer.state_snapshot()["lockedSeconds"], 0);
  EXPECT_EQ(call("add_site", {{"pin", "1357"}, {"name", ""}, {"address", "https://SCHOOL.example/x"}}).error(),
            errors::site_exists);
  EXPECT_EQ(snapshot_domains(), (std::vector<std::string>{"school.example", "local.example"}));
  // The local list is the parent's as before.
  EXPECT_TRUE(call("add_site", {{"pin", "1357"}, {"name", ""}, {"address", "more.example"}}).ok);
  EXPECT_TRUE(call("remove_site", {{"pin", "1357"}, {"domain", "local.example"}}).ok);
  EXPECT_EQ(snapshot_domains(), (std::vector<std::string>{"school.example", "more.example"}));
  // Only the local list is written: the policy's sites stay in the policy.
  EXPECT_EQ(testing::read_file(shared.store.path).find("school.example"), std::string::npos);
}

TEST_F(PolicyCommands, ALockedListHidesLocalSitesAndRefusesAdding) {
  ASSERT_TRUE(call("set_first_pin", {{"pin", "1357"}}).ok);
  shared.store.policy.local_sites = false;
  EXPECT_EQ(snapshot_domains(), (std::vector<std::string>{"school.example"}));
  EXPECT_EQ(layer.state_snapshot()["policy"]["localSites"], false);
  EXPECT_EQ(call("add_site", {{"pin", "1357"}, {"name", ""}, {"address", "new.example"}}).error(),
            errors::list_by_policy);
  EXPECT_EQ(call("add_site", {{"pin", "0000"}, {"name", ""}, {"address", "new.example"}}).error(),
            errors::list_by_policy);
  EXPECT_EQ(shared.store.failed_attempts, 0u);
  EXPECT_EQ(shared.store.data.sites.size(), 1u);  // kept for when the lock is lifted
  EXPECT_EQ(call("ask_parent", {{"url", "https://new.example/"}, {"from", nullptr}}).error(), errors::list_by_policy);
  EXPECT_TRUE(shared.store.data.requests.empty());
}

TEST_F(PolicyCommands, APolicyPinReplacesTheLocalOneAndCannotBeChanged) {
  ASSERT_TRUE(call("set_first_pin", {{"pin", "1357"}}).ok);
  shared.store.policy.pin_hash = *pin::hash_pin("2468");
  EXPECT_TRUE(call("check_pin", {{"pin", "2468"}}).ok);
  EXPECT_EQ(call("check_pin", {{"pin", "1357"}}).error(), errors::pin_wrong);
  EXPECT_EQ(call("change_pin", {{"pin", "2468"}, {"newPin", "9999"}}).error(), errors::pin_by_policy);
  EXPECT_EQ(call("set_first_pin", {{"pin", "9999"}}).error(), errors::pin_already_set);
  EXPECT_TRUE(call("check_pin", {{"pin", "2468"}}).ok);
  EXPECT_EQ(layer.state_snapshot()["policy"]["pin"], true);
}

TEST_F(PolicyCommands, APolicyPinCountsAsSetOnAFreshAccount) {
  shared.store.policy.pin_hash = *pin::hash_pin("2468");
  EXPECT_EQ(layer.state_snapshot()["hasPin"], true);  // no welcome screen for a child to take
  EXPECT_EQ(call("set_first_pin", {{"pin", "1111"}}).error(), errors::pin_already_set);
  EXPECT_FALSE(shared.store.data.pin_hash);
  EXPECT_TRUE(call("add_site", {{"pin", "2468"}, {"name", ""}, {"address", "new.example"}}).ok);
}

// Under a broken policy the account's own PIN opens the parent's screen (it
// is the only PIN there is) to show the mistake, but nothing the policy
// could have set can be changed there, and no first PIN can be set over it.
TEST_F(PolicyCommands, ABrokenPolicyOpensNoSiteAndLocksWhatItCouldSet) {
  Loaded broken;
  broken.state = State::invalid;
  broken.parsed = parse_policy("{\"sites\": [\n  {\"url\": \"school.example\"}\n  {\"url\": \"x.example\"}]}");
  const auto fresh = [&] {
    shared.store.data = Data{};
    shared.store.data.sites = {{"Local", "https://local.example/", "local.example"}};
    shared.store.policy = in_force(broken);
  };

  // An account without a PIN of its own: no welcome screen for a child to
  // take over, and nothing to open.
  fresh();
  EXPECT_EQ(call("set_first_pin", {{"pin", "1111"}}).error(), errors::pin_by_policy);
  EXPECT_FALSE(shared.store.data.pin_hash);
  Json snapshot = layer.state_snapshot();
  EXPECT_EQ(snapshot["hasPin"], false);
  EXPECT_TRUE(snapshot["sites"].empty());
  EXPECT_EQ(snapshot["policy"]["localSites"], false);
  EXPECT_EQ(snapshot["policy"]["pin"], true);
  EXPECT_NE(snapshot["policy"]["invalid"].get<std::string>().find("line 3, column 3"), std::string::npos)
      << snapshot["policy"]["invalid"];

  // An account with its own PIN: the parent gets in, and is refused each change.
  fresh();
  shared.store.data.pin_hash = *pin::hash_pin("1357");
  EXPECT_TRUE(call("check_pin", {{"pin", "1357"}}).ok);
  EXPECT_EQ(call("change_pin", {{"pin", "1357"}, {"newPin", "9999"}}).error(), errors::pin_by_policy);
  EXPECT_EQ(call("add_site", {{"pin", "1357"}, {"name", ""}, {"address", "new.example"}}).error(),
            errors::list_by_policy);
  EXPECT_EQ(call("ask_parent", {{"url", "https://new.example/"}, {"from", nullptr}}).error(),
            errors::list_by_policy);
  EXPECT_TRUE(call("check_pin", {{"pin", "1357"}}).ok);
  snapshot = layer.state_snapshot();
  EXPECT_EQ(snapshot["hasPin"], true);
  EXPECT_TRUE(snapshot["sites"].empty());
  // The account's list is kept for when the file is mended.
  EXPECT_EQ(shared.store.data.sites.size(), 1u);
}

TEST_F(PolicyCommands, ThePolicysLanguageIsADefaultAndAnUnusedFileIsTold) {
  shared.store.policy.language = "de";
  EXPECT_EQ(layer.state_snapshot()["language"], "de");
  shared.store.data.language = "fr";
  EXPECT_EQ(layer.state_snapshot()["language"], "fr");

  shared.store.policy = Policy{};
  EXPECT_TRUE(layer.state_snapshot()["policy"].is_null());  // as before there were policies
  shared.store.policy.ignored = "/etc/brindle/policy.json is not owned by root";
  EXPECT_EQ(layer.state_snapshot()["policy"]["ignored"], "/etc/brindle/policy.json is not owned by root");
}

}  // namespace
}  // namespace brindle::policy
