// The parent's allowance commands and the child's open_site once time is over.

#include <gtest/gtest.h>

#include "core/allowance/allowance.hpp"
#include "core/allowance/today.hpp"
#include "core/commands/command_layer.hpp"
#include "core/store/settings_file.hpp"
#include "tests/support/command_call.hpp"
#include "tests/support/fake_clock.hpp"
#include "tests/support/temp_dir.hpp"

namespace brindle {
namespace {

const allowance::Day kThursday = *allowance::parse_day("2026-12-17");

struct CountingBrowser : Browser {
  int opened = 0;
  Answer open_site(const std::string&) override {
    ++opened;
    return Answer::success();
  }
  Answer navigate(const std::string&) override { return Answer::success(); }
  Answer show_interface(bool) override { return Answer::success(); }
  Answer answer_dialog(std::uint64_t, bool, const std::optional<std::string>&) override {
    return Answer::success();
  }
  Answer focus_content() override { return Answer::success(); }
  Answer prepare_site() override { return Answer::success(); }
};

class AllowanceCommands : public ::testing::Test {
 protected:
  AllowanceCommands() {
    shared.store.path = folder.path() / "brindle.json";
    EXPECT_TRUE(call("set_first_pin", {{"pin", "1234"}}).ok);
  }
  Answer call(std::string_view name, const Json& args = Json::object()) {
    return testing::call(layer, name, args);
  }
  Answer set(const char* pin, bool on, Json school, Json weekend) {
    return call("set_allowance",
                {{"pin", pin}, {"on", on}, {"schoolMinutes", school}, {"weekendMinutes", weekend}});
  }

