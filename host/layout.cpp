/*
 * Turns the window's physical size into logical bounds for both views and stops at the first host
 * call that fails.
 */
#include "host/layout.hpp"

#include <algorithm>

namespace brindle::host {

Status Layout::apply() {
  // No window counts as success: there is nothing to lay out.
  if (!host_.has_window(kWindowLabel)) return std::nullopt;
  const auto inner = host_.inner_size(kWindowLabel);
  if (!inner) return inner.error();
  const double w = inner->physical.width / inner->scale;
  const double h = inner->physical.height / inner->scale;
  // Read once, so a racing change gives a consistent layout for one value.
  const bool full = interface_full_.load();

  if (!host_.has_view(kContentView)) return std::string(kViewNotFound);
  if (host_.has_view(kInterfaceView)) {
    if (Status failed = host_.set_view_position(kInterfaceView, {0, 0})) return failed;
    // With h = 40 the interface gets 40, not 56, and the content height clamps to 0.
    const double ui_height = (full || h < kToolbarHeight) ? h : kToolbarHeight;
    if (Status failed = host_.set_view_size(kInterfaceView, {w, ui_height})) return failed;
  }
  if (Status failed = host_.set_view_position(kContentView, {0, kToolbarHeight})) return failed;
  if (Status failed = host_.set_view_size(kContentView, {w, std::max(h - kToolbarHeight, 0.0)})) {
    return failed;
  }
  // Comes last, so the content view already has its new bounds when it appears.
  return host_.set_view_visible(kContentView, !full);
}

Status Layout::show_interface(bool full) {
  interface_full_.store(full);
  return apply();
}

}  // namespace brindle::host
