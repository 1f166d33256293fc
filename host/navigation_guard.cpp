#include "host/navigation_guard.hpp"

#include <mutex>
#include <utility>

#include "core/commands/error_codes.hpp"
#include "core/requests/requests.hpp"
#include "core/sites/display_domain.hpp"
#include "core/sites/page_host.hpp"
#include "core/text/utf8.hpp"

namespace brindle::host {

Json page_report(const url::Url& address, bool loading, History history) {
  Json report = Json::object();
  report["url"] = address.href();
  const std::string host = page_host(address).value_or("");
  report["host"] = host;
  report["loading"] = loading;
  report["shown"] = sites::display_domain(host).text;
  report["canGoBack"] = history.back;
  report["canGoForward"] = history.forward;
  return report;
}

Json blocked_report(const url::Url& address) {
  if (auto host = page_host(address)) return *host;
  return std::string(address.scheme());
}

Json blocked_detail(const url::Url& address) {
  // Only what a child could ask for: a web address with a host.
  const std::string_view scheme = address.scheme();
  if (scheme != "http" && scheme != "https") return nullptr;
  if (page_host(address).value_or("").empty()) return nullptr;
  Json detail = Json::object();
  detail["url"] = std::string(utf8::cut(address.href(), requests::kMaxUrlBytes));
  detail["shown"] = sites::display_domain(page_host(address).value_or("")).text;
  return detail;
}

Json unreachable_report(const url::Url& address) {
  Json report = Json::object();
  report["url"] = address.href();
  const std::string host = page_host(address).value_or("");
  report["host"] = host;
  report["shown"] = sites::display_domain(host).text;
  return report;
}

std::string site_title(std::string_view host) {
  return std::string(host) + " \xC2\xB7 " + std::string(kProductName);
}

NavigationGuard::NavigationGuard(SharedStore& shared, WebHost& host, Layout& layout,
                                 TaskPool& background)
    : shared_(shared), host_(host), layout_(layout), background_(background) {}

bool NavigationGuard::allows(const url::Url& address) {
  std::lock_guard hold(shared_.lock);
  return is_allowed(address, SitesInForce(shared_.store).list());
}

void NavigationGuard::report_blocked(const url::Url& address) {
  // The card for it takes the window; the site waiting to be shown is not.
  showing_ = 0;
  host_.emit_to_interface("blocked", blocked_report(address), blocked_detail(address));
}

void NavigationGuard::report_blocked(std::string_view address) {
  if (const std::optional<url::Url> parsed = url::parse(address)) report_blocked(*parsed);
}

Verdict NavigationGuard::on_content_navigation(std::string_view address, bool history) {
  Verdict verdict;
  {
    std::lock_guard hold(shared_.lock);
    verdict = navigation_verdict(address, history, SitesInForce(shared_.store).list(),
                                 rule_list_.in_place());
  }
  if (verdict == Verdict::refuse_and_report) report_blocked(address);
  if (verdict == Verdict::leave_to_rules) rule_list_.left_to_list(address);
  return verdict;
}

bool NavigationGuard::on_content_new_window(std::string_view address) {
  const std::optional<url::Url> parsed = url::parse(address);
  if (!parsed) return false;
  if (!allows(*parsed)) {
    report_blocked(*parsed);
    return false;
  }
  // Loaded in the content view itself, after the hook has returned; the
  // result is dropped.
  background_.spawn([this, target = *parsed] { open_in_content(target); });
  return false;
}

void NavigationGuard::on_content_page_load(std::string_view address, bool finished) {
  // Home's empty page is in: whatever the page left did, it is gone.
  if (address == kEmptyPage) emptying_ = 0;
  // Until then the page left may still end a load of its own; it no longer
  // names the window, and the child at home hears nothing of it.
  if (emptying_ != 0) return;
  const std::optional<url::Url> parsed = url::parse(address);
  if (!parsed) return;
  bool stays;
  {
    std::lock_guard hold(shared_.lock);
    stays = page_may_stay(address, SitesInForce(shared_.store).list());
  }
  if (!stays) {
    // Whatever let it through, a refused page does not stay, and neither the
    // title nor the toolbar ever names it.
    if (!finished) {
      host_.undo_load(kContentView);
      report_blocked(*parsed);
    }
    return;
  }
  const std::string host = page_host(*parsed).value_or("");
  if (showing_ != 0) show_site();
  if (finished && !host.empty()) host_.set_title(kWindowLabel, site_title(host));
  host_.emit_to_interface("page", page_report(*parsed, !finished, host_.history(kContentView)));
}

void NavigationGuard::on_content_load_stalled(std::string_view address) {
  // Read before the load is stopped: the engine may hand over its own
  // copy of the address, which then names the page the child was leaving.
  const std::optional<url::Url> parsed = url::parse(address);
  host_.stop_loading(kContentView);
  if (!parsed || page_host(*parsed).value_or("").empty()) return;
  {
    std::lock_guard hold(shared_.lock);
    if (!page_may_stay(address, SitesInForce(shared_.store).list())) return;
  }
  Json report = unreachable_report(*parsed);
  report["reason"] = "timeout";
  showing_ = 0;
  host_.emit_to_interface("unreachable", report);
}

DialogRoute NavigationGuard::on_content_dialog(DialogKind kind, std::string_view page_address,
                                               std::string_view text, std::string_view value) {
  const DialogRoute route = dialog_route(kind, !layout_.interface_full());
  if (route != DialogRoute::ask) return route;
  const std::optional<url::Url> page = url::parse(page_address);
  const std::string host = page ? page_host(*page).value_or("") : std::string();
  host_.emit_to_interface("dialog", dialogs_.ask(kind, host, text, value).event);
  return route;
}

Answer NavigationGuard::answer_dialog(std::uint64_t id, bool accept,
                                      const std::optional<std::string>& text) {
  if (!dialogs_.answer(id)) return Answer::failure(errors::dialog_gone);
  if (Status failed = host_.close_dialog(kContentView, accept, accept ? text : std::nullopt)) {
    return Answer::failure(*failed);
  }
  return Answer::success();
}

Answer NavigationGuard::prepare_site() {
  if (content_started_) return Answer::success();
  if (!host_.has_view(kContentView)) return Answer::failure(kViewNotFound);
  if (Status failed = host_.navigate(kContentView, std::string(kEmptyPage))) {
    return Answer::failure(*failed);
  }
  content_started_ = true;
  return Answer::success();
}

Answer NavigationGuard::focus_content() {
  if (Status failed = host_.focus_view(kContentView)) return Answer::failure(*failed);
  return Answer::success();
}

// A dialog left open goes with its page, answered "no"; the interface hears
// that it is gone.
void NavigationGuard::close_waiting_dialog() {
  if (const std::optional<std::uint64_t> id = dialogs_.close()) {
    host_.close_dialog(kContentView, false, std::nullopt);
    Json closed = Json::object();
    closed["id"] = *id;
    host_.emit_to_interface("dialog_closed", closed);
  }
}

void NavigationGuard::on_content_load_failed(std::string_view address, LoadFailure cause) {
  FailureReport report;
  std::string refused(address);
  {
    std::lock_guard hold(shared_.lock);
    const SitesInForce in_force(shared_.store);
    const std::vector<Site>& sites = in_force.list();
    report = failure_report(address, cause, sites);
    // Refused by the list under an allowed address: a redirect on the way.
    if (cause == LoadFailure::blocked_by_rules && report == FailureReport::none &&
        rule_list_.has_left_to_list() && page_may_stay(address, sites)) {
      refused = rule_list_.take_left_to_list();
      report = failure_report(refused, cause, sites);
    }
  }
  if (report == FailureReport::blocked) report_blocked(refused);
  if (report == FailureReport::unreachable) {
    if (const std::optional<url::Url> parsed = url::parse(address)) {
      showing_ = 0;
      host_.emit_to_interface("unreachable", unreachable_report(*parsed));
    }
  }
}

Status NavigationGuard::open_in_content(const url::Url& address) {
  if (!host_.has_view(kContentView)) return std::string(kViewNotFound);
  content_started_ = true;
  // A site opened anew starts its count of dialogs in a row again.
  dialogs_.new_page();
  // The page Home left has not made way yet: it does not get the time
  // left, nor the chance to cancel this load too.
  if (emptying_ != 0) end_content_process();
  if (Status failed = host_.navigate(kContentView, address.href())) return failed;
  if (!layout_.interface_full()) return std::nullopt;  // on the site already
  // The interface screen stays until the page commits (on_content_page_load)
  // or the wait is over; then the toolbar, and a report that the page is
  // loading, so that the interface shows the toolbar too.
  const std::uint64_t open = ++opens_;
  showing_ = open;
  host_.after(kSiteShowWait, [this, open, address] {
    if (showing_ != open) return;
    show_site();
    host_.emit_to_interface("page", page_report(address, true, host_.history(kContentView)));
  });
  return std::nullopt;
}

void NavigationGuard::show_site() {
  showing_ = 0;
  layout_.show_interface(false);
}

Answer NavigationGuard::open_site(const std::string& address) {
  const std::optional<url::Url> parsed = url::parse(address);
  if (!parsed) return Answer::failure(errors::address_invalid);
  // The lock is held for the check only, never while navigating.
  if (!allows(*parsed) || parsed->href() == kEmptyPage) {
    return Answer::failure(errors::not_in_list);
  }
  if (!host_.has_view(kContentView)) return Answer::failure(kViewNotFound);
  // A site opened from its tile starts a session of its own: nothing to go
  // back to, nothing stored for the tab by a site before.
  if (Status failed = host_.forget_session(kContentView)) return Answer::failure(*failed);
  if (Status failed = open_in_content(*parsed)) return Answer::failure(*failed);
  return Answer::success();
}

Status NavigationGuard::empty_content() {
  const std::uint64_t home = ++homes_;
  emptying_ = home;
  // Nothing of the site stays: not its history, nor a page kept to come
  // back to, nor what it stored for the tab. The one engine process stays,
  // empty, for the next tile, unless the page holds on to it.
  if (Status failed = host_.forget_session(kContentView)) return failed;
  if (Status failed = host_.navigate(kContentView, std::string(kEmptyPage))) return failed;
  host_.after(kEmptyPageWait, [this, home] {
    if (emptying_ != home) return;
    end_content_process();
    // A new process, warm for the next tile.
    host_.navigate(kContentView, std::string(kEmptyPage));
  });
  return std::nullopt;
}

void NavigationGuard::end_content_process() {
  emptying_ = 0;
  host_.end_process(kContentView);
}

Answer NavigationGuard::navigate(const std::string& action) {
  if (!host_.has_view(kContentView)) return Answer::failure(kViewNotFound);
  // The engine's own history, never the page's scripts: a page that
  // redefines history.back cannot take over the child's buttons.
  const std::optional<HistoryStep> step = action == "back"      ? HistoryStep::back
                                          : action == "forward" ? HistoryStep::forward
                                          : action == "reload"  ? HistoryStep::reload
                                                                : std::optional<HistoryStep>();
  if (step) {
    if (Status failed = host_.step(kContentView, *step)) return Answer::failure(*failed);
    return Answer::success();
  }
  if (action != "home") return Answer::success();  // unknown actions do nothing

  close_waiting_dialog();
  dialogs_.new_page();
  showing_ = 0;
  // The home screen first: the page is no longer the child's, so a
  // question it asks on its way out is answered for it, and the child
  // never waits for it.
  const Status shown = layout_.show_interface(true);
  if (Status failed = empty_content()) return Answer::failure(*failed);
  if (shown) return Answer::failure(*shown);
  if (host_.has_window(kWindowLabel)) {
    if (Status failed = host_.set_title(kWindowLabel, std::string(kProductName))) {
      return Answer::failure(*failed);
    }
  }
  return Answer::success();
}

Answer NavigationGuard::show_interface(bool full) {
  // The interface has chosen its screen: a site waiting to be shown waits no
  // more (the toolbar), or not at all (a screen of the interface's own).
  showing_ = 0;
  if (Status failed = layout_.show_interface(full)) return Answer::failure(*failed);
  return Answer::success();
}


}  // namespace brindle::host
