#pragma once
// Where the keyboard focus goes when it leaves a view: the window's views form
// one ring in reading order (the toolbar strip above the page), so Tab and
// Shift+Tab go on into the next view instead of stopping at a view's edge, and
// F6 switches between them.

#include <cstddef>
#include <optional>
#include <span>

namespace brindle::host {

struct FocusPlace {
  bool visible = false;
  double x = 0, y = 0;  // top-left corner, logical pixels
};

enum class FocusMove { next, previous };

// The index of the view that takes the focus when it moves on from view
// `from` (none: from outside the views). Hidden views are skipped; the ring
// wraps around, so a lone view gets the focus back at its other end. None when
// no view is visible.
std::optional<std::size_t> next_focus_view(std::span<const FocusPlace> views,
                                           std::optional<std::size_t> from, FocusMove move);

}  // namespace brindle::host
