#pragma once
// The content view on WebKitGTK: translates the engine's signals into the
// navigation guard's calls and carries out its answers (see
// navigation_verdict.hpp for what is decided and why); keeps the content rule
// list in step with the saved sites; takes the items that open windows or
// save files out of the context menu; cancels downloads; hands a page's
// dialogs to the guard, refuses its permission requests and sign-in boxes,
// and stops a load that does not answer.

#include <webkit/webkit.h>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

#include "core/store/store.hpp"
#include "host/gtk/gtk_host.hpp"
#include "host/navigation_guard.hpp"

namespace brindle::host::gtk {

class ContentView {
 public:
  ContentView(SharedStore& shared, NavigationGuard& guard, GtkWebHost& window,
              WebKitUserContentManager* manager, const std::string& filter_folder);
  ~ContentView();
  ContentView(const ContentView&) = delete;
  ContentView& operator=(const ContentView&) = delete;

  // Connects the hooks; call before the first load.
  void attach(WebKitWebView* view, WebKitNetworkSession* session);

  // Compiles the rule list for the current saved sites and puts it in place.
  void refresh_rules();

  // The rule list for a list of saved sites, as JSON; a test binary may put
  // in a list of its own.
  using RulesFor = std::function<std::string(const std::vector<Site>&)>;
  void set_rules_for(RulesFor rules_for) { rules_for_ = std::move(rules_for); }
  // A test binary may wait less than kLoadTimeout.
  void set_load_timeout(std::chrono::milliseconds wait) { load_timeout_ = wait; }

 private:
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType,
                                   gpointer);
  static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent, gpointer);
  static gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, const char*, GError*, gpointer);
  static gboolean on_context_menu(WebKitWebView*, WebKitContextMenu*, WebKitHitTestResult*,
                                  gpointer);
  static void on_download_started(WebKitNetworkSession*, WebKitDownload*, gpointer);
  static void on_rules_saved(GObject*, GAsyncResult*, gpointer);
  static gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog*, gpointer);
  static gboolean on_permission_request(WebKitWebView*, WebKitPermissionRequest*, gpointer);
  static gboolean on_authenticate(WebKitWebView*, WebKitAuthenticationRequest*, gpointer);
  void watch_load(WebKitWebView* view);
  void end_load_watch();

  SharedStore& shared_;
  NavigationGuard& guard_;
  GtkWebHost& window_;
  WebKitUserContentManager* manager_;
  WebKitUserContentFilterStore* filter_store_;
  RulesFor rules_for_;
  std::chrono::milliseconds load_timeout_ = kLoadTimeout;
  guint load_watch_ = 0;  // the timer of the load in progress, if any
};

// Turns off the engine's link preconnect, which would open connections to
// hosts of links that the guard refuses.
void apply_content_settings(WebKitWebView* view);

}  // namespace brindle::host::gtk
