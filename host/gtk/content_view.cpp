#include "host/gtk/content_view.hpp"

#include <memory>
#include <mutex>

#include "core/sites/page_host.hpp"
#include "host/gtk/callback_guard.hpp"
#include "host/content_rules.hpp"
#include "host/page_dialogs.hpp"
#include "host/permissions.hpp"
#include "host/trace.hpp"

namespace brindle::host::gtk {

namespace {

constexpr int kBlockedByContentBlocker = 104;
constexpr const char* kRulesId = "brindle-saved-sites";

// One compile of the rule list on its way.
struct PendingRules {
  ContentView* self;
  unsigned compile;
};

const char* request_uri(WebKitNavigationAction* action) {
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  return request != nullptr ? webkit_uri_request_get_uri(request) : nullptr;
}

MenuItem menu_item(WebKitContextMenuItem* item) {
  if (webkit_context_menu_item_is_separator(item)) return MenuItem::separator;
  switch (webkit_context_menu_item_get_stock_action(item)) {
    case WEBKIT_CONTEXT_MENU_ACTION_GO_BACK: return MenuItem::back;
    case WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD: return MenuItem::forward;
    case WEBKIT_CONTEXT_MENU_ACTION_STOP: return MenuItem::stop;
    case WEBKIT_CONTEXT_MENU_ACTION_RELOAD: return MenuItem::reload;
    case WEBKIT_CONTEXT_MENU_ACTION_COPY: return MenuItem::copy;
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE: return MenuItem::paste;
    case WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL: return MenuItem::select_all;
    case WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK: return MenuItem::open_link;
    case WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD: return MenuItem::copy_link_address;
    case WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_URL_TO_CLIPBOARD: return MenuItem::copy_image_address;
    case WEBKIT_CONTEXT_MENU_ACTION_MEDIA_PLAY: return MenuItem::media_play;
    case WEBKIT_CONTEXT_MENU_ACTION_MEDIA_PAUSE: return MenuItem::media_pause;
    case WEBKIT_CONTEXT_MENU_ACTION_MEDIA_MUTE: return MenuItem::media_mute;
    default: return MenuItem::other;
  }
}

Permission permission_kind(WebKitPermissionRequest* request) {
  const bool for_display = WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request) &&
                           webkit_user_media_permission_is_for_display_device(
                               WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request));
  return permission_of(G_OBJECT_TYPE_NAME(request), for_display);
}

DialogKind dialog_kind(WebKitScriptDialog* dialog) {
  switch (webkit_script_dialog_get_dialog_type(dialog)) {
    case WEBKIT_SCRIPT_DIALOG_ALERT: return DialogKind::alert;
    case WEBKIT_SCRIPT_DIALOG_CONFIRM: return DialogKind::confirm;
    case WEBKIT_SCRIPT_DIALOG_PROMPT: return DialogKind::prompt;
    case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM: return DialogKind::leave;
  }
  return DialogKind::alert;
}

}  // namespace

ContentView::ContentView(SharedStore& shared, NavigationGuard& guard, GtkWebHost& window,
                         WebKitUserContentManager* manager, const std::string& filter_folder)
    : shared_(shared),
      guard_(guard),
      window_(window),
      manager_(manager),
      filter_store_(webkit_user_content_filter_store_new(filter_folder.c_str())) {}

ContentView::~ContentView() { end_load_watch(); }

void ContentView::attach(WebKitWebView* view, WebKitNetworkSession* session) {
  g_signal_connect(view, "decide-policy", guarded_policy<&on_decide_policy>(), this);
  g_signal_connect(view, "create", guarded<&on_create>(), this);
  g_signal_connect(view, "load-changed", guarded<&on_load_changed>(), this);
  g_signal_connect(view, "load-failed", (guarded<&on_load_failed, TRUE>()), this);
  g_signal_connect(view, "context-menu", (guarded<&on_context_menu, TRUE>()), this);
  g_signal_connect(view, "script-dialog", (guarded<&on_script_dialog, TRUE>()), this);
  g_signal_connect(view, "permission-request", (guarded<&on_permission_request, TRUE>()), this);
  g_signal_connect(view, "authenticate", (guarded<&on_authenticate, TRUE>()), this);
  g_signal_connect(session, "download-started", G_CALLBACK(on_download_started), this);
}

