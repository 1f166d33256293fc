#pragma once
// Start-up: settings first, then the window "main" with the interface view
// "ui" and the content view "content", the bridge and the guard, then the
// event loop until the window is closed.

#include <functional>
#include <memory>
#include <string>

#include "core/commands/command_layer.hpp"
#include "host/gtk/content_view.hpp"
#include "host/gtk/gtk_host.hpp"

namespace brindle::host::gtk {

class App;

// Ways for a test binary to look inside; the shipped program sets none.
struct AppHooks {
  // Lets a test put a recording layer between the program and the window.
  std::function<WebHost*(WebHost& real)> wrap_host;
  // Runs once the window and views exist.
  std::function<void(App&)> on_ready;
  // Makes the updater; without one, the update commands say they are not
  // available.
  std::function<std::unique_ptr<Updater>()> make_updater;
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

 private:
  static void on_activate(GtkApplication*, gpointer);
  // The set-up step; an error text on failure.
  std::optional<std::string> set_up(GtkApplication* app);

  AppHooks hooks_;
  SharedStore shared_;
  std::unique_ptr<GtkWebHost> gtk_host_;
  WebHost* host_ = nullptr;
  std::unique_ptr<TaskPool> update_tasks_;
  std::unique_ptr<TaskPool> main_loop_tasks_;
  std::unique_ptr<NavigationGuard> guard_;
  std::unique_ptr<UrlOpener> opener_;
  std::unique_ptr<Updater> updater_;
  std::unique_ptr<CommandLayer> commands_;
  std::unique_ptr<ContentView> content_;
  struct BridgeContext* bridge_ = nullptr;
  WebKitWebView* interface_view_ = nullptr;
  std::string failure_;
};

// "Brindle could not start: <reason>" on standard error.
void report_start_failure(const std::string& reason);

}  // namespace brindle::host::gtk
