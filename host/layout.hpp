#pragma once
// Where the two views sit: the interface covers the window, or is a toolbar
// strip across the top with the content view below it.

#include <atomic>

#include "host/web_host.hpp"

namespace brindle::host {

// Height of the page's toolbar strip, in logical pixels; the style sheet's
// strip is the same 56 CSS pixels.
inline constexpr double kToolbarHeight = 56;

// The layout of one window's views. The window owns it; the navigation guard
// and the show_interface command change it.
class Layout {
 public:
  explicit Layout(WebHost& host) : host_(host) {}
  Layout(const Layout&) = delete;
  Layout& operator=(const Layout&) = delete;

  // true: the interface covers the window and the content view is hidden.
  // Starts true and is never saved.
  bool interface_full() const { return interface_full_.load(); }

  // Sets the views' bounds and visibility from interface_full and the
  // window's current size; every step runs every time.
  Status apply();
  // Sets interface_full, then lays the views out; the flag stays set when
  // the layout fails.
  Status show_interface(bool full);

 private:
  WebHost& host_;
  // Atomic: a layout may run on another thread than the change.
  std::atomic<bool> interface_full_{true};
};

}  // namespace brindle::host
