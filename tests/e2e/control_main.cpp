// brindle-e2e: the real program with a control channel on standard input and
// output, for the end-to-end tests only. It is never installed.
//
// One JSON request per line, one JSON answer per line, each carrying the
// request's "id":
//   {"op": "js", "view": "ui"|"content", "body": "return ..."}   runs an async
//        function body in the view and answers its value (promises awaited)
//   {"op": "state"}    title, each view's bounds, visibility and address
//   {"op": "events"}   the events sent to the interface since the last ask
//   {"op": "menu"}     the items of the content view's last context menu
//   {"op": "focus"}    which view holds the keyboard focus: "ui", "content" or null
//   {"op": "quit"}     closes the window
//   {"op": "close"}    asks the window to close, as the window manager does
//   {"op": "next_day"} moves the allowance's local date one day on
// With BRINDLE_E2E_RULES_REFUSE_NOTHING set, the content rule list lets every
// document through; BRINDLE_E2E_LOAD_TIMEOUT_MS shortens the wait for a page
// that does not answer; BRINDLE_E2E_ALLOWANCE_MINUTE_MS makes one minute of
// the daily allowance last that many milliseconds;
// BRINDLE_E2E_PARENT_IDLE_SECOND_MS makes one second of the parent screens'
// wait for input that long (the page takes only a shorter one).
// The updater of this test binary reads its endpoint, key, trusted
// certificate and install folder from BRINDLE_E2E_UPDATE_ENDPOINT, _KEY, _CA
// and _ROOT (the shipped program's are fixed when it is built); a restart,
// made once the event loop has ended, is announced as {"restart": PROGRAM,
// "main_thread": BOOL} and the process then ends.
//
// and it announces, unasked, {"ready": true} once the window exists and
// {"loaded": true} when the interface page has first finished loading.

#include <gio/gio.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <thread>

#include "host/gtk/app.hpp"
#include "host/layout.hpp"
#include "update/updater.hpp"

namespace {

using brindle::Json;
using brindle::Status;
using namespace brindle::host;

// The program's clock, sped up and with a date the test can move on.
class QuickClock : public brindle::Clock {
 public:
  explicit QuickClock(long minute_ms) : minute_ms_(minute_ms > 0 ? minute_ms : 60000) {}
  brindle::MonoInstant monotonic() const override {
    const auto real = std::chrono::steady_clock::now() - start_;
    return start_ + real * 60000 / minute_ms_;
  }
  brindle::Day today() const override { return brindle::system_clock().today() + days_on_; }
  std::int64_t wall_seconds() const override {
    return brindle::system_clock().wall_seconds() + std::int64_t{days_on_} * 24 * 60 * 60;
  }
  void next_day() { ++days_on_; }

 private:
  const brindle::MonoInstant start_ = std::chrono::steady_clock::now();
  const long minute_ms_;
  std::atomic<int> days_on_{0};
};
QuickClock* quick_clock = nullptr;

// Passes every call through and keeps the events sent to the interface.
class EventLog : public WebHost {
 public:
  explicit EventLog(WebHost& real) : real_(real) {}
  Json events = Json::array();

  bool has_window(std::string_view w) override { return real_.has_window(w); }
  bool has_view(std::string_view v) override { return real_.has_view(v); }
  brindle::Result<InnerSize> inner_size(std::string_view w) override { return real_.inner_size(w); }
  Status set_view_position(std::string_view v, Point p) override { return real_.set_view_position(v, p); }
  Status set_view_size(std::string_view v, Size s) override { return real_.set_view_size(v, s); }
  Status set_view_visible(std::string_view v, bool b) override { return real_.set_view_visible(v, b); }
  Status navigate(std::string_view v, const std::string& a) override { return real_.navigate(v, a); }
  Status step(std::string_view v, HistoryStep s) override { return real_.step(v, s); }
  History history(std::string_view v) override { return real_.history(v); }
  Status undo_load(std::string_view v) override { return real_.undo_load(v); }
  Status forget_session(std::string_view v) override { return real_.forget_session(v); }
  Status end_process(std::string_view v) override { return real_.end_process(v); }
  void after(std::chrono::milliseconds d, std::function<void()> w) override { real_.after(d, std::move(w)); }
  Status stop_loading(std::string_view v) override { return real_.stop_loading(v); }
  Status close_dialog(std::string_view v, bool accept, const std::optional<std::string>& text) override {
    return real_.close_dialog(v, accept, text);
  }
  Status focus_view(std::string_view v) override { return real_.focus_view(v); }
  Status set_title(std::string_view w, const std::string& t) override { return real_.set_title(w, t); }
  Status emit_to_interface(std::string_view event, const Json& payload,
                           const Json& detail = nullptr) override {
    events.push_back(Json::array({std::string(event), payload}));
    return real_.emit_to_interface(event, payload, detail);
  }
  Status set_theme(std::string_view w, Theme t) override { return real_.set_theme(w, t); }
  Status set_background(std::string_view w, Colour c) override { return real_.set_background(w, c); }