void ContentView::refresh_rules() {
  std::vector<Site> sites;
  {
    std::lock_guard hold(shared_.lock);
    sites = allowed_sites(shared_.store);
  }
  const std::string rules = rules_for_ ? rules_for_(sites) : content_rules_json(sites);
  GBytes* source = g_bytes_new(rules.data(), rules.size());
  auto* pending = new PendingRules{this, guard_.rule_list().begin(std::move(sites))};
  webkit_user_content_filter_store_save(filter_store_, kRulesId, source, nullptr, on_rules_saved,
                                        pending);
  g_bytes_unref(source);
}

void ContentView::on_rules_saved(GObject* store, GAsyncResult* result, gpointer data) {
  std::unique_ptr<PendingRules> pending(static_cast<PendingRules*>(data));
  GError* error = nullptr;
  WebKitUserContentFilter* filter = webkit_user_content_filter_store_save_finish(
      WEBKIT_USER_CONTENT_FILTER_STORE(store), result, &error);
  ContentView* self = pending->self;
  if (filter == nullptr) {
    // Without rules the decision cancels every refused address itself.
    g_error_free(error);
    return;
  }
  if (self->guard_.rule_list().finished(pending->compile)) {
    webkit_user_content_manager_remove_all_filters(self->manager_);
    webkit_user_content_manager_add_filter(self->manager_, filter);
  }
  webkit_user_content_filter_unref(filter);
}

gboolean ContentView::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                       WebKitPolicyDecisionType type, gpointer data) {
  auto* self = static_cast<ContentView*>(data);
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
          WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      const char* uri = request_uri(action);
      const bool history = webkit_navigation_action_get_navigation_type(action) ==
                           WEBKIT_NAVIGATION_TYPE_BACK_FORWARD;
      trace("decide", uri != nullptr ? uri : "");
      const Verdict verdict = self->guard_.on_content_navigation(uri != nullptr ? uri : "", history);
      if (verdict == Verdict::use || verdict == Verdict::leave_to_rules) {
        webkit_policy_decision_use(decision);
      } else {
        webkit_policy_decision_ignore(decision);
      }
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION: {
      WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
          WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      if (const char* uri = request_uri(action)) self->guard_.on_content_new_window(uri);
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
      // A response the view cannot show would become a download.
      auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
      if (!webkit_response_policy_decision_is_mime_type_supported(response)) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
      }
      return FALSE;
    }
  }
  return FALSE;
}

GtkWidget* ContentView::on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer data) {
  auto* self = static_cast<ContentView*>(data);
  if (const char* uri = request_uri(action)) self->guard_.on_content_new_window(uri);
  return nullptr;  // no new window, ever
}

// The address of the page the view holds: its history's current entry. The
// view's own address names a load the program has asked for as soon as it
// is asked, so a page that navigates itself all the time has its loads end
// under the name of one that has not begun (Home's empty page).
static const char* page_shown(WebKitWebView* view) {
  WebKitBackForwardListItem* current =
      webkit_back_forward_list_get_current_item(webkit_web_view_get_back_forward_list(view));
  const char* uri = current != nullptr ? webkit_back_forward_list_item_get_uri(current) : nullptr;
  return uri != nullptr ? uri : webkit_web_view_get_uri(view);
}

