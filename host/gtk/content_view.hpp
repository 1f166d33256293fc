#pragma once
// The content view's hooks on WebKitGTK: every navigation the engine hands
// over is judged by the navigation guard, frames included; new windows are
// refused (allowed addresses load in the content view itself); loads are
// reported; downloads are cancelled.
//
// Frames: the engine's navigation decision does not say whether a frame or
// the page itself is navigating. So a refused http(s) navigation is not
// cancelled there but left to a content rule list that refuses every
// document outside the saved sites (see content_rules.hpp). The engine then
// reports a refused document of the page itself, and only that, as a failed
// load "blocked by a content blocker"; that is when "blocked" is sent. A
// refused frame stays empty and nothing is reported. Before the rule list is
// in place, for addresses the rules do not cover, and for moves back and
// forward (which the page cache may serve without the rules), the decision
// cancels the navigation itself.

#include <webkit/webkit.h>

#include <optional>
#include <vector>

#include "core/store/store.hpp"
#include "host/navigation_guard.hpp"

namespace brindle::host::gtk {

class ContentView {
 public:
  ContentView(SharedStore& shared, NavigationGuard& guard, WebKitUserContentManager* manager,
              const std::string& filter_folder);
  ContentView(const ContentView&) = delete;
  ContentView& operator=(const ContentView&) = delete;

  // Connects the hooks; call before the first load.
  void attach(WebKitWebView* view, WebKitNetworkSession* session);

  // Compiles the rule list for the current saved sites and puts it in place.
  void refresh_rules();

  // What the decision does with an address; exposed for the test binary.
  enum class Verdict { use, cancel_silently, cancel_and_report, leave_to_rules };
  // `history` is a move back or forward, which the engine may serve from its
  // page cache without asking the rules.
  Verdict judge(const std::string& address, bool history);

 private:
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType,
                                   gpointer);
  static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent, gpointer);
  static gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, const char*, GError*, gpointer);
  static void on_download_started(WebKitNetworkSession*, WebKitDownload*, gpointer);
  static void on_rules_saved(GObject*, GAsyncResult*, gpointer);

  SharedStore& shared_;
  NavigationGuard& guard_;
  WebKitUserContentManager* manager_;
  WebKitUserContentFilterStore* filter_store_;
  // The saved sites that the rules in place were made from; nothing until
  // the first rule list is in place.
  std::optional<std::vector<Site>> rules_sites_;
  unsigned rules_generation_ = 0;
};

// A script for every frame of both views: a left click on a link that would
// open a new window (target "_blank", or Ctrl or Shift held) opens nothing.
WebKitUserScript* link_click_script();

// Turns off the engine's link preconnect, which would open connections to
// hosts of links that the guard refuses.
void apply_content_settings(WebKitWebView* view);

}  // namespace brindle::host::gtk
