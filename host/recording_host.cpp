#include "host/recording_host.hpp"

#include <sstream>

namespace brindle::host {

namespace {

std::string number(double v) {
  std::ostringstream out;
  out << v;
  return out.str();
}

}  // namespace

Status RecordingHost::record(std::string line) {
  log.push_back(line);
  for (const std::string& prefix : failing) {
    if (line.starts_with(prefix)) return "failed: " + line;
  }
  return std::nullopt;
}

bool RecordingHost::has_window(std::string_view window_label) {
  return window && window_label == kWindowLabel;
}

bool RecordingHost::has_view(std::string_view view) {
  return views.contains(std::string(view));
}

Result<WebHost::InnerSize> RecordingHost::inner_size(std::string_view window_label) {
  if (Status failed = record("inner_size " + std::string(window_label))) {
    return Result<InnerSize>::failure(*failed);
  }
  return InnerSize{physical, scale};
}

Status RecordingHost::set_view_position(std::string_view view, Point at) {
  if (Status failed = record("position " + std::string(view) + " " + number(at.x) + "," +
                             number(at.y))) {
    return failed;
  }
  state[std::string(view)].position = at;
  return std::nullopt;
}

Status RecordingHost::set_view_size(std::string_view view, Size size) {
  if (Status failed = record("size " + std::string(view) + " " + number(size.width) + "x" +
                             number(size.height))) {
    return failed;
  }
  state[std::string(view)].size = size;
  return std::nullopt;
}

Status RecordingHost::set_view_visible(std::string_view view, bool visible) {
  if (Status failed = record(std::string(visible ? "show " : "hide ") + std::string(view))) {
    return failed;
  }
  state[std::string(view)].visible = visible;
  return std::nullopt;
}

Status RecordingHost::navigate(std::string_view view, const std::string& address) {
  if (Status failed = record("navigate " + std::string(view) + " " + address)) return failed;
  state[std::string(view)].address = address;
  return std::nullopt;
}

History RecordingHost::history(std::string_view view) {
  const auto found = histories.find(std::string(view));
  return found == histories.end() ? History{} : found->second;
}

Status RecordingHost::step(std::string_view view, HistoryStep step) {
  const char* name = step == HistoryStep::back      ? "back"
                     : step == HistoryStep::forward ? "forward"
                                                    : "reload";
  return record(std::string(name) + " " + std::string(view));
}

Status RecordingHost::undo_load(std::string_view view) {
  return record("undo " + std::string(view));
}

Status RecordingHost::forget_session(std::string_view view) {
  return record("forget_session " + std::string(view));
}

Status RecordingHost::end_process(std::string_view view) {
  return record("end_process " + std::string(view));
}

void RecordingHost::after(std::chrono::milliseconds delay, std::function<void()> work) {
  log.push_back("after " + std::to_string(delay.count()) + "ms");
  later.emplace_back(delay, std::move(work));
}

void RecordingHost::run_later() {
  auto now = std::move(later);
  later.clear();
  for (auto& [delay, work] : now) work();
}

Status RecordingHost::stop_loading(std::string_view view) {
  return record("stop " + std::string(view));
}

Status RecordingHost::close_dialog(std::string_view view, bool accept,
                                   const std::optional<std::string>& text) {
  return record("close_dialog " + std::string(view) + (accept ? " yes" : " no") +
                (text ? " " + *text : ""));
}

Status RecordingHost::focus_view(std::string_view view) {
  return record("focus " + std::string(view));
}

Status RecordingHost::set_title(std::string_view window_label, const std::string& text) {
  if (Status failed = record("title " + std::string(window_label) + " " + text)) return failed;
  title = text;
  return std::nullopt;
}

Status RecordingHost::emit_to_interface(std::string_view event, const Json& payload,
                                        const Json& detail) {
  std::string line = "emit " + std::string(event) + " " + payload.dump();
  if (!detail.is_null()) line += " " + detail.dump();
  return record(line);
}

Status RecordingHost::set_theme(std::string_view window_label, Theme value) {
  const char* name = value == Theme::light ? "light" : value == Theme::dark ? "dark" : "system";
  if (Status failed = record("theme " + std::string(window_label) + " " + name)) return failed;
  theme = value;
  return std::nullopt;
}

Status RecordingHost::set_background(std::string_view window_label, Colour colour) {
  return record("background " + std::string(window_label) + " " + colour_text(colour));
}

std::vector<std::string> RecordingHost::take_log() {
  std::vector<std::string> out;
  out.swap(log);
  return out;
}

}  // namespace brindle::host
