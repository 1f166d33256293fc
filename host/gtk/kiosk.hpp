#pragma once
// Kiosk mode on GTK: the window fills the screen and stays so, the keys that
// close windows only ask to close, and no engine dialog opens the file system.

#include <gtk/gtk.h>
#include <webkit/webkit.h>

namespace brindle::host::gtk {

// Before the window is shown. True when a window manager runs on the
// display: its own keys and menus can then reach the desktop, and the lock
// holds fully only in the kiosk session, which runs without one. The window
// is then brought back, full screen and focused, whenever it is hidden,
// minimised or left on another desktop.
bool make_window_kiosk(GtkWindow* window);

// What the program says at start-up when make_window_kiosk found a window
// manager.
inline constexpr const char* kKioskUnderWindowManager =
    "Brindle: a window manager is running, so kiosk mode brings the window back whenever it is "
    "hidden, but the lock holds fully only in the Brindle (kiosk) session";

// For each view of a kiosk window.
void make_view_kiosk(WebKitWebView* view);

}  // namespace brindle::host::gtk
