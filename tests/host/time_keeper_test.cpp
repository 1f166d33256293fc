#include "host/time_keeper.hpp"

#include <gtest/gtest.h>

#include "core/store/settings_file.hpp"
#include "host/recording_host.hpp"
#include "tests/support/fake_clock.hpp"
#include "tests/support/temp_dir.hpp"

namespace brindle::host {
namespace {

const allowance::Day kThursday = *allowance::parse_day("2026-12-17");

// Home as the guard does it: the interface covers the window again, and a
// site's dialog waiting on its card goes with the site.
struct HomeBrowser : Browser {
  Layout& layout;
  int homes = 0;
  bool asking = false;
  explicit HomeBrowser(Layout& l) : layout(l) {}
  Answer open_site(const std::string&) override { return Answer::success(); }
  Answer navigate(const std::string& action) override {
    if (action == "home") {
      ++homes;
      asking = false;
      layout.show_interface(true);
    }
    return Answer::success();
  }
  Answer show_interface(bool full) override {
    layout.show_interface(full);
    return Answer::success();
  }
  Answer answer_dialog(std::uint64_t, bool, const std::optional<std::string>&) override {
    return Answer::success();
  }
  Answer focus_content() override { return Answer::success(); }
  Answer prepare_site() override { return Answer::success(); }
};

class TimeKeeperTest : public ::testing::Test {
 protected:
  TimeKeeperTest() {
    shared.store.path = folder.path() / "brindle.json";
    shared.store.data.allowance = Allowance{15, 15, kThursday, 0, 0};
  }
  // Seconds pass with a tick each.
  void pass(int seconds, bool seen = true) {
    for (int i = 0; i < seconds; ++i) {
      clock.mono += std::chrono::seconds(1);
      keeper.tick(seen);
    }
  }
  std::vector<std::string> events() {
    std::vector<std::string> out;
    for (const std::string& line : host.take_log()) {
      if (line.starts_with("emit allowance")) out.push_back(line);
    }
    return out;
  }
  std::uint64_t used() const { return shared.store.data.allowance->used; }

  testing::TempDir folder;
  SharedStore shared;
  RecordingHost host;
  Layout layout{host};
  HomeBrowser browser{layout};
  testing::FakeClock clock;
  TimeKeeper keeper{shared, host, layout, browser, clock, [this] { return browser.asking; }};
};

TEST_F(TimeKeeperTest, CountsOnlyWhileASiteIsSeen) {
  pass(60);  // home screen
  browser.show_interface(false);
  pass(60, /*seen=*/false);  // minimised
  EXPECT_EQ(used(), 0u);
  pass(90);
  EXPECT_EQ(used(), 89u);  // the first tick of a stretch starts it
  EXPECT_EQ(load_settings(shared.store.path).data.allowance->used, 60u);
  keeper.end();
  EXPECT_EQ(load_settings(shared.store.path).data.allowance->used, 89u);
}

// A site's question covers the page with a card, and the site is in use all
// the same: a site built on prompt() must not make the day endless.
TEST_F(TimeKeeperTest, ASitesQuestionOnItsCardCountsAndEndsWithTheTime) {
  browser.show_interface(false);
  pass(60);
  browser.show_interface(true);  // the card covers the window
  browser.asking = true;
  pass(60);
  EXPECT_EQ(used(), 119u);
  pass(14 * 60);
  EXPECT_EQ(browser.homes, 1);  // time is over: the site goes, card and all
  const std::uint64_t at_end = used();
  pass(60);  // home: nothing counts
  EXPECT_EQ(used(), at_end);
}

TEST_F(TimeKeeperTest, NoticeThenTheEndTakesTheSiteAway) {
  keeper.tick(true);
  ASSERT_EQ(events().size(), 1u);  // the page learns the state once
  browser.show_interface(false);
  pass(10 * 60 + 1);  // the first tick of a stretch starts it
  const auto notice = events();
  ASSERT_EQ(notice.size(), 1u);
  EXPECT_NE(notice[0].find(R"("notice":true)"), std::string::npos) << notice[0];
  EXPECT_EQ(browser.homes, 0);
  pass(5 * 60);
  const auto over = events();
  ASSERT_EQ(over.size(), 1u);
  EXPECT_NE(over[0].find(R"("over":true)"), std::string::npos) << over[0];
  EXPECT_EQ(browser.homes, 1);
  EXPECT_TRUE(layout.interface_full());
  EXPECT_EQ(load_settings(shared.store.path).data.allowance->used, used());

  // The page asking for the toolbar again gets home again; nothing counts.
  const std::uint64_t at_end = used();
  browser.show_interface(false);
  pass(1);
  EXPECT_EQ(browser.homes, 2);
  pass(30);
  EXPECT_EQ(used(), at_end);
  EXPECT_TRUE(events().empty());

  // The next day the page is told that browsing may start again.
  clock.sleep(std::chrono::hours(24));
  pass(1);
  const auto next = events();
  ASSERT_EQ(next.size(), 1u);
  EXPECT_NE(next[0].find(R"("over":false)"), std::string::npos) << next[0];
  EXPECT_EQ(used(), 0u);
}

TEST_F(TimeKeeperTest, OffSendsNothingAndCountsNothing) {
  shared.store.data.allowance.reset();
  browser.show_interface(false);
  pass(120);
  EXPECT_TRUE(events().empty());
  keeper.end();
  EXPECT_FALSE(std::filesystem::exists(shared.store.path));
}

}  // namespace
}  // namespace brindle::host
