#pragma once
// Start-up: settings first, before the toolkit starts, then the window "main" with the interface view
// "ui" and the content view "content", the bridge and the guard, then the
// event loop until the window is closed.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "core/commands/command_layer.hpp"
#include "core/errors/status.hpp"
#include "host/gtk/content_view.hpp"
#include "host/gtk/gtk_host.hpp"
#include "host/gtk/tasks.hpp"
#include "host/close_guard.hpp"
#include "host/layout.hpp"
#include "host/options.hpp"
#include "host/time_keeper.hpp"

namespace brindle::host::gtk {

class App;

// What the program hands to the updater it makes.
struct UpdaterContext {
  // True once the program is closing; waits for the network then end.
  std::function<bool()> stopping;
  // Closes the program and has it restart as program once the event loop has
  // ended and the window, the views and the tasks are gone. Returns when the
  // program has begun to close; the answer is then never delivered.
  std::function<std::string(const std::filesystem::path& program)> restart;
  // Sends the page the "update_progress" event with this payload; from any
  // thread, as the event itself goes out on the main thread.
  std::function<void(const Json& payload)> progress;
};

// Ways for a test binary to look inside; the shipped program sets none.
struct AppHooks {
  // Lets a test put a recording layer between the program and the window.
  std::function<WebHost*(WebHost& real)> wrap_host;
  // Runs once the window and views exist.
  std::function<void(App&)> on_ready;
  // Makes the updater; without one, the update commands say they are not
  // available.
  std::function<std::unique_ptr<Updater>(const UpdaterContext&)> make_updater;
  // Replaces the closed program by the installed one; returns only when that
  // failed, with the reason.
  std::function<std::string(const std::filesystem::path& program)> exec_restart;
  // Makes the content rule list from the saved sites in place of the
  // program's own, so a test can make the list and the allow rule disagree.
  ContentView::RulesFor rules_for;
  // The system policy file in place of the one the build names.
  std::optional<std::filesystem::path> policy_file;
  // How long a page may take to begin to arrive; kLoadTimeout when unset.
  std::optional<std::chrono::milliseconds> load_timeout;
  // The clock in place of the system's, so that a test can run the daily
  // allowance's minutes and days quickly.
  const Clock* clock = nullptr;
  // A script run in the interface page before its own, so that a test can
  // set what the page reads at its start.
  std::string interface_script;
};

class App {
 public:
  explicit App(AppHooks hooks = {});
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // Runs the program; returns the process's exit code.
  int run(int argc, char** argv);

  GtkWebHost& window() { return *gtk_host_; }
  WebHost& host() { return *host_; }
  CommandLayer& commands() { return *commands_; }
  SharedStore& store() { return shared_; }
  const Layout& layout() const { return *layout_; }

 private:
  static void on_activate(GtkApplication*, gpointer);
  static void on_interface_loaded(WebKitWebView*, WebKitLoadEvent, gpointer);
  // From a task: asks the main thread to close the program, then waits
  // until it has.
  std::string restart_after_exit(const std::filesystem::path& program);
  // After the event loop: the tasks end before what they use is destroyed.
  void end_tasks();
  void lay_out_again() noexcept;
  const Clock& clock() const;
  // The settings file and the policy into the store, and the program's
  // folders; an error text when the start must stop there.
  Status read_settings();
  // The set-up step; an error text on failure.
  Status set_up(GtkApplication* app);

  AppHooks hooks_;
  Options options_;
  bool kiosk_on_desktop_ = false;  // kiosk asked for, under a window manager
  std::filesystem::path data_folder_;   // the engine's cookies and site storage
  std::filesystem::path cache_folder_;  // what can be made again
  SharedStore shared_;
  std::unique_ptr<GtkWebHost> gtk_host_;
  WebHost* host_ = nullptr;
  std::unique_ptr<Layout> layout_;
  std::unique_ptr<ThreadTasks> update_tasks_;
  std::unique_ptr<TaskPool> main_loop_tasks_;
  std::unique_ptr<NavigationGuard> guard_;
  std::unique_ptr<UrlOpener> opener_;
  std::unique_ptr<CloseGuard> close_guard_;
  std::unique_ptr<Updater> updater_;
  std::unique_ptr<CommandLayer> commands_;
  std::unique_ptr<ContentView> content_;
  std::unique_ptr<TimeKeeper> time_keeper_;
  struct BridgeContext* bridge_ = nullptr;
  WebKitWebView* interface_view_ = nullptr;
  std::string failure_;
  // The way back to the main thread, for tasks; and the restart they asked for.
  std::unique_ptr<MainThread> main_thread_;
  GtkApplication* app_ = nullptr;
  std::mutex restart_mutex_;
  std::filesystem::path restart_program_;
};

// "Brindle could not start: <reason>" on standard error.
void report_start_failure(const std::string& reason);

}  // namespace brindle::host::gtk
