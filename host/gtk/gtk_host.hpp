#pragma once
// The web-view host on GTK 4 and WebKitGTK 6.0: one window holding labelled
// web views in a view box.

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <functional>
#include <map>
#include <set>
#include <string>

#include "host/gtk/view_box.hpp"
#include "host/web_host.hpp"

namespace brindle::host::gtk {

class GtkWebHost : public WebHost {
 public:
  GtkWebHost();
  ~GtkWebHost() override;
  GtkWebHost(const GtkWebHost&) = delete;
  GtkWebHost& operator=(const GtkWebHost&) = delete;

  // Set-up: the window with its title, inner size and minimum size.
  void create_window(GtkApplication* app, const std::string& title, int width, int height,
                     int min_width, int min_height);
  // Adds a view under a label at a logical position and size.
  void add_view(const std::string& label, WebKitWebView* view, Point at, Size size);

  GtkWindow* window() const { return window_; }
  BrindleViewBox* box() const { return box_; }
  WebKitWebView* view(std::string_view label) const;
  // Keeps a page dialog of the view open until close_dialog answers it; a
  // dialog held before is answered "no" first.
  void hold_dialog(std::string_view label, WebKitScriptDialog* dialog);
  // Told each time the background changes, so it can be kept for the next
  // start.
  void on_background(std::function<void(Colour)> told) { background_told_ = std::move(told); }

  bool has_window(std::string_view window) override;
  bool has_view(std::string_view view) override;
  Result<InnerSize> inner_size(std::string_view window) override;
  Status set_view_position(std::string_view view, Point at) override;
  Status set_view_size(std::string_view view, Size size) override;
  Status set_view_visible(std::string_view view, bool visible) override;
  Status navigate(std::string_view view, const std::string& address) override;
  Status step(std::string_view view, HistoryStep step) override;
  History history(std::string_view view) override;
  Status undo_load(std::string_view view) override;
  Status forget_session(std::string_view view) override;
  Status end_process(std::string_view view) override;
  void after(std::chrono::milliseconds delay, std::function<void()> work) override;
  Status stop_loading(std::string_view view) override;
  Status close_dialog(std::string_view view, bool accept,
                      const std::optional<std::string>& text) override;
  Status focus_view(std::string_view view) override;
  Status set_title(std::string_view window, const std::string& title) override;
  Status emit_to_interface(std::string_view event, const Json& payload,
                           const Json& detail = nullptr) override;
  Status set_theme(std::string_view window, Theme theme) override;
  Status set_background(std::string_view window, Colour colour) override;

 private:
  static void cut_history_when_loaded(WebKitWebView* view, WebKitLoadEvent event, gpointer data);

  struct Placed {
    WebKitWebView* view = nullptr;
    Point at;
    Size size;
    // Where the cut of the history stands: asked for, then the next page
    // committed; it is made once that page has loaded.
    enum class Cut { none, asked, committed } cut = Cut::none;
    WebKitScriptDialog* dialog = nullptr;
    guint hide_timer = 0;  // a hidden view's last moments in the window
  };
  Placed* find(std::string_view label);
  void place(Placed& p);

  GtkWindow* window_ = nullptr;
  BrindleViewBox* box_ = nullptr;
  std::map<std::string, Placed, std::less<>> views_;
  std::set<guint> timers_;  // work waiting for `after`
  GtkCssProvider* background_css_ = nullptr;
  std::optional<Colour> background_;
  std::function<void(Colour)> background_told_;
};

}  // namespace brindle::host::gtk