  testing::TempDir folder;
  testing::FakeClock clock;
  SharedStore shared;
  CountingBrowser browser;
  CommandLayer layer{shared,
                     [this] {
                       CommandLayer::Services s;
                       s.browser = &browser;
                       return s;
                     }(),
                     clock};
};

// The weekend follows the language in force: the parent's own choice, else
// the policy's default (Arabic, as in Egypt: Friday and Saturday).
TEST_F(AllowanceCommands, WeekendFollowsTheLanguageInForce) {
  ASSERT_TRUE(set("1234", true, 30, 120).ok);
  const auto weekend = [&] { return call("get_state").value["weekendDays"]; };
  shared.store.policy.language = "ar";
  EXPECT_EQ(weekend(), Json::array({5, 6}));
  shared.store.data.language = "en";
  EXPECT_EQ(weekend(), Json::array({0, 6}));
}

// Today as the page, the commands and the time keeper all read it: a new day
// starts afresh without touching what is stored, the weekend is the
// language's, and a clock set back keeps the stored day with its count.
TEST(AllowanceToday, FollowsTheDayTheWeekendAndAClockSetBack) {
  testing::FakeClock clock;  // a Thursday
  Store store;
  EXPECT_FALSE(allowance::today(store, clock));
  store.data.language = "en";  // Saturday and Sunday
  const Allowance stored{30, 120, kThursday, 20 * 60, 15};
  store.data.allowance = stored;
  const auto read = [&] { return *allowance::today(store, clock); };

  allowance::Today t = read();
  EXPECT_EQ(t.day, kThursday);
  EXPECT_FALSE(t.status.weekend);
  EXPECT_EQ(t.status.limit, 45u * 60);  // 30 minutes and the 15 given
  EXPECT_EQ(t.status.used, 20u * 60);
  EXPECT_EQ(t.extra, 15u);

  clock.sleep(std::chrono::hours(24));  // Friday
  t = read();
  EXPECT_EQ(t.day, kThursday + 1);
  EXPECT_EQ(t.status.limit, 30u * 60);
  EXPECT_EQ(t.status.used, 0u);
  EXPECT_EQ(t.extra, 0u);
  EXPECT_EQ(*store.data.allowance, stored);
  store.data.language = "ar";  // Friday and Saturday
  EXPECT_TRUE(read().status.weekend);
  EXPECT_EQ(read().status.limit, 120u * 60);

  clock.at(kThursday - 2);  // set back
  t = read();
  EXPECT_EQ(t.day, kThursday);
  EXPECT_EQ(t.status.used, 20u * 60);
  EXPECT_EQ(t.extra, 15u);
}

TEST_F(AllowanceCommands, ParentSetsGivesAndTurnsOff) {
  ASSERT_TRUE(set("1234", true, 30, 120).ok);
  EXPECT_EQ(load_settings(shared.store.path).data.allowance,
            (Allowance{30, 120, kThursday, 0, 0}));
  Json a = call("get_state").value["allowance"];
  EXPECT_EQ(a["schoolMinutes"], 30);
  EXPECT_EQ(a["weekendDays"], Json::array({0, 6}));
  EXPECT_EQ(a["today"], 4);
  EXPECT_EQ(a["leftSeconds"], 1800);
  EXPECT_EQ(a["resumeInDays"], 1);

  shared.store.data.allowance->used = 1800;
  a = call("get_state").value["allowance"];
  EXPECT_EQ(a["over"], true);
  EXPECT_EQ(call("open_site", {{"url", "https://example.com/"}}).error(), "time_over");
  EXPECT_EQ(browser.opened, 0);

  ASSERT_TRUE(call("give_time", {{"pin", "1234"}, {"minutes", 15}}).ok);
  a = call("get_state").value["allowance"];
  EXPECT_EQ(a["leftSeconds"], 900);
  EXPECT_EQ(a["extraMinutes"], 15);
  EXPECT_TRUE(call("open_site", {{"url", "https://example.com/"}}).ok);
  EXPECT_EQ(browser.opened, 1);

  // The next day starts with the plain allowance.
  clock.sleep(std::chrono::hours(24));
  a = call("get_state").value["allowance"];
  EXPECT_EQ(a["leftSeconds"], 1800);
  EXPECT_EQ(a["extraMinutes"], 0);

  ASSERT_TRUE(set("1234", false, 0, 0).ok);
  EXPECT_EQ(call("get_state").value["allowance"], nullptr);
  EXPECT_EQ(load_settings(shared.store.path).data.allowance, std::nullopt);
}

TEST_F(AllowanceCommands, WrongValuesAndWrongPinsChangeNothing) {
  ASSERT_TRUE(set("1234", true, 60, 60).ok);
  const Data before = shared.store.data;
  struct Case {
    const char* name;
    Json args;
    const char* error;
  };
  const std::vector<Case> cases{
      {"set_allowance", {{"pin", "1234"}, {"on", true}, {"schoolMinutes", 20}, {"weekendMinutes", 60}}, "allowance_invalid"},
      {"set_allowance", {{"pin", "1234"}, {"on", true}, {"schoolMinutes", 60}, {"weekendMinutes", 495}}, "allowance_invalid"},
      {"give_time", {{"pin", "1234"}, {"minutes", 45}}, "allowance_invalid"},
      {"give_time", {{"pin", "1234"}, {"minutes", 0}}, "allowance_invalid"},
      {"set_allowance", {{"pin", "0000"}, {"on", false}, {"schoolMinutes", 0}, {"weekendMinutes", 0}}, "pin_wrong"},
      {"give_time", {{"pin", "0000"}, {"minutes", 60}}, "pin_wrong"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(call(c.name, c.args).error(), c.error) << c.args.dump();
  }
  EXPECT_EQ(shared.store.data, before);
  EXPECT_EQ(shared.store.failed_attempts, 2u);  // wrong PINs count as anywhere
  // A bridge text for the wrong types, before any PIN check.
  EXPECT_NE(call("give_time", {{"pin", "1234"}, {"minutes", -15}}).error().find("give_time"),
            std::string::npos);
  EXPECT_NE(call("set_allowance", {{"pin", "1234"}, {"on", "yes"}, {"schoolMinutes", 0},
                                   {"weekendMinutes", 0}})
                .error()
                .find("set_allowance"),
            std::string::npos);
  // Time cannot be given while the allowance is off.
  ASSERT_TRUE(set("1234", false, 0, 0).ok);
  EXPECT_EQ(call("give_time", {{"pin", "1234"}, {"minutes", 15}}).error(), "allowance_invalid");
  EXPECT_TRUE(call("open_site", {{"url", "https://example.com/"}}).ok);
}

}  // namespace
}  // namespace brindle
