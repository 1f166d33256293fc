#include "host/focus_order.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace brindle::host {
namespace {

using Where = std::optional<std::size_t>;

TEST(FocusOrder, TabGoesRoundTheVisibleViewsInReadingOrder) {
  // Index 0 is the content view below the strip, index 1 the strip: the
  // order of the list is not the order on screen.
  const std::vector<FocusPlace> browsing = {{true, 0, 56}, {true, 0, 0}};
  const std::vector<FocusPlace> interface_only = {{false, 0, 56}, {true, 0, 0}};
  const std::vector<FocusPlace> none = {{false, 0, 56}, {false, 0, 0}};
  const std::vector<FocusPlace> side_by_side = {{true, 300, 0}, {true, 0, 0}, {true, 0, 0}};
  struct Case {
    const char* name;
    const std::vector<FocusPlace>* views;
    Where from;
    FocusMove move;
    Where to;
  } const cases[] = {
      {"strip, Tab: into the page", &browsing, 1, FocusMove::next, 0},
      {"page, Tab: round to the strip", &browsing, 0, FocusMove::next, 1},
      {"strip, Shift+Tab: round to the page", &browsing, 1, FocusMove::previous, 0},
      {"page, Shift+Tab: up to the strip", &browsing, 0, FocusMove::previous, 1},
      {"from outside, Tab: the first", &browsing, std::nullopt, FocusMove::next, 1},
      {"from outside, Shift+Tab: the last", &browsing, std::nullopt, FocusMove::previous, 0},
      {"a lone view gets it back", &interface_only, 1, FocusMove::next, 1},
      {"a hidden view that held it: the first visible", &interface_only, 0, FocusMove::next, 1},
      {"nothing visible", &none, 0, FocusMove::next, std::nullopt},
      {"same row: left to right, ties in list order", &side_by_side, 2, FocusMove::next, 0},
      {"unknown index: treated as outside", &browsing, 7, FocusMove::previous, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(next_focus_view(*c.views, c.from, c.move), c.to) << c.name;
  }
}

}  // namespace
}  // namespace brindle::host
