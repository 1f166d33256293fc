#include "host/layout.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "host/recording_host.hpp"

namespace brindle::host {
namespace {

// Where a view ended up: "x,y wxh", with " hidden" when it is not shown;
// "untouched" when the layout never placed it.
std::string placement(RecordingHost& host, const std::string& view) {
  const auto found = host.state.find(view);
  if (found == host.state.end()) return "untouched";
  const RecordingHost::ViewState& s = found->second;
  std::ostringstream out;
  out << s.position.x << ',' << s.position.y << ' ' << s.size.width << 'x' << s.size.height;
  if (!s.visible) out << " hidden";
  return out.str();
}

TEST(Layout, ViewsFollowTheFlagAndTheWindowSize) {
  struct Case {
    bool full;
    Size physical;
    double scale;
    std::string ui, content;
  };
  const std::vector<Case> cases = {
      {true, {1100, 760}, 1, "0,0 1100x760", "0,56 1100x704 hidden"},
      {false, {1100, 760}, 1, "0,0 1100x56", "0,56 1100x704"},
      // Physical pixels are divided by the scale factor.
      {false, {2200, 1520}, 2, "0,0 1100x56", "0,56 1100x704"},
      {false, {540, 300}, 1.5, "0,0 360x56", "0,56 360x144"},
      // A window lower than the strip: the interface takes what there is.
      {false, {1100, 40}, 1, "0,0 1100x40", "0,56 1100x0"},
  };
  for (const Case& c : cases) {
    RecordingHost host;
    host.physical = c.physical;
    host.scale = c.scale;
    Layout layout(host);
    EXPECT_EQ(layout.show_interface(c.full), std::nullopt);
    EXPECT_EQ(layout.interface_full(), c.full);
    EXPECT_EQ(placement(host, "ui"), c.ui) << c.full << " " << c.physical.height;
    EXPECT_EQ(placement(host, "content"), c.content) << c.full << " " << c.physical.height;
  }
}

TEST(Layout, StartsFullAndKeepsItsFlagThroughAResize) {
  RecordingHost host;
  Layout layout(host);
  EXPECT_TRUE(layout.interface_full());
  EXPECT_EQ(layout.apply(), std::nullopt);
  EXPECT_EQ(placement(host, "content"), "0,56 1100x704 hidden");

  ASSERT_EQ(layout.show_interface(false), std::nullopt);
  host.physical = {800, 600};
  EXPECT_EQ(layout.apply(), std::nullopt);
  EXPECT_EQ(placement(host, "ui"), "0,0 800x56");
  EXPECT_EQ(placement(host, "content"), "0,56 800x544");
}

TEST(Layout, EachWindowHasItsOwn) {
  RecordingHost first_host, second_host;
  Layout first(first_host), second(second_host);
  ASSERT_EQ(first.show_interface(false), std::nullopt);
  EXPECT_FALSE(first.interface_full());
  EXPECT_TRUE(second.interface_full());
  EXPECT_EQ(second.apply(), std::nullopt);
  EXPECT_EQ(placement(second_host, "content"), "0,56 1100x704 hidden");
}

TEST(Layout, MissingWindowOrViews) {
  RecordingHost host;
  Layout layout(host);
  host.window = false;
  EXPECT_EQ(layout.apply(), std::nullopt);
  EXPECT_TRUE(host.state.empty());

  host.window = true;
  host.views = {"ui"};
  EXPECT_EQ(layout.apply(), "webview not found");
  EXPECT_EQ(placement(host, "ui"), "untouched");

  host.views = {"content"};
  EXPECT_EQ(layout.apply(), std::nullopt);
  EXPECT_EQ(placement(host, "content"), "0,56 1100x704 hidden");
}

TEST(Layout, FirstFailureStopsTheLayoutAndIsTheAnswer) {
  RecordingHost host;
  Layout layout(host);
  host.failing = {"size ui"};
  EXPECT_EQ(layout.show_interface(false), "failed: size ui 1100x56");
  EXPECT_EQ(placement(host, "content"), "untouched");
  EXPECT_FALSE(layout.interface_full());  // the flag is set before the layout runs
}

}  // namespace
}  // namespace brindle::host
