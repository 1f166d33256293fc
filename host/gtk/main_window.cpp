/*
 * Builds the host's window, paints it and ties its close to the close guard. The window has to be
 * created first, since the later steps work on it. The close handler holds the guard by pointer,
 * so the guard must outlive the window.
 */
#include "host/gtk/main_window.hpp"

#include <iostream>

#include "host/colour.hpp"
#include "host/config.hpp"
#include "host/gtk/kiosk.hpp"

namespace brindle::host::gtk {

namespace {

constexpr int kWidth = 1100;
constexpr int kHeight = 760;
constexpr int kMinWidth = 360;
constexpr int kMinHeight = 520;

// TRUE stops the close; FALSE lets GTK go on and destroy the window.
gboolean on_close_request(GtkWindow*, gpointer data) {
  return static_cast<CloseGuard*>(data)->allow_close() ? FALSE : TRUE;
}

}  // namespace

bool open_main_window(GtkWebHost& host, GtkApplication* app,
                      const std::filesystem::path& cache_folder, CloseGuard& close_guard,
                      bool kiosk) {
  host.create_window(app, std::string(config::kProductName), kWidth, kHeight, kMinWidth,
                     kMinHeight);
  gboolean prefers_dark = FALSE;
  g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &prefers_dark,
               nullptr);
  // Set before the callback below is registered, so this first colour does not go through
  // keep_background.
  host.set_background(kWindowLabel, first_background(cache_folder, prefers_dark));
  host.on_background([cache_folder](Colour colour) { keep_background(cache_folder, colour); });
  bool kiosk_on_desktop = false;
  if (kiosk && make_window_kiosk(host.window())) {
    std::cerr << kKioskUnderWindowManager << std::endl;
    kiosk_on_desktop = true;
  }
  g_signal_connect(host.window(), "close-request", G_CALLBACK(on_close_request), &close_guard);
  return kiosk_on_desktop;
}

}  // namespace brindle::host::gtk
