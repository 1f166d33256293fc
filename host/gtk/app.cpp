#include "host/gtk/app.hpp"

#include <iostream>

#include "core/store/settings_file.hpp"
#include "core/store/settings_path.hpp"
#include "host/config.hpp"
#include "host/gtk/asset_scheme.hpp"
#include "host/gtk/bridge.hpp"
#include "host/gtk/interface_view.hpp"
#include "host/gtk/kiosk.hpp"
#include "host/gtk/tasks.hpp"
#include "host/gtk/time_ticks.hpp"
#include "host/layout.hpp"

namespace brindle::host::gtk {

namespace {

constexpr int kWidth = 1100;
constexpr int kHeight = 760;
constexpr int kMinWidth = 360;
constexpr int kMinHeight = 520;

// Opens the maker's page with the desktop's default browser.
class DesktopOpener : public UrlOpener {
 public:
  Answer open_sandpiper() override {
    GError* error = nullptr;
    if (g_app_info_launch_default_for_uri(std::string(config::kMakerUrl).c_str(), nullptr,
                                          &error)) {
      return Answer::success();
    }
    std::string text = error != nullptr ? error->message : "the browser could not be opened";
    if (error != nullptr) g_error_free(error);
    return Answer::failure(text);
  }
};

// Base folders for the engine's own data, by the XDG rules.
std::string xdg_folder(const char* variable, const char* fallback_under_home) {
  const char* value = g_getenv(variable);
  if (value != nullptr && g_path_is_absolute(value)) {
    return std::string(value) + "/" + std::string(config::kIdentifier);
  }
  return std::string(g_get_home_dir()) + "/" + fallback_under_home + "/" +
         std::string(config::kIdentifier);
}

WebKitUserContentManager* content_manager_with_click_script() {
  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  WebKitUserScript* script = link_click_script();
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
  return manager;
}

// The background the page last painted, kept for the next start so that
// the window's first frames are in the chosen theme; the desktop's
// preference until the page has said.
std::string background_file(const std::string& cache) { return cache + "/background"; }

Colour first_background(const std::string& cache, bool system_prefers_dark) {
  gchar* text = nullptr;
  if (g_file_get_contents(background_file(cache).c_str(), &text, nullptr, nullptr)) {
    const std::optional<Colour> kept = parse_colour(g_strstrip(text));
    g_free(text);
    if (kept) return *kept;
  }
  return system_prefers_dark ? kDarkBackground : kLightBackground;
}

void keep_background(const std::string& cache, Colour colour) {
  // A cache: a write that fails costs one light or dark first frame.
  g_mkdir_with_parents(cache.c_str(), 0700);
  const std::string text = colour_text(colour);
  g_file_set_contents(background_file(cache).c_str(), text.c_str(), -1, nullptr);
}

WebKitWebView* new_view(WebKitWebContext* context, WebKitNetworkSession* session,
                        WebKitUserContentManager* manager) {
  return WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                      "network-session", session, "user-content-manager", manager,
                                      nullptr));
}

// A GPU shows itself as a DRM render node. Looked for once: GTK's drawing
// and the engine's first context ask in turn, at start-up.
bool has_render_node() {
  static const bool found = [] {
    GDir* dir = g_dir_open("/dev/dri", 0, nullptr);
    if (dir == nullptr) return false;
    bool any = false;
    while (const char* name = g_dir_read_name(dir)) {
      if (g_str_has_prefix(name, "renderD")) any = true;
    }
    g_dir_close(dir);
    return any;
  }();
  return found;
}

// On a machine without a GPU the engine loads Mesa's software OpenGL into
// the program as well as into each web process, when the first web context
// is made, only to draw the program's side in software anyway: about 20 MB
// of the program's memory (most of it LLVM's relocated tables) and a slice of
// its start-up. An EGL vendor list that names no file keeps it out; the
// engine then takes the pages' frames in shared memory. The web processes
// stop without EGL, so the list is withdrawn straight away: they are started
// later and copy the environment as it is then.
constexpr const char* kEglVendorFiles = "__EGL_VENDOR_LIBRARY_FILENAMES";

