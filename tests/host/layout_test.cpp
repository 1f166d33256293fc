#include "host/layout.hpp"

#include <gtest/gtest.h>

#include "host/recording_host.hpp"

namespace brindle::host {
namespace {

class LayoutTest : public ::testing::Test {
 protected:
  void SetUp() override { interface_full().store(true); }
  void TearDown() override { interface_full().store(true); }
  RecordingHost host;
};

TEST_F(LayoutTest, BoundsAndOrderOfCalls) {
  struct Case {
    bool full;
    Size physical;
    double scale;
    std::vector<std::string> calls;
  };
  const std::vector<Case> cases = {
      {true, {1100, 760}, 1,
       {"inner_size main", "position ui 0,0", "size ui 1100x760", "position content 0,56",
        "size content 1100x704", "hide content"}},
      {false, {1100, 760}, 1,
       {"inner_size main", "position ui 0,0", "size ui 1100x56", "position content 0,56",
        "size content 1100x704", "show content"}},
      // Physical pixels are divided by the scale factor.
      {false, {2200, 1520}, 2,
       {"inner_size main", "position ui 0,0", "size ui 1100x56", "position content 0,56",
        "size content 1100x704", "show content"}},
      {false, {540, 300}, 1.5,
       {"inner_size main", "position ui 0,0", "size ui 360x56", "position content 0,56",
        "size content 360x144", "show content"}},
      // A window lower than the strip: the interface takes what there is.
      {false, {1100, 40}, 1,
       {"inner_size main", "position ui 0,0", "size ui 1100x40", "position content 0,56",
        "size content 1100x0", "show content"}},
  };
  for (const Case& c : cases) {
    host.physical = c.physical;
    host.scale = c.scale;
    EXPECT_EQ(show_interface(host, c.full).ok, true);
    EXPECT_EQ(host.take_log(), c.calls) << c.full << " " << c.physical.height;
  }
}

TEST_F(LayoutTest, MissingWindowOrViews) {
  host.window = false;
  EXPECT_EQ(layout_views(host), std::nullopt);
  EXPECT_TRUE(host.take_log().empty());

  host.window = true;
  host.views = {"ui"};
  EXPECT_EQ(layout_views(host), "webview not found");
  EXPECT_EQ(host.take_log(), std::vector<std::string>{"inner_size main"});  // ui untouched

  host.views = {"content"};
  EXPECT_EQ(layout_views(host), std::nullopt);
  EXPECT_EQ(host.take_log(),
            (std::vector<std::string>{"inner_size main", "position content 0,56",
                                      "size content 1100x704", "hide content"}));
}

TEST_F(LayoutTest, FirstFailureStopsTheLayoutAndIsTheAnswer) {
  host.failing = {"size ui"};
  const Answer a = show_interface(host, false);
  EXPECT_EQ(a.error(), "failed: size ui 1100x56");
  EXPECT_EQ(host.take_log(),
            (std::vector<std::string>{"inner_size main", "position ui 0,0", "size ui 1100x56"}));
  EXPECT_FALSE(interface_full().load());  // the flag is set before the layout runs
}

}  // namespace
}  // namespace brindle::host
