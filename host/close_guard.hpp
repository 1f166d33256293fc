#pragma once
// What closing the window does. Normally it ends the program. In kiosk mode
// the window is the child's whole session: a close (the window manager's,
// Alt+F4, Ctrl+Q, Ctrl+W) only asks the interface page for the parent's PIN,
// and the program ends when close_program has checked it.

#include <functional>
#include <string_view>

#include "core/commands/services.hpp"
#include "core/store/store.hpp"
#include "host/web_host.hpp"

namespace brindle::host {

// Sent to the interface page when a close waits for the parent's PIN.
inline constexpr std::string_view kCloseRequestedEvent = "close_requested";

class CloseGuard : public ProgramExit {
 public:
  // `end` closes the window and ends the event loop; run on the main thread.
  CloseGuard(SharedStore& shared, WebHost& host, bool kiosk, std::function<void()> end);

  // The window is asked to close. True: let it close now. In kiosk mode with
  // a PIN set, the page is asked for the PIN instead and the window stays.
  // Called from GTK, so it never throws: should anything fail, a kiosk
  // window stays (a child must not get out because something broke) and
  // any other window closes as asked.
  bool allow_close() noexcept;

  // After the parent's PIN was checked.
  Answer end_program() override;

 private:
  bool ask_for_pin();

  SharedStore& shared_;
  WebHost& host_;
  bool kiosk_;
  std::function<void()> end_;
};

}  // namespace brindle::host