WebKitWebContext* first_web_context() {
  const bool keep_out = !has_render_node() && g_getenv(kEglVendorFiles) == nullptr;
  if (keep_out) g_setenv(kEglVendorFiles, "/nonexistent/egl-vendor.json", TRUE);
  WebKitWebContext* context = webkit_web_context_new();
  if (keep_out) g_unsetenv(kEglVendorFiles);
  return context;
}

}  // namespace

void prefer_software_drawing() {
  // Without a GPU, OpenGL would be Mesa's software renderer, and loading it
  // costs start-up time and memory in the program and in every web process
  // (0.05 s of 0.30 s at start and about 40 MB here). GTK's cairo renderer
  // puts the two views side by side just as well, and the engine then draws
  // its pages in software. With a GPU, the toolkit's and the engine's own
  // choices stay; so does whatever the desktop has set.
  if (!has_render_node()) {
    g_setenv("GSK_RENDERER", "cairo", FALSE);
    g_setenv("GDK_DEBUG", "gl-disable", FALSE);
  }
}

void report_start_failure(const std::string& reason) {
  std::cerr << config::kProductName << " could not start: " << reason << std::endl;
}

App::App(AppHooks hooks) : hooks_(std::move(hooks)) {}

App::~App() {
  end_tasks();
  delete bridge_;
}

// Tasks first, while everything they use is still there; then what they
// left for the main thread is dropped unrun.
void App::end_tasks() {
  if (update_tasks_) update_tasks_->stop_and_join();
  if (main_thread_) main_thread_->close();
}

std::string App::restart_after_exit(const std::filesystem::path& program) {
  // A user who closed the window meanwhile does not get it back; the next
  // start runs the new program.
  if (update_tasks_->stopping()) return "The update was installed and runs from the next start";
  {
    std::lock_guard lock(restart_mutex_);
    restart_program_ = program;
  }
  // Closed as when the user closes the window; run() restarts the program
  // once the event loop has ended and the views are gone.
  main_thread_->run([this] {
    if (gtk_host_ && gtk_host_->window() != nullptr) gtk_window_destroy(gtk_host_->window());
    if (app_ != nullptr) g_application_quit(G_APPLICATION(app_));
  });
  update_tasks_->wait_until_stopping();
  return "The program is restarting";
}

// Called from GTK, which nothing may unwind into; a failed layout waits for
// the next change.
void App::lay_out_again() noexcept {
  try {
    layout_->apply();
  } catch (...) {
  }
}

