#include "host/gtk/content_view.hpp"

#include <memory>
#include <mutex>

#include "core/sites/page_host.hpp"
#include "host/content_rules.hpp"

namespace brindle::host::gtk {

namespace {

constexpr int kBlockedByContentBlocker = 104;
constexpr const char* kRulesId = "brindle-saved-sites";

std::optional<url::Url> parse(const char* address) {
  if (address == nullptr) return std::nullopt;
  return url::parse(address);
}

// One compile of the rule list on its way.
struct PendingRules {
  ContentView* self;
  std::vector<Site> sites;
  unsigned generation;
};

const char* request_uri(WebKitNavigationAction* action) {
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  return request != nullptr ? webkit_uri_request_get_uri(request) : nullptr;
}

bool web_scheme(const url::Url& u) { return u.scheme() == "http" || u.scheme() == "https"; }

}  // namespace

ContentView::ContentView(SharedStore& shared, NavigationGuard& guard,
                         WebKitUserContentManager* manager, const std::string& filter_folder)
    : shared_(shared),
      guard_(guard),
      manager_(manager),
      filter_store_(webkit_user_content_filter_store_new(filter_folder.c_str())) {}

void ContentView::attach(WebKitWebView* view, WebKitNetworkSession* session) {
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(view, "create", G_CALLBACK(on_create), this);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), this);
  g_signal_connect(view, "load-failed", G_CALLBACK(on_load_failed), this);
  g_signal_connect(session, "download-started", G_CALLBACK(on_download_started), this);
}

void ContentView::refresh_rules() {
  std::vector<Site> sites;
  {
    std::lock_guard hold(shared_.lock);
    sites = shared_.store.data.sites;
  }
  const std::string rules = content_rules_json(sites);
  GBytes* source = g_bytes_new(rules.data(), rules.size());
  auto* pending = new PendingRules{this, std::move(sites), ++rules_generation_};
  webkit_user_content_filter_store_save(filter_store_, kRulesId, source, nullptr, on_rules_saved,
                                        pending);
  g_bytes_unref(source);
  // Until the new list is in place, the decision judges against the saved
  // sites and cancels what the old list would let through.
  rules_sites_.reset();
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
  if (pending->generation == self->rules_generation_) {
    webkit_user_content_manager_remove_all_filters(self->manager_);
    webkit_user_content_manager_add_filter(self->manager_, filter);
    self->rules_sites_ = std::move(pending->sites);
  }
  webkit_user_content_filter_unref(filter);
}

ContentView::Verdict ContentView::judge(const std::string& address, bool history) {
  const std::optional<url::Url> parsed = url::parse(address);
  if (!parsed) return Verdict::cancel_silently;
  // A frame whose document is written inline by the page itself: it shows
  // the allowed page's own content, and no page can be sent there itself.
  if (parsed->href() == "about:srcdoc") return Verdict::use;
  if (guard_.allows(*parsed)) return Verdict::use;
  // Refused. The rules can refuse it in its frame and tell whether it was the
  // page itself, if the list in place refuses it too.
  if (!history && web_scheme(*parsed) && rules_sites_ && !is_allowed(*parsed, *rules_sites_)) {
    return Verdict::leave_to_rules;
  }
  // A page cannot open a data: address in itself (the engine refuses that on
  // its own), so one that reaches the decision is a frame's.
  if (parsed->scheme() == "data") return Verdict::cancel_silently;
  return Verdict::cancel_and_report;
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
      const Verdict verdict = self->judge(uri != nullptr ? uri : "", history);
      if (verdict == Verdict::use || verdict == Verdict::leave_to_rules) {
        webkit_policy_decision_use(decision);
      } else {
        if (verdict == Verdict::cancel_and_report) self->guard_.report_blocked(*parse(uri));
        webkit_policy_decision_ignore(decision);
      }
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION: {
      WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
          WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      if (auto address = parse(request_uri(action))) self->guard_.on_content_new_window(*address);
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
  if (auto address = parse(request_uri(action))) self->guard_.on_content_new_window(*address);
  return nullptr;  // no new window, ever
}

void ContentView::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  // When a load starts the view may still name the page it is leaving; the
  // new address is certain once the load commits, so the start is reported
  // then.
  if (event != WEBKIT_LOAD_COMMITTED && event != WEBKIT_LOAD_FINISHED) return;
  auto* self = static_cast<ContentView*>(data);
  if (auto address = parse(webkit_web_view_get_uri(view))) {
    self->guard_.on_content_page_load(*address, event == WEBKIT_LOAD_FINISHED);
  }
}

gboolean ContentView::on_load_failed(WebKitWebView*, WebKitLoadEvent, const char* failing_uri,
                                     GError* error, gpointer data) {
  if (error == nullptr || error->domain != WEBKIT_POLICY_ERROR) return FALSE;
  auto* self = static_cast<ContentView*>(data);
  // The rules refused the page itself: this is the report the decision left
  // to them. An address the saved sites allow by now (the list was being
  // renewed) is not reported.
  if (error->code == kBlockedByContentBlocker) {
    if (auto address = parse(failing_uri); address && !self->guard_.allows(*address)) {
      self->guard_.report_blocked(*address);
    }
  }
  // The child keeps the page it had, with no error page over it.
  return TRUE;
}

void ContentView::on_download_started(WebKitNetworkSession*, WebKitDownload* download, gpointer) {
  if (!on_content_download()) webkit_download_cancel(download);
}

WebKitUserScript* link_click_script() {
  // Runs last in the bubbling phase, so a page that handles the click itself
  // has had its say first.
  static const char* const kSource = R"JS(
(() => {
  window.addEventListener('click', (event) => {
    if (event.defaultPrevented || event.button !== 0 || event.altKey || event.metaKey) return;
    const anchor = event.composedPath().find(
      (node) => node instanceof Element && node.matches('a[href], area[href]'));
    if (!anchor) return;
    let protocol = '';
    try { protocol = new URL(anchor.href, document.baseURI).protocol; } catch (_) { return; }
    if (!['http:', 'https:', 'mailto:', 'tel:'].includes(protocol)) return;
    const target = (anchor.getAttribute('target') || '').toLowerCase();
    if (target === '_blank' || event.ctrlKey || event.shiftKey) event.preventDefault();
  });
})();
)JS";
  return webkit_user_script_new(kSource, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
}

void apply_content_settings(WebKitWebView* view) {
  WebKitSettings* settings = webkit_web_view_get_settings(view);
  WebKitFeatureList* features = webkit_settings_get_all_features();
  for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
    WebKitFeature* feature = webkit_feature_list_get(features, i);
    if (g_strcmp0(webkit_feature_get_identifier(feature), "LinkPreconnect") == 0) {
      webkit_settings_set_feature_enabled(settings, feature, FALSE);
    }
  }
  webkit_feature_list_unref(features);
}

}  // namespace brindle::host::gtk