 private:
  WebHost& real_;
};

std::thread::id main_thread;

struct Control {
  gtk::App* app = nullptr;
  EventLog* log = nullptr;
  std::string buffer;
  Json menu = Json::array();
};

// Runs after the program's own handler, so it sees the menu as shown.
gboolean on_content_menu(WebKitWebView*, WebKitContextMenu* menu, WebKitHitTestResult*,
                         gpointer data) {
  auto* c = static_cast<Control*>(data);
  c->menu = Json::array();
  GEnumClass* actions = G_ENUM_CLASS(g_type_class_ref(WEBKIT_TYPE_CONTEXT_MENU_ACTION));
  for (GList* i = webkit_context_menu_get_items(menu); i != nullptr; i = i->next) {
    const GEnumValue* value = g_enum_get_value(
        actions, webkit_context_menu_item_get_stock_action(static_cast<WebKitContextMenuItem*>(i->data)));
    c->menu.push_back(value != nullptr ? value->value_nick : "?");
  }
  g_type_class_unref(actions);
  return FALSE;
}

void answer(const Json& id, Json body) {
  body["id"] = id;
  std::cout << body.dump(-1, ' ', false, Json::error_handler_t::replace) << std::endl;
}

Json view_state(gtk::GtkWebHost& host, std::string_view label) {
  WebKitWebView* view = host.view(label);
  if (view == nullptr) return nullptr;
  GtkWidget* w = GTK_WIDGET(view);
  graphene_rect_t bounds{};
  const bool placed = gtk_widget_compute_bounds(w, GTK_WIDGET(host.window()), &bounds);
  const char* uri = webkit_web_view_get_uri(view);
  return {{"visible", gtk::view_box_drawn(host.box(), w)},
          {"x", placed ? bounds.origin.x : -1},
          {"y", placed ? bounds.origin.y : -1},
          {"width", gtk_widget_get_width(w)},
          {"height", gtk_widget_get_height(w)},
          {"uri", uri != nullptr ? uri : ""}};
}

void handle(Control& c, const std::string& line) {
  const Json request = Json::parse(line, nullptr, false);
  if (request.is_discarded() || !request.is_object()) return;
  const Json id = request.value("id", Json());
  const std::string op = request.value("op", "");
  gtk::GtkWebHost& host = c.app->window();
  if (op == "state") {
    const char* title = host.window() ? gtk_window_get_title(host.window()) : nullptr;
    answer(id, {{"ok",
                 {{"title", title != nullptr ? title : ""},
                  {"interface_full", c.app->layout().interface_full()},
                  {"ui", view_state(host, kInterfaceView)},
                  {"content", view_state(host, kContentView)}}}});
  } else if (op == "events") {
    answer(id, {{"ok", std::exchange(c.log->events, Json::array())}});
  } else if (op == "menu") {
    answer(id, {{"ok", c.menu}});
  } else if (op == "focus") {
    GtkWidget* focus = host.window() ? gtk_window_get_focus(host.window()) : nullptr;
    Json holder = nullptr;
    for (std::string_view label : {kInterfaceView, kContentView}) {
      GtkWidget* view = GTK_WIDGET(host.view(label));
      if (focus != nullptr && view != nullptr &&
          (focus == view || gtk_widget_is_ancestor(focus, view)))
        holder = std::string(label);
    }
    answer(id, {{"ok", holder}});
  } else if (op == "quit") {
    answer(id, {{"ok", nullptr}});
    if (host.window()) gtk_window_destroy(host.window());
  } else if (op == "close") {
    answer(id, {{"ok", nullptr}});
    if (host.window()) gtk_window_close(host.window());
  } else if (op == "next_day") {
    if (quick_clock != nullptr) quick_clock->next_day();
    answer(id, {{"ok", quick_clock != nullptr}});
  } else if (op == "js") {
    WebKitWebView* view = host.view(request.value("view", ""));
    if (view == nullptr) {
      answer(id, {{"err", "no such view"}});
      return;
    }
    const std::string body = request.value("body", "");
    auto* held = new Json(id);
    webkit_web_view_call_async_javascript_function(
        view, body.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          std::unique_ptr<Json> id_ptr(static_cast<Json*>(data));
          GError* error = nullptr;
          JSCValue* value = webkit_web_view_call_async_javascript_function_finish(
              WEBKIT_WEB_VIEW(source), result, &error);
          if (value == nullptr) {
            answer(*id_ptr, {{"err", error != nullptr ? error->message : "failed"}});
            if (error != nullptr) g_error_free(error);
            return;
          }
          Json out;
          if (!jsc_value_is_undefined(value)) {
            char* text = jsc_value_to_json(value, 0);
            out = text != nullptr ? Json::parse(text, nullptr, false) : Json();
            g_free(text);
          }
          g_object_unref(value);
          answer(*id_ptr, {{"ok", out}});
        },
        held);
  } else {
    answer(id, {{"err", "unknown op"}});
  }
}

