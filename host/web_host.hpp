#pragma once
// The program's view of the web-view host: one window with child web views,
// found by label. The guard, the layout and the commands are written against
// this interface only, so they are tested with a recording stand-in and a
// second engine could be added behind it.

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/commands/answer.hpp"
#include "core/commands/caller.hpp"
#include "core/errors/result.hpp"
#include "core/errors/status.hpp"
#include "host/colour.hpp"

namespace brindle::host {

inline constexpr std::string_view kWindowLabel = "main";
inline constexpr std::string_view kInterfaceView = kInterfaceLabel;
inline constexpr std::string_view kContentView = "content";
// The empty page the content view shows whenever no site is open.
inline constexpr std::string_view kEmptyPage = "about:blank";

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

// Where a view's Back and Forward lead: false when nowhere.
struct History {
  bool back = false;
  bool forward = false;
};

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
  virtual Result<InnerSize> inner_size(std::string_view window) = 0;

  // Positions and sizes are logical pixels.
  virtual Status set_view_position(std::string_view view, Point at) = 0;
  virtual Status set_view_size(std::string_view view, Size size) = 0;
  virtual Status set_view_visible(std::string_view view, bool visible) = 0;

  virtual Status navigate(std::string_view view, const std::string& address) = 0;
  virtual Status step(std::string_view view, HistoryStep step) = 0;
  // Whether `step` back or forward would go anywhere now; Back never counts
  // the empty page that Home leaves before a site's first page.
  virtual History history(std::string_view view) = 0;
  // Stops the load in progress and returns the view to the page before it,
  // or to about:blank when there is none.
  virtual Status undo_load(std::string_view view) = 0;
  // Forgets what the sites shown so far left in the view's session: its
  // session storage now, and its history (with the pages the engine keeps
  // for Back) once the next page has committed, which is then kept alone.
  virtual Status forget_session(std::string_view view) = 0;
  // Ends the engine process of the view's page at once, whatever the page
  // is doing; the view's next load starts a new one.
  virtual Status end_process(std::string_view view) = 0;
  // Runs `work` on the main thread after `delay`; never once the window has
  // gone.
  virtual void after(std::chrono::milliseconds delay, std::function<void()> work) = 0;
  // Stops the load in progress; the view keeps what it shows.
  virtual Status stop_loading(std::string_view view) = 0;
  // Answers and closes the page dialog the view holds: `accept` is OK (or
  // Leave), `text` an accepted prompt's text. Nothing when none is held.
  virtual Status close_dialog(std::string_view view, bool accept,
                              const std::optional<std::string>& text) = 0;
  // Gives the view the keyboard focus.
  virtual Status focus_view(std::string_view view) = 0;
  virtual Status set_title(std::string_view window, const std::string& title) = 0;
  // Sends a named event with a JSON payload to the interface view; `detail`,
  // when not null, travels as a third argument that pages which do not know
  // it leave aside.
  virtual Status emit_to_interface(std::string_view event, const Json& payload,
                                   const Json& detail = nullptr) = 0;
  virtual Status set_theme(std::string_view window, Theme theme) = 0;
  // What both views show before their pages have drawn.
  virtual Status set_background(std::string_view window, Colour colour) = 0;
};

// The host's own messages when a view or the window is missing.
inline constexpr std::string_view kViewNotFound = "webview not found";
inline constexpr std::string_view kWindowNotFound = "window not found";

}  // namespace brindle::host
