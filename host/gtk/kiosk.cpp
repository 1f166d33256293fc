#include "host/gtk/kiosk.hpp"

#include <initializer_list>
#include <utility>

namespace brindle::host::gtk {

namespace {

gboolean ask_to_close(GtkWidget* widget, GVariant*, gpointer) {
  // Answered like the window manager's close: by the close-request handler.
  gtk_window_close(GTK_WINDOW(widget));
  return TRUE;
}

// Whatever took full screen away (a page leaving its own full screen, the
// window manager) gets it back.
void keep_fullscreen(GtkWindow* window, GParamSpec*, gpointer) {
  if (!gtk_window_is_fullscreen(window)) gtk_window_fullscreen(window);
}

// The size of the screen the window will open on: without a window manager
// to honour full screen, the window still covers it.
void cover_monitor(GtkWindow* window) {
  GListModel* monitors = gdk_display_get_monitors(gtk_widget_get_display(GTK_WIDGET(window)));
  auto* monitor = static_cast<GdkMonitor*>(g_list_model_get_item(monitors, 0));
  if (monitor == nullptr) return;
  GdkRectangle area{};
  gdk_monitor_get_geometry(monitor, &area);
  g_object_unref(monitor);
  if (area.width > 0 && area.height > 0) gtk_window_set_default_size(window, area.width, area.height);
}

}  // namespace

void make_window_kiosk(GtkWindow* window) {
  gtk_window_set_decorated(window, FALSE);
  cover_monitor(window);
  gtk_window_fullscreen(window);
  g_signal_connect(window, "notify::fullscreened", G_CALLBACK(keep_fullscreen), nullptr);

  // Caught before either page sees them, so no page can cancel them.
  GtkEventController* keys = gtk_shortcut_controller_new();
  gtk_event_controller_set_propagation_phase(keys, GTK_PHASE_CAPTURE);
  gtk_shortcut_controller_set_scope(GTK_SHORTCUT_CONTROLLER(keys), GTK_SHORTCUT_SCOPE_GLOBAL);
  for (const auto& [key, modifiers] : {std::pair{GDK_KEY_q, GDK_CONTROL_MASK},
                                       std::pair{GDK_KEY_w, GDK_CONTROL_MASK},
                                       std::pair{GDK_KEY_F4, GDK_ALT_MASK}}) {
    gtk_shortcut_controller_add_shortcut(
        GTK_SHORTCUT_CONTROLLER(keys),
        gtk_shortcut_new(gtk_keyval_trigger_new(key, modifiers),
                         gtk_callback_action_new(ask_to_close, nullptr, nullptr)));
  }
  gtk_widget_add_controller(GTK_WIDGET(window), keys);
}

void make_view_kiosk(WebKitWebView* view) {
  // The file chooser browses, and can open from, the whole file system.
  g_signal_connect(view, "run-file-chooser",
                   G_CALLBACK(+[](WebKitWebView*, WebKitFileChooserRequest* request, gpointer) {
                     webkit_file_chooser_request_cancel(request);
                     return TRUE;
                   }),
                   nullptr);
  // The print dialog can print to a file anywhere.
  g_signal_connect(view, "print",
                   G_CALLBACK(+[](WebKitWebView*, WebKitPrintOperation*, gpointer) { return TRUE; }),
                   nullptr);
  // A page's own full screen ends inside the view; the window stays full
  // screen. Entering needs nothing: the window already is.
  g_signal_connect(view, "leave-fullscreen", G_CALLBACK(+[](WebKitWebView*, gpointer) { return TRUE; }),
                   nullptr);
}

}  // namespace brindle::host::gtk