void ContentView::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto* self = static_cast<ContentView*>(data);
  trace(event == WEBKIT_LOAD_STARTED     ? "load started"
        : event == WEBKIT_LOAD_COMMITTED ? "load committed"
        : event == WEBKIT_LOAD_FINISHED  ? "load finished"
                                         : "load redirected",
        webkit_web_view_get_uri(view) != nullptr ? webkit_web_view_get_uri(view) : "");
  if (event == WEBKIT_LOAD_STARTED) self->watch_load(view);
  if (event == WEBKIT_LOAD_COMMITTED) self->end_load_watch();
  // When a load starts the view may still name the page it is leaving; the
  // new address is certain once the load commits, so the start is reported
  // then.
  if (event != WEBKIT_LOAD_COMMITTED && event != WEBKIT_LOAD_FINISHED) return;
  if (const char* uri = page_shown(view)) {
    self->guard_.on_content_page_load(std::string(uri), event == WEBKIT_LOAD_FINISHED);
  }
}

static LoadFailure load_failure(const GError* error) {
  if (error->domain == WEBKIT_POLICY_ERROR) {
    return error->code == kBlockedByContentBlocker ? LoadFailure::blocked_by_rules
                                                   : LoadFailure::other;
  }
  // A load that another one replaced, or media the engine plays itself.
  if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
      g_error_matches(error, WEBKIT_MEDIA_ERROR, WEBKIT_MEDIA_ERROR_WILL_HANDLE_LOAD)) {
    return LoadFailure::other;
  }
  // Network, name resolution, TLS and the rest: the site could not be opened.
  return LoadFailure::unreachable;
}

gboolean ContentView::on_load_failed(WebKitWebView*, WebKitLoadEvent, const char* failing_uri,
                                     GError* error, gpointer data) {
  auto* self = static_cast<ContentView*>(data);
  self->end_load_watch();
  if (failing_uri != nullptr && error != nullptr) {
    self->guard_.on_content_load_failed(failing_uri, load_failure(error));
  }
  // The child keeps the page it had and never sees the engine's own error
  // page; the interface shows its own card instead.
  return TRUE;
}

gboolean ContentView::on_context_menu(WebKitWebView*, WebKitContextMenu* menu,
                                      WebKitHitTestResult*, gpointer) {
  GList* items = g_list_copy(webkit_context_menu_get_items(menu));
  std::vector<MenuItem> kinds;
  for (GList* i = items; i != nullptr; i = i->next)
    kinds.push_back(menu_item(static_cast<WebKitContextMenuItem*>(i->data)));
  const std::vector<bool> kept = kept_menu_items(kinds);
  std::size_t index = 0;
  for (GList* i = items; i != nullptr; i = i->next, ++index) {
    if (!kept[index]) {
      webkit_context_menu_remove(menu, static_cast<WebKitContextMenuItem*>(i->data));
    }
  }
  g_list_free(items);
  return FALSE;  // what is left is shown
}

// One timer for the load in progress: a page that has not committed when it
// fires is stopped and reported. A new load starts the wait again.
void ContentView::watch_load(WebKitWebView* view) {
  end_load_watch();
  struct Watch {
    ContentView* self;
    WebKitWebView* view;
  };
  load_watch_ = g_timeout_add_full(
      G_PRIORITY_DEFAULT, static_cast<guint>(load_timeout_.count()),
      +[](gpointer data) -> gboolean {
        auto* watch = static_cast<Watch*>(data);
        watch->self->load_watch_ = 0;
        // The load in progress is the view's main resource; the view's own
        // address still names the page being left when a page began it.
        WebKitWebResource* loading = webkit_web_view_get_main_resource(watch->view);
        const char* uri = loading != nullptr ? webkit_web_resource_get_uri(loading) : nullptr;
        if (uri == nullptr) uri = webkit_web_view_get_uri(watch->view);
        const std::string address = uri != nullptr ? uri : "";  // the engine's text changes on stop
        try {
          watch->self->guard_.on_content_load_stalled(address);
        } catch (...) {
          // Nothing may unwind into GLib; the next load is watched anew.
        }
        return G_SOURCE_REMOVE;
      },
      new Watch{this, view}, +[](gpointer data) { delete static_cast<Watch*>(data); });
}

