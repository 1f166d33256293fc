#include "host/gtk/kiosk.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/x11/gdkx.h>

#include <initializer_list>
#include <optional>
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

// One number (a window or a cardinal) held by a property of a window.
std::optional<unsigned long> x_property(Display* x, Window window, const char* name, Atom type) {
  const Atom atom = XInternAtom(x, name, True);
  if (atom == None) return std::nullopt;
  Atom actual = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::optional<unsigned long> value;
  if (XGetWindowProperty(x, window, atom, 0, 1, False, type, &actual, &format, &count, &after,
                         &data) == Success &&
      actual == type && format == 32 && count == 1) {
    value = *reinterpret_cast<unsigned long*>(data);
  }
  if (data != nullptr) XFree(data);
  return value;
}

// A request to the window manager, sent as pagers send theirs: window
// managers follow a pager, where they may refuse an application as stealing
// the focus.
constexpr long kFromPager = 2;

void ask_window_manager(Display* x, Window window, const char* name, long first, long second) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(x, name, False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = first;
  event.xclient.data.l[1] = second;
  XSendEvent(x, DefaultRootWindow(x), False, SubstructureRedirectMask | SubstructureNotifyMask,
             &event);
}

bool window_manager_present(GdkDisplay* display) {
  if (!GDK_IS_X11_DISPLAY(display)) return true;  // Wayland: the compositor manages windows
  Display* x = gdk_x11_display_get_xdisplay(display);
  return x_property(x, DefaultRootWindow(x), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW).has_value();
}

// Looked at twice a second while a window manager runs: a window that the
// desktop's keys hid, minimised or left on another desktop, or that lost
// the focus or full screen, is brought back.
gboolean bring_back(gpointer data) {
  GtkWindow* window = GTK_WINDOW(data);
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window));
  if (surface == nullptr || !GDK_IS_X11_SURFACE(surface)) return G_SOURCE_CONTINUE;
  Display* x = gdk_x11_display_get_xdisplay(gdk_surface_get_display(surface));
  const Window own = gdk_x11_surface_get_xid(surface);
  const Window root = DefaultRootWindow(x);

  XWindowAttributes attributes{};
  const bool viewable = XGetWindowAttributes(x, own, &attributes) != 0 &&
                        attributes.map_state == IsViewable;
  const auto desktop = x_property(x, own, "_NET_WM_DESKTOP", XA_CARDINAL);
  const auto current = x_property(x, root, "_NET_CURRENT_DESKTOP", XA_CARDINAL);
  const bool elsewhere = desktop && current && *desktop != *current && *desktop != 0xFFFFFFFFul;
  const bool showing_desktop =
      x_property(x, root, "_NET_SHOWING_DESKTOP", XA_CARDINAL).value_or(0) != 0;
  const bool minimised =
      (gdk_toplevel_get_state(GDK_TOPLEVEL(surface)) & GDK_TOPLEVEL_STATE_MINIMIZED) != 0;
  if (viewable && !elsewhere && !showing_desktop && !minimised &&
      gtk_window_is_fullscreen(window) && gtk_window_is_active(window)) {
    return G_SOURCE_CONTINUE;
  }
  if (showing_desktop) ask_window_manager(x, root, "_NET_SHOWING_DESKTOP", 0, 0);
  if (elsewhere)
    ask_window_manager(x, own, "_NET_WM_DESKTOP", static_cast<long>(*current), kFromPager);
  if (minimised) gtk_window_unminimize(window);
  if (!gtk_window_is_fullscreen(window)) gtk_window_fullscreen(window);
  ask_window_manager(x, own, "_NET_ACTIVE_WINDOW", kFromPager, CurrentTime);
  XFlush(x);
  return G_SOURCE_CONTINUE;
}

}  // namespace

bool make_window_kiosk(GtkWindow* window) {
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

  if (!window_manager_present(gtk_widget_get_display(GTK_WIDGET(window)))) return false;
  const guint watch = g_timeout_add(500, bring_back, window);
  g_signal_connect(window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer id) {
                     g_source_remove(GPOINTER_TO_UINT(id));
                   }),
                   GUINT_TO_POINTER(watch));
  return true;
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
