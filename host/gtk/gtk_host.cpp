#include "host/gtk/gtk_host.hpp"

namespace brindle::host::gtk {

GtkWebHost::GtkWebHost() = default;

GtkWebHost::~GtkWebHost() {
  if (window_ != nullptr) g_object_remove_weak_pointer(G_OBJECT(window_), reinterpret_cast<gpointer*>(&window_));
}

void GtkWebHost::create_window(GtkApplication* app, const std::string& title, int width,
                               int height, int min_width, int min_height) {
  window_ = GTK_WINDOW(gtk_application_window_new(app));
  // Cleared by GTK when the user closes the window.
  g_object_add_weak_pointer(G_OBJECT(window_), reinterpret_cast<gpointer*>(&window_));
  gtk_window_set_title(window_, title.c_str());
  gtk_window_set_default_size(window_, width, height);
  gtk_widget_set_size_request(GTK_WIDGET(window_), min_width, min_height);
  box_ = BRINDLE_VIEW_BOX(view_box_new());
  gtk_window_set_child(window_, GTK_WIDGET(box_));
  // What the desktop prefers, so that "follow the system" can go back to it.
  g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme",
               &system_prefers_dark_, nullptr);
}

void GtkWebHost::add_view(const std::string& label, WebKitWebView* view, Point at, Size size) {
  view_box_add(box_, GTK_WIDGET(view));
  Placed& p = views_[label];
  p = {view, at, size};
  place(p);
}

GtkWebHost::Placed* GtkWebHost::find(std::string_view label) {
  if (window_ == nullptr) return nullptr;  // the views went with the window
  const auto it = views_.find(label);
  return it == views_.end() ? nullptr : &it->second;
}

WebKitWebView* GtkWebHost::view(std::string_view label) const {
  if (window_ == nullptr) return nullptr;
  const auto it = views_.find(label);
  return it == views_.end() ? nullptr : it->second.view;
}

void GtkWebHost::place(Placed& p) {
  view_box_place(box_, GTK_WIDGET(p.view), p.at.x, p.at.y, p.size.width, p.size.height);
}

bool GtkWebHost::has_window(std::string_view window) {
  return window == kWindowLabel && window_ != nullptr;
}

bool GtkWebHost::has_view(std::string_view view) { return find(view) != nullptr; }

std::optional<WebHost::InnerSize> GtkWebHost::inner_size(std::string_view window,
                                                         std::string& error) {
  if (!has_window(window)) {
    error = "window not found";
    return std::nullopt;
  }
  int width = 0, height = 0;
  // Before the first allocation the window will open at its default size.
  if (!view_box_size(box_, width, height)) gtk_window_get_default_size(window_, &width, &height);
  const double scale = gtk_widget_get_scale_factor(GTK_WIDGET(window_));
  return InnerSize{{width * scale, height * scale}, scale};
}

Status GtkWebHost::set_view_position(std::string_view view, Point at) {
  Placed* p = find(view);
  if (p == nullptr) return std::string(kViewNotFound);
  p->at = at;
  place(*p);
  return std::nullopt;
}

Status GtkWebHost::set_view_size(std::string_view view, Size size) {
  Placed* p = find(view);
  if (p == nullptr) return std::string(kViewNotFound);
  p->size = size;
  place(*p);
  return std::nullopt;
}

Status GtkWebHost::set_view_visible(std::string_view view, bool visible) {
  Placed* p = find(view);
  if (p == nullptr) return std::string(kViewNotFound);
  gtk_widget_set_visible(GTK_WIDGET(p->view), visible);
  return std::nullopt;
}

Status GtkWebHost::navigate(std::string_view view, const std::string& address) {
  Placed* p = find(view);
  if (p == nullptr) return std::string(kViewNotFound);
  webkit_web_view_load_uri(p->view, address.c_str());
  return std::nullopt;
}

Status GtkWebHost::evaluate_script(std::string_view view, const std::string& script) {
  Placed* p = find(view);
  if (p == nullptr) return std::string(kViewNotFound);
  webkit_web_view_evaluate_javascript(p->view, script.c_str(), -1, nullptr, nullptr, nullptr,
                                      nullptr, nullptr);
  return std::nullopt;
}

Status GtkWebHost::set_title(std::string_view window, const std::string& title) {
  if (!has_window(window)) return std::string("window not found");
  gtk_window_set_title(window_, title.c_str());
  return std::nullopt;
}

Status GtkWebHost::emit_to_interface(std::string_view event, const Json& payload) {
  Placed* p = find(kInterfaceView);
  if (p == nullptr) return std::string(kViewNotFound);
  // The payload travels as JSON text and is parsed in the page, so no value
  // is ever spliced into script source.
  GVariantDict args;
  g_variant_dict_init(&args, nullptr);
  g_variant_dict_insert(&args, "name", "s", std::string(event).c_str());
  g_variant_dict_insert(&args, "payload", "s",
                        payload.dump(-1, ' ', false, Json::error_handler_t::replace).c_str());
  webkit_web_view_call_async_javascript_function(
      p->view,
      "if (typeof window.__brindleEvent === 'function') "
      "window.__brindleEvent(name, JSON.parse(payload));",
      -1, g_variant_dict_end(&args), nullptr, nullptr, nullptr, nullptr, nullptr);
  return std::nullopt;
}

Status GtkWebHost::set_theme(std::string_view window, Theme theme) {
  if (!has_window(window)) return std::string("window not found");
  const gboolean dark = theme == Theme::system ? system_prefers_dark_ : theme == Theme::dark;
  g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", dark, nullptr);
  return std::nullopt;
}

}  // namespace brindle::host::gtk