gboolean on_input(GIOChannel* channel, GIOCondition condition, gpointer data) {
  auto* c = static_cast<Control*>(data);
  if ((condition & (G_IO_HUP | G_IO_ERR)) != 0 && (condition & G_IO_IN) == 0) {
    if (c->app->window().window()) gtk_window_destroy(c->app->window().window());
    return G_SOURCE_REMOVE;
  }
  gchar* line = nullptr;
  gsize length = 0;
  const GIOStatus status = g_io_channel_read_line(channel, &line, &length, nullptr, nullptr);
  if (status == G_IO_STATUS_NORMAL && line != nullptr) handle(*c, line);
  g_free(line);
  if (status == G_IO_STATUS_EOF) {
    if (c->app->window().window()) gtk_window_destroy(c->app->window().window());
    return G_SOURCE_REMOVE;
  }
  return G_SOURCE_CONTINUE;
}

}  // namespace

int main(int argc, char** argv) {
  static Control control;
  main_thread = std::this_thread::get_id();
  gtk::AppHooks hooks;
  hooks.wrap_host = [](WebHost& real) -> WebHost* {
    control.log = new EventLog(real);
    return control.log;
  };
  hooks.on_ready = [](gtk::App& app) {
    control.app = &app;
    GIOChannel* channel = g_io_channel_unix_new(STDIN_FILENO);
    g_io_add_watch(channel, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), on_input,
                   &control);
    g_signal_connect(app.window().view(kContentView), "context-menu", G_CALLBACK(on_content_menu),
                     &control);
    std::cout << Json({{"ready", true}}).dump() << std::endl;
    g_signal_connect(app.window().view(kInterfaceView), "load-changed",
                     G_CALLBACK(+[](WebKitWebView* view, WebKitLoadEvent event, gpointer) {
                       static bool told = false;
                       const char* uri = webkit_web_view_get_uri(view);
                       if (told || event != WEBKIT_LOAD_FINISHED || uri == nullptr ||
                           !g_str_has_prefix(uri, "brindle://app/")) {
                         return;
                       }
                       told = true;
                       std::cout << Json({{"loaded", true}}).dump() << std::endl;
                     }),
                     nullptr);
  };
  // A rule list that refuses nothing, so that the allow rule and the engine
  // disagree and the program's last line of defence is seen at work.
  if (const char* file = std::getenv("BRINDLE_E2E_POLICY_FILE")) hooks.policy_file = file;
  if (const char* wait = std::getenv("BRINDLE_E2E_LOAD_TIMEOUT_MS")) {
    hooks.load_timeout = std::chrono::milliseconds(std::atoi(wait));
  }
  if (const char* second = std::getenv("BRINDLE_E2E_PARENT_IDLE_SECOND_MS")) {
    hooks.interface_script =
        "globalThis.__brindleIdleSecondMs = " + std::to_string(std::atol(second)) + ";";
  }
  static QuickClock clock(std::getenv("BRINDLE_E2E_ALLOWANCE_MINUTE_MS")
                              ? std::atol(std::getenv("BRINDLE_E2E_ALLOWANCE_MINUTE_MS"))
                              : 60000);
  quick_clock = &clock;
  hooks.clock = &clock;
  if (std::getenv("BRINDLE_E2E_RULES_REFUSE_NOTHING") != nullptr) {
    hooks.rules_for = [](const std::vector<brindle::Site>&) -> std::string {
      return R"([{"trigger": {"url-filter": "^never-used:"}, "action": {"type": "block"}}])";
    };
  }
  if (const char* endpoint = std::getenv("BRINDLE_E2E_UPDATE_ENDPOINT")) {
    hooks.make_updater = [endpoint](const gtk::UpdaterContext& context) -> std::unique_ptr<brindle::Updater> {
      brindle::update::UpdaterSettings settings;
      settings.endpoint = endpoint;
      settings.public_key = std::getenv("BRINDLE_E2E_UPDATE_KEY") ? std::getenv("BRINDLE_E2E_UPDATE_KEY") : "";
      settings.ca_file = std::getenv("BRINDLE_E2E_UPDATE_CA") ? std::getenv("BRINDLE_E2E_UPDATE_CA") : "";
      settings.running_version = "0.2.0";
      settings.stopping = context.stopping;
      settings.progress = [progress = context.progress](const brindle::update::InstallProgress& step) {
        progress(brindle::update::progress_payload(step));
      };
      brindle::update::InstallLayout layout;
      layout.root = std::getenv("BRINDLE_E2E_UPDATE_ROOT") ? std::getenv("BRINDLE_E2E_UPDATE_ROOT") : "/nonexistent";
      layout.program = "bin/brindle";
      return std::make_unique<brindle::update::SignedUpdater>(settings, layout, context.restart);
    };
    hooks.exec_restart = [](const std::filesystem::path& program) -> std::string {
      std::cout << Json({{"restart", program.string()}, {"main_thread", std::this_thread::get_id() == main_thread}}).dump()
                << std::endl;
      std::_Exit(0);
    };
  }
  gtk::App app(hooks);
  return app.run(argc, argv);
}
