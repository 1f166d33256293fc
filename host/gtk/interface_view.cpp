/*
 * Confines a web view to pages that is_our_page accepts. guard_interface_view connects the signal
 * handlers, which share no state, so each request is judged by itself. The drop targets are taken
 * off once, during that call, so it reaches those the view has by then.
 */
#include "host/gtk/interface_view.hpp"

#include <vector>

#include "host/gtk/callback_guard.hpp"
#include "host/interface_page.hpp"

namespace brindle::host::gtk {

namespace {

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer) {
  // FALSE leaves a response to the engine's default handling; only navigations and new windows are
  // judged here.
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  // Stays false for a new-window request and for a navigation without an address, so both are
  // refused.
  bool ours = false;
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    const char* uri = request != nullptr ? webkit_uri_request_get_uri(request) : nullptr;
    ours = uri != nullptr && is_our_page(uri);
  }
  if (ours) {
    webkit_policy_decision_use(decision);
  } else {
    webkit_policy_decision_ignore(decision);
  }
  return TRUE;
}

GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

gboolean on_context_menu(WebKitWebView*, WebKitContextMenu*, WebKitHitTestResult*, gpointer) {
  return TRUE;  // handled: no menu
}

// The engine takes drops through drop targets on the view; without them a
// link, text or file dropped onto the interface goes nowhere.
void remove_drop_targets(GtkWidget* widget) {
  GListModel* controllers = gtk_widget_observe_controllers(widget);
  // Each entry keeps the reference that g_list_model_get_item gave. Removal waits until the walk
  // is over: the observed list shrinks with each removal, and the next index would skip a
  // controller.
  std::vector<GtkEventController*> drop_targets;
  for (guint i = 0; i < g_list_model_get_n_items(controllers); ++i) {
    auto* controller = static_cast<GtkEventController*>(g_list_model_get_item(controllers, i));
    if (GTK_IS_DROP_TARGET_ASYNC(controller) || GTK_IS_DROP_TARGET(controller)) {
      drop_targets.push_back(controller);
    } else {
      g_object_unref(controller);
    }
  }
  g_object_unref(controllers);
  for (GtkEventController* controller : drop_targets) {
    gtk_widget_remove_controller(widget, controller);
    g_object_unref(controller);
  }
}

}  // namespace

void guard_interface_view(WebKitWebView* view) {
  g_signal_connect(view, "decide-policy", guarded_policy<&on_decide_policy>(), nullptr);
  g_signal_connect(view, "create", G_CALLBACK(on_create), nullptr);
  g_signal_connect(view, "context-menu", G_CALLBACK(on_context_menu), nullptr);
  remove_drop_targets(GTK_WIDGET(view));
}

}  // namespace brindle::host::gtk
