#pragma once
// Kiosk mode on GTK: the window fills the screen and stays so, the keys that
// close windows only ask to close, and no engine dialog opens the file system.

#include <gtk/gtk.h>
#include <webkit/webkit.h>

namespace brindle::host::gtk {

// Before the window is shown.
void make_window_kiosk(GtkWindow* window);

// For each view of a kiosk window.
void make_view_kiosk(WebKitWebView* view);

}  // namespace brindle::host::gtk
