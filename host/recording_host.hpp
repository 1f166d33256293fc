#pragma once
// A stand-in for the web-view host that keeps a log of every call, for tests
// and for the headless driver. It holds one window and two views unless told
// otherwise, and can be made to fail any kind of call.

#include <map>
#include <set>
#include <string>
#include <vector>

#include "host/web_host.hpp"

namespace brindle::host {

class RecordingHost : public WebHost {
 public:
  struct ViewState {
    Point position;
    Size size;
    bool visible = true;
    std::string address;
  };

  // Every call as one line, e.g. "size ui 1100x56" or "emit page {...}".
  std::vector<std::string> log;

  bool window = true;
  std::set<std::string> views = {"ui", "content"};
  Size physical{1100, 760};
  double scale = 1;
  std::string title = "Brindle";
  Theme theme = Theme::system;
  std::map<std::string, ViewState> state;
  // What history() answers for each view; nowhere to go for the others.
  std::map<std::string, History> histories;
  // Calls whose log line starts with one of these fail with "failed: <line>".
  std::vector<std::string> failing;
  // Work handed to `after`, in order, until run_later runs it.
  std::vector<std::pair<std::chrono::milliseconds, std::function<void()>>> later;

  // Runs the work waiting for `after` (and any it adds meanwhile is kept).
  void run_later();

  bool has_window(std::string_view window_label) override;
  bool has_view(std::string_view view) override;
  Result<InnerSize> inner_size(std::string_view window_label) override;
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
  Status set_title(std::string_view window_label, const std::string& text) override;
  Status emit_to_interface(std::string_view event, const Json& payload,
                           const Json& detail = nullptr) override;
  Status set_theme(std::string_view window_label, Theme value) override;
  Status set_background(std::string_view window_label, Colour colour) override;

  // The log since the last call, and cleared.
  std::vector<std::string> take_log();

 private:
  Status record(std::string line);
};

}  // namespace brindle::host
