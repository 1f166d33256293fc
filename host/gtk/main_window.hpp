#pragma once
// The program's one window: its size, its first background, kiosk mode, and
// a close that the close guard decides.

#include <gtk/gtk.h>

#include <filesystem>

#include "host/close_guard.hpp"
#include "host/gtk/gtk_host.hpp"

namespace brindle::host::gtk {

// Opens the window of `host` (not yet shown), painted in the background kept
// in `cache_folder` and keeping it there when the page changes it. Returns
// whether kiosk mode was asked for and a window manager is running (the
// window then cannot be made the whole screen for sure).
bool open_main_window(GtkWebHost& host, GtkApplication* app,
                      const std::filesystem::path& cache_folder, CloseGuard& close_guard,
                      bool kiosk);

}  // namespace brindle::host::gtk
