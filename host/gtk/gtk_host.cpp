#include "host/gtk/gtk_host.hpp"

#include <utility>

#include "host/gtk/host_scripts.hpp"
#include "host/trace.hpp"

namespace brindle::host::gtk {

namespace {

gboolean switch_views(GtkWidget*, GVariant* forward, gpointer box) {
  view_box_switch_focus(BRINDLE_VIEW_BOX(box), g_variant_get_boolean(forward));
  return TRUE;
}

gboolean swallow_key(GtkWidget*, GVariant*, gpointer) { return TRUE; }

// Keys that no view may act on, each with its modifiers. GTK's inspector
// (Ctrl+Shift+I, Ctrl+Shift+D) is a debugger that can change any part of the
// window, the views included; GTK offers it unless the desktop's settings say
// otherwise. The others reach the text view that each web view keeps inside
// it to read editing keys: F7 turns its hidden caret on and GTK then aborts
// the program, Shift+F10 and Menu open its own Cut/Copy/Paste menu, and
// Ctrl+Period and Ctrl+Semicolon its emoji chooser.
constexpr std::pair<guint, GdkModifierType> kSwallowedKeys[] = {
    {GDK_KEY_I, GdkModifierType(GDK_CONTROL_MASK | GDK_SHIFT_MASK)},
    {GDK_KEY_i, GdkModifierType(GDK_CONTROL_MASK | GDK_SHIFT_MASK)},
    {GDK_KEY_D, GdkModifierType(GDK_CONTROL_MASK | GDK_SHIFT_MASK)},
    {GDK_KEY_d, GdkModifierType(GDK_CONTROL_MASK | GDK_SHIFT_MASK)},
    {GDK_KEY_F7, GdkModifierType(0)},
    {GDK_KEY_F10, GDK_SHIFT_MASK},
    {GDK_KEY_Menu, GdkModifierType(0)},
    {GDK_KEY_period, GDK_CONTROL_MASK},
    {GDK_KEY_semicolon, GDK_CONTROL_MASK},
};

// F6 and Shift+F6 move the keyboard between the views, as in other browsers.
// They and the swallowed keys are caught before either view sees the key, so
// no page can keep them.
void add_window_keys(GtkWindow* window, BrindleViewBox* box) {
  GtkEventController* keys = gtk_shortcut_controller_new();
  gtk_event_controller_set_propagation_phase(keys, GTK_PHASE_CAPTURE);
  for (const auto& [modifiers, forward] :
       {std::pair{GdkModifierType(0), true}, std::pair{GDK_SHIFT_MASK, false}}) {
    GtkShortcut* shortcut = gtk_shortcut_new(gtk_keyval_trigger_new(GDK_KEY_F6, modifiers),
                                             gtk_callback_action_new(switch_views, box, nullptr));
    gtk_shortcut_set_arguments(shortcut, g_variant_new_boolean(forward));
    gtk_shortcut_controller_add_shortcut(GTK_SHORTCUT_CONTROLLER(keys), shortcut);
  }
  for (const auto& [key, modifiers] : kSwallowedKeys) {
    gtk_shortcut_controller_add_shortcut(
        GTK_SHORTCUT_CONTROLLER(keys),
        gtk_shortcut_new(gtk_keyval_trigger_new(key, modifiers),
                         gtk_callback_action_new(swallow_key, nullptr, nullptr)));
  }
  gtk_widget_add_controller(GTK_WIDGET(window), keys);
}

// Where the page's keyboard focus starts in a view that has just got it
// (see focus-entry.js).
void start_page(GtkWidget* view, FocusEntry entry) {
  const char* name = entry == FocusEntry::tab         ? "tab"
                     : entry == FocusEntry::shift_tab ? "shift_tab"
                     : entry == FocusEntry::first     ? "first"
                                                      : "last";
  run_focus_entry(WEBKIT_WEB_VIEW(view), name);
}

}  // namespace

GtkWebHost::GtkWebHost() = default;

GtkWebHost::~GtkWebHost() {
  for (const guint timer : timers_) g_source_remove(timer);
  for (auto& [label, p] : views_) {
    if (window_ != nullptr) {
      g_signal_handlers_disconnect_by_func(
          p.view, reinterpret_cast<gpointer>(cut_history_when_loaded), &p.cut);
    }
    if (p.hide_timer != 0) g_source_remove(p.hide_timer);
    if (p.dialog != nullptr) webkit_script_dialog_unref(p.dialog);
  }
  if (background_css_ != nullptr) {
    gtk_style_context_remove_provider_for_display(gdk_display_get_default(),
                                                  GTK_STYLE_PROVIDER(background_css_));
    g_object_unref(background_css_);
  }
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
  add_window_keys(window_, box_);
  view_box_on_focus_enter(box_, start_page);
}

void GtkWebHost::add_view(const std::string& label, WebKitWebView* view, Point at, Size size) {
  view_box_add(box_, GTK_WIDGET(view));
  Placed& p = views_[label];
  p = {view, at, size};
  g_signal_connect(view, "load-changed", G_CALLBACK(cut_history_when_loaded), &p.cut);
  if (background_) {
    const GdkRGBA rgba{background_->red / 255.0f, background_->green / 255.0f,
                       background_->blue / 255.0f, 1.0f};
    webkit_web_view_set_background_color(view, &rgba);
  }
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

Result<WebHost::InnerSize> GtkWebHost::inner_size(std::string_view window) {
  if (!has_window(window)) return Result<InnerSize>::failure(std::string(kWindowNotFound));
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

// A view shows the last frame it drew when it is shown again: for the
// content view after Home, a frame of the site the child left. So a view
// that is hidden first stops being drawn and stays in the window a moment
// longer, long enough for its engine to draw the page it goes on to
// (about:blank at Home); only then is it hidden from the engine too.
constexpr guint kHideAfterMs = 400;

Status GtkWebHost::set_view_visible(std::string_view view, bool visible) {
  Placed* p = find(view);
  if (p == nullptr) return std::string(kViewNotFound);
  GtkWidget* widget = GTK_WIDGET(p->view);
  trace(visible ? "show" : "hide", view);
  if (p->hide_timer != 0) g_source_remove(std::exchange(p->hide_timer, 0));
  if (visible) {
    gtk_widget_set_visible(widget, TRUE);
    view_box_set_drawn(box_, widget, true);
    return std::nullopt;
  }
  if (!gtk_widget_get_visible(widget)) return std::nullopt;
  view_box_set_drawn(box_, widget, false);
  // The keyboard leaves with it, to the view that stays.
  if (gtk_widget_has_focus(widget) || gtk_widget_get_focus_child(widget) != nullptr) {
    for (auto& [label, other] : views_) {
      if (other.view != p->view && view_box_drawn(box_, GTK_WIDGET(other.view))) {
        gtk_widget_grab_focus(GTK_WIDGET(other.view));
        break;
      }
    }
  }
  struct Hide {
    GtkWidget* widget;
    guint* timer;
  };
  p->hide_timer = g_timeout_add_full(
      G_PRIORITY_DEFAULT, kHideAfterMs,
      +[](gpointer data) -> gboolean {
        auto* hide = static_cast<Hide*>(data);
        *hide->timer = 0;
        gtk_widget_set_visible(hide->widget, FALSE);
        return G_SOURCE_REMOVE;
      },
      new Hide{widget, &p->hide_timer}, +[](gpointer data) { delete static_cast<Hide*>(data); });
  return std::nullopt;
}

Status GtkWebHost::navigate(std::string_view view, const std::string& address) {
  Placed* p = find(view);
  if (p == nullptr) return std::string(kViewNotFound);
  trace("load_uri", address);
  webkit_web_view_load_uri(p->view, address.c_str());
  return std::nullopt;
}

namespace {

// Before a site's first page lies only the empty page of Home.
bool can_step_back(WebKitWebView* view) {
  WebKitBackForwardListItem* item =
      webkit_back_forward_list_get_back_item(webkit_web_view_get_back_forward_list(view));
  const char* uri = item != nullptr ? webkit_back_forward_list_item_get_uri(item) : nullptr;
  return uri != nullptr && uri != kEmptyPage;
}

}  // namespace

History GtkWebHost::history(std::string_view view) {
  Placed* p = find(view);
  if (p == nullptr) return {};
  return {can_step_back(p->view), webkit_web_view_can_go_forward(p->view) != FALSE};
}

Status GtkWebHost::step(std::string_view view, HistoryStep step) {
  Placed* p = find(view);
  if (p == nullptr) return std::string(kViewNotFound);
  switch (step) {
    case HistoryStep::back: {
      if (can_step_back(p->view)) webkit_web_view_go_back(p->view);
      break;
    }
    case HistoryStep::forward:
      webkit_web_view_go_forward(p->view);
      break;
    case HistoryStep::reload:
      webkit_web_view_reload(p->view);
      break;
  }
  return std::nullopt;
}

namespace {

// The session state as this engine writes it (version 2): the history's
// entries, each an address and its frame's state, and the current one.
constexpr guint16 kSessionVersion = 2;
constexpr const char* kSessionType = "(qa(s(ssssasmayxx(ii)dm(sa(uaysxmxmds))av)u)mu)";

// The view's session with its current entry alone, or nothing when the
// engine writes its session in a form not known here.
WebKitWebViewSessionState* current_entry_alone(WebKitWebView* view) {
  WebKitWebViewSessionState* state = webkit_web_view_get_session_state(view);
  GBytes* bytes = webkit_web_view_session_state_serialize(state);
  webkit_web_view_session_state_unref(state);
  GVariant* whole = g_variant_ref_sink(g_variant_new_from_bytes(G_VARIANT_TYPE(kSessionType), bytes, FALSE));
  g_bytes_unref(bytes);
  WebKitWebViewSessionState* alone = nullptr;
  GVariant* items = g_variant_get_child_value(whole, 1);
  GVariant* current = g_variant_get_child_value(whole, 2);
  guint16 version = 0;
  g_variant_get_child(whole, 0, "q", &version);
  GVariant* index = g_variant_get_maybe(current);
  if (version == kSessionVersion && g_variant_is_normal_form(whole) && index != nullptr &&
      g_variant_get_uint32(index) < g_variant_n_children(items)) {
    GVariant* entry = g_variant_get_child_value(items, g_variant_get_uint32(index));
    GVariant* one = g_variant_new("(q@a*@mu)", version,
                                  g_variant_new_array(g_variant_get_type(entry), &entry, 1),
                                  g_variant_new_maybe(G_VARIANT_TYPE_UINT32, g_variant_new_uint32(0)));
    GBytes* written = g_variant_get_data_as_bytes(g_variant_ref_sink(one));
    alone = webkit_web_view_session_state_new(written);
    g_bytes_unref(written);
    g_variant_unref(one);
    g_variant_unref(entry);
  }
  if (index != nullptr) g_variant_unref(index);
  g_variant_unref(current);
  g_variant_unref(items);
  g_variant_unref(whole);
  return alone;
}

}  // namespace

// Once the next page has loaded, the view's history holds it alone: Back
// and Forward lead nowhere, history.length is 1, and the pages the engine
// kept to go back to (suspended, their scripts and workers stopped) go with
// their entries. Done before the page has loaded, the page being left would
// be kept again.
void GtkWebHost::cut_history_when_loaded(WebKitWebView* view, WebKitLoadEvent event,
                                         gpointer data) {
  auto& cut = *static_cast<Placed::Cut*>(data);
  if (cut == Placed::Cut::asked && event == WEBKIT_LOAD_COMMITTED) cut = Placed::Cut::committed;
  if (cut != Placed::Cut::committed || event != WEBKIT_LOAD_FINISHED) return;
  cut = Placed::Cut::none;
  WebKitWebViewSessionState* alone = current_entry_alone(view);
  if (alone == nullptr) {
    g_warning("the web engine's session state has an unknown form; the history is kept");
    return;
  }
  webkit_web_view_restore_session_state(view, alone);
  webkit_web_view_session_state_unref(alone);
}

Status GtkWebHost::forget_session(std::string_view view) {
  Placed* p = find(view);
  if (p == nullptr) return std::string(kViewNotFound);
  // Storage a site keeps for its tab goes now; the interface keeps none.
  webkit_website_data_manager_clear(
      webkit_network_session_get_website_data_manager(webkit_web_view_get_network_session(p->view)),
      WEBKIT_WEBSITE_DATA_SESSION_STORAGE, 0, nullptr, nullptr, nullptr);
  // A page committed before this does not count, even if it is still loading.
  p->cut = Placed::Cut::asked;
  return std::nullopt;
}

Status GtkWebHost::end_process(std::string_view view) {
  Placed* p = find(view);
  if (p == nullptr) return std::string(kViewNotFound);
  webkit_web_view_terminate_web_process(p->view);
  return std::nullopt;
}

void GtkWebHost::after(std::chrono::milliseconds delay, std::function<void()> work) {
  struct Later {
    GtkWebHost* self;
    guint id;
    std::function<void()> work;
  };
  auto* later = new Later{this, 0, std::move(work)};
  later->id = g_timeout_add_full(
      G_PRIORITY_DEFAULT, static_cast<guint>(delay.count()),
      +[](gpointer data) -> gboolean {
        auto* l = static_cast<Later*>(data);
        l->self->timers_.erase(l->id);
        if (l->self->window_ != nullptr) {
          try {
            l->work();
          } catch (...) {
            // Nothing may unwind into GLib.
          }
        }
        return G_SOURCE_REMOVE;
      },
      later, +[](gpointer data) { delete static_cast<Later*>(data); });
  timers_.insert(later->id);
}

Status GtkWebHost::stop_loading(std::string_view view) {
  Placed* p = find(view);
  if (p == nullptr) return std::string(kViewNotFound);
  webkit_web_view_stop_loading(p->view);
  return std::nullopt;
}

void GtkWebHost::hold_dialog(std::string_view label, WebKitScriptDialog* dialog) {
  Placed* p = find(label);
  if (p == nullptr) return;  // closed as the handler returns
  if (p->dialog != nullptr) close_dialog(label, false, std::nullopt);
  p->dialog = webkit_script_dialog_ref(dialog);
}

Status GtkWebHost::close_dialog(std::string_view view, bool accept,
                                const std::optional<std::string>& text) {
  Placed* p = find(view);
  if (p == nullptr) return std::string(kViewNotFound);
  WebKitScriptDialog* dialog = std::exchange(p->dialog, nullptr);
  if (dialog == nullptr) return std::nullopt;
  switch (webkit_script_dialog_get_dialog_type(dialog)) {
    case WEBKIT_SCRIPT_DIALOG_CONFIRM:
    case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
      webkit_script_dialog_confirm_set_confirmed(dialog, accept);
      break;
    case WEBKIT_SCRIPT_DIALOG_PROMPT:
      // Not set, the prompt answers null, as a cancelled one does.
      if (accept) webkit_script_dialog_prompt_set_text(dialog, text.value_or("").c_str());
      break;
    case WEBKIT_SCRIPT_DIALOG_ALERT:
      break;
  }
  webkit_script_dialog_close(dialog);
  webkit_script_dialog_unref(dialog);
  return std::nullopt;
}

Status GtkWebHost::focus_view(std::string_view view) {
  Placed* p = find(view);
  if (p == nullptr) return std::string(kViewNotFound);
  gtk_widget_grab_focus(GTK_WIDGET(p->view));
  return std::nullopt;
}

Status GtkWebHost::undo_load(std::string_view view) {
  Placed* p = find(view);
  if (p == nullptr) return std::string(kViewNotFound);
  webkit_web_view_stop_loading(p->view);
  if (webkit_web_view_can_go_back(p->view)) {
    webkit_web_view_go_back(p->view);
  } else {
    webkit_web_view_load_uri(p->view, std::string(kEmptyPage).c_str());
  }
  return std::nullopt;
}

Status GtkWebHost::set_title(std::string_view window, const std::string& title) {
  if (!has_window(window)) return std::string(kWindowNotFound);
  gtk_window_set_title(window_, title.c_str());
  return std::nullopt;
}

Status GtkWebHost::emit_to_interface(std::string_view event, const Json& payload,
                                     const Json& detail) {
  Placed* p = find(kInterfaceView);
  if (p == nullptr) return std::string(kViewNotFound);
  // The payload travels as JSON text and is parsed in the page, so no value
  // is ever spliced into script source.
  GVariantDict args;
  g_variant_dict_init(&args, nullptr);
  g_variant_dict_insert(&args, "name", "s", std::string(event).c_str());
  g_variant_dict_insert(&args, "payload", "s",
                        payload.dump(-1, ' ', false, Json::error_handler_t::replace).c_str());
  g_variant_dict_insert(&args, "detail", "s",
                        detail.dump(-1, ' ', false, Json::error_handler_t::replace).c_str());
  webkit_web_view_call_async_javascript_function(
      p->view,
      "if (typeof window.__brindleEvent === 'function') "
      "window.__brindleEvent(name, JSON.parse(payload), JSON.parse(detail) ?? undefined);",
      -1, g_variant_dict_end(&args), nullptr, nullptr, nullptr, nullptr, nullptr);
  return std::nullopt;
}

// The frame takes the page's colours with its background (set_background),
// whatever the theme. GTK's dark preference is left as the desktop set it:
// changed, it reaches every web view's pages as a new colour scheme, and
// the interface's web process grew by about 80 MB over 100 changes.
Status GtkWebHost::set_theme(std::string_view window, Theme) {
  if (!has_window(window)) return std::string(kWindowNotFound);
  return std::nullopt;
}

Status GtkWebHost::set_background(std::string_view window, Colour colour) {
  if (!has_window(window)) return std::string(kWindowNotFound);
  if (background_ == colour) return std::nullopt;
  background_ = colour;
  // Before a page draws, each view shows this; around and between the views
  // the window does.
  const GdkRGBA rgba{colour.red / 255.0f, colour.green / 255.0f, colour.blue / 255.0f, 1.0f};
  for (auto& [label, p] : views_) webkit_web_view_set_background_color(p.view, &rgba);
  if (background_css_ == nullptr) {
    background_css_ = gtk_css_provider_new();
    gtk_style_context_add_provider_for_display(gdk_display_get_default(),
                                               GTK_STYLE_PROVIDER(background_css_),
                                               GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    gtk_widget_add_css_class(GTK_WIDGET(window_), "brindle-window");
  }
  // The title bar GTK draws itself, where the desktop leaves that to it,
  // in the page's background with text that stands out on it.
  const std::string css = "window.brindle-window { background: " + colour_text(colour) +
                          "; }\nwindow.brindle-window headerbar { background: " +
                          colour_text(colour) + "; color: " + colour_text(frame_text(colour)) +
                          "; box-shadow: none; }";
  gtk_css_provider_load_from_data(background_css_, css.c_str(), -1);
  if (background_told_) background_told_(colour);
  return std::nullopt;
}

}  // namespace brindle::host::gtk
