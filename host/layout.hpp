#pragma once
// Where the two views sit: the interface covers the window, or is a toolbar
// strip across the top with the content view below it.

#include <atomic>

#include "host/web_host.hpp"

namespace brindle::host {

// Height of the page's toolbar strip, in logical pixels; the style sheet's
// strip is the same 56 CSS pixels.
inline constexpr double kToolbarHeight = 56;

// true: the interface covers the window and the content view is hidden.
// Starts true and is never saved.
std::atomic<bool>& interface_full();

// Sets the views' bounds and visibility from interface_full and the window's
// current size; every step runs every time.
Status layout_views(WebHost& host);

// The show_interface command's body.
Answer show_interface(WebHost& host, bool full);

}  // namespace brindle::host