std::optional<std::string> App::set_up(GtkApplication* app) {
  // 1. Settings, before anything can call a command or judge a navigation.
  const auto folder = settings_folder();
  if (!folder) return "the settings folder cannot be determined (set HOME or XDG_CONFIG_HOME)";
  shared_.store.path = settings_file_in(*folder);
  // A file that is there but cannot be read stops the start: only a missing
  // file means a first start.
  LoadedSettings loaded = load_settings(shared_.store.path);
  if (loaded.unreadable) return *loaded.unreadable;
  shared_.store.data = std::move(loaded.data);

  gtk_host_ = std::make_unique<GtkWebHost>();
  host_ = hooks_.wrap_host ? hooks_.wrap_host(*gtk_host_) : gtk_host_.get();
  update_tasks_ = std::make_unique<ThreadTasks>();
  main_thread_ = std::make_unique<MainThread>();
  main_loop_tasks_ = std::make_unique<MainLoopTasks>();
  layout_ = std::make_unique<Layout>(*host_);
  guard_ = std::make_unique<NavigationGuard>(shared_, *host_, *layout_, *main_loop_tasks_);
  opener_ = std::make_unique<DesktopOpener>();
  // Ends the program as a closed window does, once the command that asked
  // has answered.
  close_guard_ = std::make_unique<CloseGuard>(shared_, *host_, options_.kiosk, [this] {
    g_idle_add_once(
        [](gpointer data) {
          auto* self = static_cast<App*>(data);
          if (self->gtk_host_ && self->gtk_host_->window() != nullptr)
            gtk_window_destroy(self->gtk_host_->window());
        },
        this);
  });
  if (hooks_.make_updater) {
    updater_ = hooks_.make_updater(UpdaterContext{
        [this] { return update_tasks_->stopping(); },
        [this](const std::filesystem::path& program) { return restart_after_exit(program); }});
  }

  // The engine's data folder keeps cookies and local storage between runs.
  const std::string data_folder = xdg_folder("XDG_DATA_HOME", ".local/share") + "/webkit";
  const std::string own_cache = xdg_folder("XDG_CACHE_HOME", ".cache");
  const std::string cache = own_cache + "/webkit";
  WebKitNetworkSession* session = webkit_network_session_new(data_folder.c_str(), cache.c_str());
  // Sign-ins of the child's sites last from one run to the next.
  webkit_cookie_manager_set_persistent_storage(webkit_network_session_get_cookie_manager(session),
                                               (data_folder + "/cookies.sqlite").c_str(),
                                               WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);

  // 2. The window, in the background the page last painted.
  gtk_host_->create_window(app, std::string(config::kProductName), kWidth, kHeight, kMinWidth,
                           kMinHeight);
  {
    gboolean prefers_dark = FALSE;
    g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &prefers_dark,
                 nullptr);
    gtk_host_->set_background(kWindowLabel, first_background(own_cache, prefers_dark));
    gtk_host_->on_background([own_cache](Colour colour) { keep_background(own_cache, colour); });
  }
  if (options_.kiosk && make_window_kiosk(gtk_host_->window())) {
    std::cerr << kKioskUnderWindowManager << std::endl;
    kiosk_on_desktop_ = true;
  }
  g_signal_connect(gtk_host_->window(), "close-request",
                   G_CALLBACK(+[](GtkWindow*, gpointer data) -> gboolean {
                     auto* self = static_cast<App*>(data);
                     try {
                       return self->close_guard_->allow_close() ? FALSE : TRUE;
                     } catch (...) {
                       return self->options_.kiosk ? TRUE : FALSE;
                     }
                   }),
                   this);

  // 3. The interface view, on a web context of its own that alone knows our
  // scheme, with the bridge on its own content manager.
  WebKitWebContext* ui_context = first_web_context();
  register_asset_scheme(ui_context, &interface_view_);
  WebKitUserContentManager* ui_manager = content_manager_with_click_script();
  interface_view_ = new_view(ui_context, session, ui_manager);
  guard_interface_view(interface_view_);
  // Our page is a calm, static document: drawing it without the GPU
  // compositor costs nothing visible and saves much memory and start-up time.
  webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(interface_view_),
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);

  // 4. The content view: another context, no bridge, the guard's hooks.
  WebKitWebContext* content_context = webkit_web_context_new();
  WebKitUserContentManager* content_manager = content_manager_with_click_script();
  WebKitUserScript* forms = form_check_script();
  webkit_user_content_manager_add_script(content_manager, forms);
  webkit_user_script_unref(forms);
  WebKitWebView* content_view = new_view(content_context, session, content_manager);
  apply_content_settings(content_view);
  if (options_.kiosk) {
    make_view_kiosk(interface_view_);
    make_view_kiosk(content_view);
  }
  content_ = std::make_unique<ContentView>(shared_, *guard_, *gtk_host_, content_manager,
                                           cache + "/rules");
  content_->attach(content_view, session);
  if (hooks_.rules_for) content_->set_rules_for(hooks_.rules_for);
  if (hooks_.load_timeout) content_->set_load_timeout(*hooks_.load_timeout);

  commands_ = std::make_unique<CommandLayer>(
      shared_,
      CommandLayer::Services{guard_.get(), opener_.get(), updater_.get(), update_tasks_.get(),
                             [this] { content_->refresh_rules(); }, close_guard_.get(),
                             /*now: the system clock*/ {}, kiosk_on_desktop_,
                             &allowance_clock()});
  bridge_ = new BridgeContext{commands_.get(), host_, &interface_view_, main_thread_.get()};
  install_bridge(ui_manager, bridge_);

  g_object_unref(ui_context);
  g_object_unref(content_context);
  g_object_unref(ui_manager);
  g_object_unref(content_manager);
  g_object_unref(session);

  // 5. Place both views and lay them out.
  std::string error;
  const auto inner = host_->inner_size(kWindowLabel, error);
  if (!inner) return error;
  const Size size{inner->physical.width / inner->scale, inner->physical.height / inner->scale};
  gtk_host_->add_view(std::string(kInterfaceView), interface_view_, {0, 0}, size);
  gtk_host_->add_view(std::string(kContentView), content_view, {0, kToolbarHeight}, size);
  if (Status failed = layout_->apply()) return *failed;
  webkit_web_view_load_uri(interface_view_, kInterfaceStart);
  // The content view's rule list is compiled once the interface page is up,
  // so that the page the parent or child sees first does not share the start
  // with it; until the rules are in place the guard cancels refused addresses
  // itself. Then the hidden content view starts its one web process on an
  // empty page, so that the first tile opens its site without waiting for
  // a process to start.
  g_signal_connect(interface_view_, "load-changed",
                   G_CALLBACK(+[](WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
                     if (event != WEBKIT_LOAD_FINISHED) return;
                     auto* self = static_cast<App*>(data);
                     g_signal_handlers_disconnect_by_data(view, data);
                     try {
                       self->content_->refresh_rules();
                       self->host_->navigate(kContentView, "about:blank");
                     } catch (...) {
                       // Nothing may unwind into the engine; the guard still judges.
                     }
                   }),
                   this);

  // 6. Lay out again on every change of size or scale factor.
  view_box_on_resize(gtk_host_->box(), [this] { lay_out_again(); });
  g_signal_connect_swapped(gtk_host_->window(), "notify::scale-factor",
                           G_CALLBACK(+[](App* self) { self->lay_out_again(); }), this);

  // 7. The daily allowance counts from here.
  time_keeper_ = std::make_unique<TimeKeeper>(shared_, *host_, *layout_, *guard_, allowance_clock());
  start_time_ticks(gtk_host_->window(), *time_keeper_);

  gtk_window_present(gtk_host_->window());
  return std::nullopt;
}

