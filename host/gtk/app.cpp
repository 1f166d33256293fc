#include "host/gtk/app.hpp"


#include <iostream>

#include "core/policy/policy_file.hpp"
#include "core/store/app_identity.hpp"
#include "core/store/settings_file.hpp"
#include "core/store/settings_path.hpp"
#include "host/config.hpp"
#include "host/gtk/bridge.hpp"
#include "host/gtk/callback_guard.hpp"
#include "host/gtk/engine.hpp"
#include "host/gtk/host_scripts.hpp"
#include "host/gtk/kiosk.hpp"
#include "host/gtk/main_window.hpp"
#include "host/gtk/tasks.hpp"
#include "host/gtk/time_ticks.hpp"
#include "host/interface_page.hpp"
#include "host/layout.hpp"
#include "host/trace.hpp"

namespace brindle::host::gtk {

namespace {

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

}  // namespace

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

// Once the interface page is up: the content view's rule list is compiled
// then, so that the page the parent or child sees first does not share the
// start with it (until the rules are in place the guard cancels refused
// addresses itself). The content view's web process starts later, when a
// tile is about to be used (the guard's prepare_site).
void App::on_interface_loaded(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  trace(event == WEBKIT_LOAD_STARTED ? "interface load started"
        : event == WEBKIT_LOAD_COMMITTED ? "interface load committed"
        : event == WEBKIT_LOAD_FINISHED  ? "interface load finished"
                                         : "interface load redirected");
  if (event != WEBKIT_LOAD_FINISHED) return;
  auto* self = static_cast<App*>(data);
  g_signal_handlers_disconnect_by_data(view, data);
  self->content_->refresh_rules();
}

// Before GTK and the engine start: what they start writes into the home
// (fontconfig, for one, a font cache when the fonts changed since fc-cache
// ran), and a start refused here must write nothing.
Status App::read_settings() {
  const auto config_folder = app_folder(AppBase::config);
  const auto data_folder = app_folder(AppBase::data);
  const auto cache_folder = app_folder(AppBase::cache);
  if (!config_folder) {
    return "the settings folder cannot be determined (set HOME or XDG_CONFIG_HOME)";
  }
  if (!data_folder || !cache_folder) {
    return "the folders for the sites' data cannot be determined (set HOME, or XDG_DATA_HOME "
           "and XDG_CACHE_HOME)";
  }
  data_folder_ = *data_folder;
  cache_folder_ = *cache_folder;
  shared_.store.path = settings_file_in(*config_folder);
  // A file that is there but cannot be read stops the start: only a missing
  // file means a first start.
  LoadedSettings loaded = load_settings(shared_.store.path);
  if (loaded.unreadable) return *loaded.unreadable;
  shared_.store.data = std::move(loaded.data);
  // The administrator's policy, read once; where it speaks it wins. A
  // policy file changed later counts from the next start.
  shared_.store.policy = policy::in_force(
      policy::read_policy(hooks_.policy_file.value_or(policy::system_policy_file())));
  if (const auto notice = policy::notice(shared_.store.policy)) {
    std::cerr << config::kProductName << ": " << *notice << std::endl;
  }
  if (shared_.store.policy.kiosk) options_.kiosk = *shared_.store.policy.kiosk;
  return std::nullopt;
}

Status App::set_up(GtkApplication* app) {
  // 1. The settings are in the store already (read_settings, before the
  // toolkit started), so before anything can call a command or judge a
  // navigation.

  // 2. The engine-free objects.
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
        [this](const std::filesystem::path& program) { return restart_after_exit(program); },
        [this](const Json& payload) {
          main_thread_->run(
              [this, payload] { host_->emit_to_interface("update_progress", payload); });
        }});
  }

  // 3. The window, in the background the page last painted.
  trace("activated");
  kiosk_on_desktop_ =
      open_main_window(*gtk_host_, app, cache_folder_, *close_guard_, options_.kiosk);

  // 4. The engine: the shared session and both views.
  trace("window made");
  if (!host_scripts_present()) return "the program's view scripts are missing from this build";
  WebKitNetworkSession* session =
      new_network_session(data_folder_ / "webkit", cache_folder_ / "webkit");
  const NewView ui = new_interface_view(session, &interface_view_);
  interface_view_ = ui.view;
  const NewView content = new_content_view(session);
  if (options_.kiosk) {
    make_view_kiosk(ui.view);
    make_view_kiosk(content.view);
  }

  trace("views made");
  // 5. The wiring: the content view's hooks to the guard, the commands, and
  // the bridge from the interface view to the commands.
  content_ = std::make_unique<ContentView>(shared_, *guard_, *gtk_host_, content.manager,
                                           (cache_folder_ / "webkit" / "rules").string());
  content_->attach(content.view, session);
  if (hooks_.rules_for) content_->set_rules_for(hooks_.rules_for);
  if (hooks_.load_timeout) content_->set_load_timeout(*hooks_.load_timeout);
  commands_ = std::make_unique<CommandLayer>(
      shared_,
      CommandLayer::Services{guard_.get(), opener_.get(), updater_.get(), update_tasks_.get(),
                             [this] { content_->refresh_rules(); }, close_guard_.get(),
                             kiosk_on_desktop_},
      clock());
  bridge_ = new BridgeContext{commands_.get(), host_, &interface_view_, main_thread_.get()};
  install_bridge(ui.manager, bridge_);
  if (!hooks_.interface_script.empty()) {
    WebKitUserScript* script = webkit_user_script_new(
        hooks_.interface_script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(ui.manager, script);
    webkit_user_script_unref(script);
  }
  g_object_unref(ui.manager);
  g_object_unref(content.manager);
  g_object_unref(session);

  // 6. Place both views and lay them out; the interface page starts.
  const auto inner = host_->inner_size(kWindowLabel);
  if (!inner) return inner.error();
  const Size size{inner->physical.width / inner->scale, inner->physical.height / inner->scale};
  gtk_host_->add_view(std::string(kInterfaceView), ui.view, {0, 0}, size);
  gtk_host_->add_view(std::string(kContentView), content.view, {0, kToolbarHeight}, size);
  if (Status failed = layout_->apply()) return *failed;
  trace("load_uri", kInterfaceStart);
  webkit_web_view_load_uri(interface_view_, kInterfaceStart);
  g_signal_connect(interface_view_, "load-changed", guarded<&on_interface_loaded>(), this);

  // 7. Lay out again on every change of size or scale factor.
  view_box_on_resize(gtk_host_->box(), [this] { lay_out_again(); });
  g_signal_connect_swapped(gtk_host_->window(), "notify::scale-factor",
                           G_CALLBACK(+[](App* self) { self->lay_out_again(); }), this);

  // 8. The daily allowance counts from here.
  time_keeper_ = std::make_unique<TimeKeeper>(shared_, *host_, *layout_, *guard_, clock(),
                                              [this] { return guard_->dialog_waiting(); });
  start_time_ticks(gtk_host_->window(), *time_keeper_);

  gtk_window_present(gtk_host_->window());
  trace("window shown");
  return std::nullopt;
}

const Clock& App::clock() const {
  return hooks_.clock != nullptr ? *hooks_.clock : system_clock();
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
  trace("start");
  const ParsedOptions parsed = parse_options(argc, argv);
  if (!parsed.start) return print_answer(parsed);
  options_ = *parsed.start;
  if (auto refused = read_settings()) {
    report_start_failure(*refused);
    return 1;
  }
  trace("settings read");
  prefer_software_drawing();
  // The window's class and icon match the desktop entry and the installed
  // icon, so the desktop ties the window to its menu entry.
  g_set_prgname(std::string(kAppIdentifier).c_str());
  if (!gtk_init_check()) {
    report_start_failure("no display could be opened (is DISPLAY or WAYLAND_DISPLAY set?)");
    return 1;
  }
  trace("toolkit ready");
  // No single-instance bus name: a second copy simply starts too.
  GtkApplication* app = gtk_application_new(std::string(kAppIdentifier).c_str(),
                                            G_APPLICATION_NON_UNIQUE);
  g_signal_connect(app, "activate", G_CALLBACK(on_activate), this);
  gtk_window_set_default_icon_name(std::string(kAppIdentifier).c_str());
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
