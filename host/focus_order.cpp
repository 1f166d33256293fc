/*
 * Collects the visible views' indices in a ring sorted by position and steps one place along it.
 */
#include "host/focus_order.hpp"

#include <algorithm>
#include <vector>

namespace brindle::host {

std::optional<std::size_t> next_focus_view(std::span<const FocusPlace> views,
                                           std::optional<std::size_t> from, FocusMove move) {
  std::vector<std::size_t> ring;
  for (std::size_t i = 0; i < views.size(); ++i)
    if (views[i].visible) ring.push_back(i);
  if (ring.empty()) return std::nullopt;
  // Reading order: top to bottom, then along the line.
  std::stable_sort(ring.begin(), ring.end(), [&](std::size_t a, std::size_t b) {
    return views[a].y != views[b].y ? views[a].y < views[b].y : views[a].x < views[b].x;
  });
  const bool forward = move == FocusMove::next;
  const auto at = from ? std::find(ring.begin(), ring.end(), *from) : ring.end();
  // Without a start, or from a hidden one, the ring is entered at its near end.
  if (at == ring.end()) return forward ? ring.front() : ring.back();
  const std::size_t here = static_cast<std::size_t>(at - ring.begin());
  const std::size_t n = ring.size();
  // Adding n first keeps the unsigned index from going below zero: back from 0 of 3 gives (0 + 3 -
  // 1) % 3 = 2.
  return ring[forward ? (here + 1) % n : (here + n - 1) % n];
}

}  // namespace brindle::host
