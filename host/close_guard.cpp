#include "host/close_guard.hpp"

#include <mutex>

namespace brindle::host {

CloseGuard::CloseGuard(SharedStore& shared, WebHost& host, bool kiosk, std::function<void()> end)
    : shared_(shared), host_(host), kiosk_(kiosk), end_(std::move(end)) {}

bool CloseGuard::allow_close() noexcept {
  if (!kiosk_) return true;
  try {
    return ask_for_pin();
  } catch (...) {
    return false;
  }
}

bool CloseGuard::ask_for_pin() {
  bool has_pin = false;
  {
    std::lock_guard lock(shared_.lock);
    has_pin = pin_hash_in_force(shared_.store).has_value();
  }
  // Before the first PIN there is nothing a parent has set up to protect,
  // and no PIN that could let anyone out.
  if (!has_pin) return true;
  // The PIN prompt takes the keyboard, also when it was in the site
  // (Ctrl+Q pressed there). Should the page not hear it, the window still
  // stays: a child must not get out because the interface is busy.
  host_.focus_view(kInterfaceView);
  host_.emit_to_interface(kCloseRequestedEvent, nullptr);
  return false;
}

Answer CloseGuard::end_program() {
  if (end_) end_();
  return Answer::success();
}

}  // namespace brindle::host
