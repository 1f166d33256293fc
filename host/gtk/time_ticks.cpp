#include "host/gtk/time_ticks.hpp"

namespace brindle::host::gtk {

namespace {

bool window_seen(GtkWindow* window) {
  if (!gtk_widget_get_mapped(GTK_WIDGET(window))) return false;
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window));
  if (surface == nullptr || !GDK_IS_TOPLEVEL(surface)) return false;
  return (gdk_toplevel_get_state(GDK_TOPLEVEL(surface)) & GDK_TOPLEVEL_STATE_MINIMIZED) == 0;
}

struct Ticking {
  GtkWindow* window;
  TimeKeeper* keeper;
};

}  // namespace

void start_time_ticks(GtkWindow* window, TimeKeeper& keeper) {
  auto* ticking = new Ticking{window, &keeper};
  // The window holds the timer: it ends with the window, before the keeper goes.
  const guint id = g_timeout_add_seconds_full(
      G_PRIORITY_DEFAULT, 1,
      [](gpointer data) -> gboolean {
        auto* t = static_cast<Ticking*>(data);
        try {
          t->keeper->tick(window_seen(t->window));
        } catch (...) {
          // Nothing may unwind into GTK; the next tick tries again.
        }
        return G_SOURCE_CONTINUE;
      },
      ticking, [](gpointer data) { delete static_cast<Ticking*>(data); });
  g_signal_connect_data(window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer source) {
                          g_source_remove(GPOINTER_TO_UINT(source));
                        }),
                        GUINT_TO_POINTER(id), nullptr, G_CONNECT_DEFAULT);
}

}  // namespace brindle::host::gtk
