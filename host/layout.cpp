#include "host/layout.hpp"

#include <algorithm>

namespace brindle::host {

std::atomic<bool>& interface_full() {
  static std::atomic<bool> flag{true};
  return flag;
}

Status layout_views(WebHost& host) {
  if (!host.has_window(kWindowLabel)) return std::nullopt;
  std::string error;
  const auto inner = host.inner_size(kWindowLabel, error);
  if (!inner) return error;
  const double w = inner->physical.width / inner->scale;
  const double h = inner->physical.height / inner->scale;
  // Read once, so a racing change gives a consistent layout for one value.
  const bool full = interface_full().load();

  if (!host.has_view(kContentView)) return std::string(kViewNotFound);
  if (host.has_view(kInterfaceView)) {
    if (Status failed = host.set_view_position(kInterfaceView, {0, 0})) return failed;
    const double ui_height = (full || h < kToolbarHeight) ? h : kToolbarHeight;
    if (Status failed = host.set_view_size(kInterfaceView, {w, ui_height})) return failed;
  }
  if (Status failed = host.set_view_position(kContentView, {0, kToolbarHeight})) return failed;
  if (Status failed = host.set_view_size(kContentView, {w, std::max(h - kToolbarHeight, 0.0)})) {
    return failed;
  }
  return host.set_view_visible(kContentView, !full);
}

Answer show_interface(WebHost& host, bool full) {
  interface_full().exchange(full);
  if (Status failed = layout_views(host)) return Answer::failure(*failed);
  return Answer::success();
}

}  // namespace brindle::host