void ContentView::end_load_watch() {
  if (load_watch_ != 0) g_source_remove(std::exchange(load_watch_, 0));
}

gboolean ContentView::on_script_dialog(WebKitWebView* view, WebKitScriptDialog* dialog,
                                       gpointer data) {
  auto* self = static_cast<ContentView*>(data);
  const DialogKind kind = dialog_kind(dialog);
  const char* uri = webkit_web_view_get_uri(view);
  const char* message = webkit_script_dialog_get_message(dialog);
  const char* value =
      kind == DialogKind::prompt ? webkit_script_dialog_prompt_get_default_text(dialog) : nullptr;
  switch (self->guard_.on_content_dialog(kind, uri != nullptr ? uri : "",
                                         message != nullptr ? message : "",
                                         value != nullptr ? value : "")) {
    case DialogRoute::ask:
      self->window_.hold_dialog(kContentView, dialog);
      break;
    case DialogRoute::answer_no:
    case DialogRoute::let_leave: {
      const bool leave = kind == DialogKind::leave;
      if (kind == DialogKind::confirm || leave) {
        webkit_script_dialog_confirm_set_confirmed(dialog, leave);
      }
      break;  // closed as the handler returns, unanswered prompts with null
    }
  }
  return TRUE;  // the engine draws nothing of its own
}

gboolean ContentView::on_permission_request(WebKitWebView*, WebKitPermissionRequest* request,
                                            gpointer) {
  if (permission_granted(permission_kind(request))) {
    webkit_permission_request_allow(request);
  } else {
    webkit_permission_request_deny(request);
  }
  return TRUE;
}

gboolean ContentView::on_authenticate(WebKitWebView*, WebKitAuthenticationRequest* request,
                                      gpointer) {
  // No sign-in box of the engine's: the load goes on without credentials,
  // so the page the server sends with its refusal is shown (a cancelled
  // request would leave the child before an empty page). Sites a child
  // uses sign in with forms.
  webkit_authentication_request_authenticate(request, nullptr);
  return TRUE;
}

void ContentView::on_download_started(WebKitNetworkSession*, WebKitDownload* download, gpointer) {
  // Nothing is ever saved: a child could fill the disk or fetch a program.
  webkit_download_cancel(download);
}

void apply_content_settings(WebKitWebView* view) {
  // Engine features the content view goes without:
  // - LinkPreconnect opens connections to a link's host, refused or not,
  //   before anything is decided.
  // - ProcessSwapOnCrossSiteNavigation starts a web process for each site
  //   and keeps the old ones alive, suspended or cached, after the view has
  //   moved on: twenty sites left twenty processes. One process serves
  //   every site, emptied at Home and ready for the next tile.
  // - Service and shared workers outlive the page that started them, in
  //   processes of their own: a site would go on running and fetching after
  //   Home. Sites work without them (they are an addition to a page).
  // - The screen wake lock keeps the screen on for any site that asks,
  //   without a question.
  // The page cache stays: without it the engine's history lost its place
  // (a reload after Back and Forward loaded the page before). Home drops
  // the pages it keeps with the history (GtkWebHost::forget_session).
  static constexpr const char* kOff[] = {"LinkPreconnect", "ProcessSwapOnCrossSiteNavigation",
                                         "ServiceWorkers", "SharedWorker", "ScreenWakeLockAPI"};
  WebKitSettings* settings = webkit_web_view_get_settings(view);
  WebKitFeatureList* features = webkit_settings_get_all_features();
  for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
    WebKitFeature* feature = webkit_feature_list_get(features, i);
    for (const char* off : kOff) {
      if (g_strcmp0(webkit_feature_get_identifier(feature), off) == 0) {
        webkit_settings_set_feature_enabled(settings, feature, FALSE);
      }
    }
  }
  webkit_feature_list_unref(features);
}

}  // namespace brindle::host::gtk
