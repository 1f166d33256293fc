#include "host/navigation_guard.hpp"

#include <mutex>

#include "core/commands/error_codes.hpp"
#include "core/sites/page_host.hpp"
#include "host/layout.hpp"

namespace brindle::host {

Json page_report(const url::Url& address, bool loading) {
  Json report = Json::object();
  report["url"] = address.href();
  report["host"] = page_host(address).value_or("");
  report["loading"] = loading;
  return report;
}

Json blocked_report(const url::Url& address) {
  if (auto host = page_host(address)) return *host;
  return std::string(address.scheme());
}

std::string site_title(std::string_view host) {
  return std::string(host) + " \xC2\xB7 " + std::string(kProductName);
}

NavigationGuard::NavigationGuard(SharedStore& shared, WebHost& host, TaskPool& background)
    : shared_(shared), host_(host), background_(background) {}

bool NavigationGuard::allows(const url::Url& address) {
  std::lock_guard hold(shared_.lock);
  return is_allowed(address, shared_.store.data.sites);
}

void NavigationGuard::report_blocked(const url::Url& address) {
  host_.emit_to_interface("blocked", blocked_report(address));
}

bool NavigationGuard::on_content_navigation(const url::Url& address) {
  if (allows(address)) return true;
  report_blocked(address);
  return false;
}

bool NavigationGuard::on_content_new_window(const url::Url& address) {
  if (on_content_navigation(address)) {
    // Loaded in the content view itself, after the hook has returned; the
    // result is dropped.
    background_.spawn([this, address] { open_in_content(address); });
  }
  return false;
}

void NavigationGuard::on_content_page_load(const url::Url& address, bool finished) {
  const std::string host = page_host(address).value_or("");
  if (finished && !host.empty()) host_.set_title(kWindowLabel, site_title(host));
  host_.emit_to_interface("page", page_report(address, !finished));
}

Status NavigationGuard::open_in_content(const url::Url& address) {
  if (!host_.has_view(kContentView)) return std::string(kViewNotFound);
  if (Status failed = host_.navigate(kContentView, address.href())) return failed;
  interface_full().exchange(false);
  return layout_views(host_);
}

Answer NavigationGuard::open_site(const std::string& address) {
  const std::optional<url::Url> parsed = url::parse(address);
  if (!parsed) return Answer::failure(errors::address_invalid);
  // The lock is held for the check only, never while navigating.
  if (!allows(*parsed) || parsed->href() == "about:blank") {
    return Answer::failure(errors::not_in_list);
  }
  if (Status failed = open_in_content(*parsed)) return Answer::failure(*failed);
  return Answer::success();
}

Answer NavigationGuard::navigate(const std::string& action) {
  if (!host_.has_view(kContentView)) return Answer::failure(kViewNotFound);
  const char* script = action == "back"      ? "history.back()"
                       : action == "forward" ? "history.forward()"
                       : action == "reload"  ? "location.reload()"
                                             : nullptr;
  if (script != nullptr) {
    if (Status failed = host_.evaluate_script(kContentView, script)) {
      return Answer::failure(*failed);
    }
    return Answer::success();
  }
  if (action != "home") return Answer::success();  // unknown actions do nothing

  if (Status failed = host_.navigate(kContentView, "about:blank")) return Answer::failure(*failed);
  if (host_.has_window(kWindowLabel)) {
    if (Status failed = host_.set_title(kWindowLabel, std::string(kProductName))) {
      return Answer::failure(*failed);
    }
  }
  interface_full().exchange(true);
  if (Status failed = layout_views(host_)) return Answer::failure(*failed);
  return Answer::success();
}

Answer NavigationGuard::show_interface(bool full) { return host::show_interface(host_, full); }

bool on_content_download() { return false; }

}  // namespace brindle::host
