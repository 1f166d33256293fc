#pragma once
// The program's view of the web-view host: one window with child web views,
// found by label. The guard, the layout and the commands are written against
// this interface only, so they are tested with a recording stand-in and a
// second engine could be added behind it.

#include <optional>
#include <string>
#include <string_view>

#include "core/commands/answer.hpp"

namespace brindle::host {

inline constexpr std::string_view kWindowLabel = "main";
inline constexpr std::string_view kInterfaceView = "ui";
inline constexpr std::string_view kContentView = "content";

// A failure message from the host, or nothing on success.
using Status = std::optional<std::string>;

struct Size {
  double width = 0;
  double height = 0;
  bool operator==(const Size&) const = default;
};

struct Point {
  double x = 0;
  double y = 0;
  bool operator==(const Point&) const = default;
};

// The engine's own moves in a view's history; a page's scripts cannot
// redefine them.
enum class HistoryStep { back, forward, reload };

// The window theme: light, dark, or following the system.
enum class Theme { system, light, dark };

class WebHost {
 public:
  virtual ~WebHost() = default;

  virtual bool has_window(std::string_view window) = 0;
  virtual bool has_view(std::string_view view) = 0;

  // Inner size in physical pixels and the scale factor, read together.
  struct InnerSize {
    Size physical;
    double scale = 1;
  };
  virtual std::optional<InnerSize> inner_size(std::string_view window, std::string& error) = 0;

  // Positions and sizes are logical pixels.
  virtual Status set_view_position(std::string_view view, Point at) = 0;
  virtual Status set_view_size(std::string_view view, Size size) = 0;
  virtual Status set_view_visible(std::string_view view, bool visible) = 0;

  virtual Status navigate(std::string_view view, const std::string& address) = 0;
  virtual Status step(std::string_view view, HistoryStep step) = 0;
  // Stops the load in progress and returns the view to the page before it,
  // or to about:blank when there is none.
  virtual Status undo_load(std::string_view view) = 0;
  // Ends the engine process that holds the view's page, and with it all the
  // memory the page took; the view is left empty, with no address, until its
  // next load.
  virtual Status end_page_process(std::string_view view) = 0;
  virtual Status set_title(std::string_view window, const std::string& title) = 0;
  // Sends a named event with a JSON payload to the interface view.
  virtual Status emit_to_interface(std::string_view event, const Json& payload) = 0;
  virtual Status set_theme(std::string_view window, Theme theme) = 0;
};

// The host's own message when a view is missing.
inline constexpr std::string_view kViewNotFound = "webview not found";

}  // namespace brindle::host
