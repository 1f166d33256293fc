// A small window of another program that offers one address for dragging,
// as a link dragged out of a mail or a browser would arrive.
#include <gtk/gtk.h>

// The one command-line argument is kept here for the whole run: the window shows it as its label,
// and each drag that starts on that label offers it both as a link and as plain text.
static const char* address;

static GdkContentProvider* on_prepare(GtkDragSource* source, double x, double y, gpointer data) {
  (void)source; (void)x; (void)y; (void)data;
  // A text/uri-list ends each address with CRLF, so an 18-byte address gives 20 bytes here; the
  // plain text goes without.
  char* list = g_strconcat(address, "\r\n", NULL);
  // Takes over list, so it must not be freed here.
  GBytes* uris = g_bytes_new_take(list, strlen(list));
  GBytes* text = g_bytes_new(address, strlen(address));
  GdkContentProvider* providers[] = {
      gdk_content_provider_new_for_bytes("text/uri-list", uris),
      gdk_content_provider_new_for_bytes("text/plain;charset=utf-8", text)};
  g_bytes_unref(uris);
  g_bytes_unref(text);
  // The union takes over both providers, so only the byte buffers are released above.
  return gdk_content_provider_new_union(providers, 2);
}

static void on_activate(GtkApplication* app, gpointer data) {
  (void)data;
  GtkWidget* window = gtk_application_window_new(app);
  gtk_window_set_title(GTK_WINDOW(window), "drag-source");
  gtk_window_set_default_size(GTK_WINDOW(window), 200, 100);
  GtkWidget* label = gtk_label_new(address);
  GtkDragSource* source = gtk_drag_source_new();
  g_signal_connect(source, "prepare", G_CALLBACK(on_prepare), NULL);
  gtk_widget_add_controller(label, GTK_EVENT_CONTROLLER(source));
  gtk_window_set_child(GTK_WINDOW(window), label);
  gtk_window_present(GTK_WINDOW(window));
}

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  address = argv[1];
  GtkApplication* app = gtk_application_new(NULL, G_APPLICATION_NON_UNIQUE);
  g_signal_connect(app, "activate", G_CALLBACK(on_activate), NULL);
  // The address is held back, since GApplication would take it for a file to open and not emit
  // activate.
  char* args[] = {argv[0], NULL};
  int status = g_application_run(G_APPLICATION(app), 1, args);
  g_object_unref(app);
  return status;
}