const allowance::Clock& App::allowance_clock() const {
  return hooks_.allowance_clock != nullptr ? *hooks_.allowance_clock : allowance::system_clock();
}

void App::on_activate(GtkApplication* app, gpointer data) {
  auto* self = static_cast<App*>(data);
  if (self->gtk_host_) return;  // activated again: one window only
  if (auto failed = self->set_up(app)) {
    self->failure_ = *failed;
    if (self->gtk_host_ && self->gtk_host_->window() != nullptr) {
      gtk_window_destroy(self->gtk_host_->window());
    }
    g_application_quit(G_APPLICATION(app));
    return;
  }
  if (self->hooks_.on_ready) self->hooks_.on_ready(*self);
}

int App::run(int argc, char** argv) {
  const ParsedOptions parsed = parse_options(argc, argv);
  if (!parsed.start) return print_answer(parsed);
  options_ = *parsed.start;
  prefer_software_drawing();
  // The window's class and icon match the desktop entry and the installed
  // icon, so the desktop ties the window to its menu entry.
  g_set_prgname(std::string(config::kIdentifier).c_str());
  if (!gtk_init_check()) {
    report_start_failure("no display could be opened (is DISPLAY or WAYLAND_DISPLAY set?)");
    return 1;
  }
  // No single-instance bus name: a second copy simply starts too.
  GtkApplication* app = gtk_application_new(std::string(config::kIdentifier).c_str(),
                                            G_APPLICATION_NON_UNIQUE);
  g_signal_connect(app, "activate", G_CALLBACK(on_activate), this);
  gtk_window_set_default_icon_name(std::string(config::kIdentifier).c_str());
  // GTK gets no options: the program's own were read above.
  app_ = app;
  int status = g_application_run(G_APPLICATION(app), 1, argv);
  end_tasks();
  // A normal end writes the last seconds of browsing time.
  if (time_keeper_) time_keeper_->end();
  app_ = nullptr;
  g_object_unref(app);
  if (!failure_.empty()) {
    report_start_failure(failure_);
    return 1;
  }
  std::filesystem::path restart;
  {
    std::lock_guard lock(restart_mutex_);
    restart = restart_program_;
  }
  if (!restart.empty()) {
    // The engine's objects go, and its processes with them, before the
    // installed program takes this process over.
    commands_.reset();
    updater_.reset();
    content_.reset();
    gtk_host_.reset();
    const std::string failed =
        hooks_.exec_restart ? hooks_.exec_restart(restart) : "no way to restart is set";
    std::cerr << failed << std::endl;
    return 1;
  }
  return status;
}

}  // namespace brindle::host::gtk
