#pragma once
// What the content view may show: every navigation and new-window request is
// judged against the saved sites; refusals are reported to the interface with
// "blocked", loads with "page", and the window title names the site shown.

#include <string>
#include <string_view>

#include "core/commands/services.hpp"
#include "core/store/store.hpp"
#include "core/url/url.hpp"
#include "host/config.hpp"
#include "host/web_host.hpp"

namespace brindle::host {

using config::kProductName;

// The "page" event's payload: {"url", "host", "loading"}.
Json page_report(const url::Url& address, bool loading);
// The "blocked" event's payload: the page host, else the scheme.
Json blocked_report(const url::Url& address);
// "<host> · Brindle"
std::string site_title(std::string_view host);

class NavigationGuard : public Browser {
 public:
  // `background` runs the loads of allowed new-window requests after the
  // hook has returned.
  NavigationGuard(SharedStore& shared, WebHost& host, TaskPool& background);

  // The allow rule against the saved sites, under the store lock.
  bool allows(const url::Url& address);
  // Sends "blocked" for a refused address; a failure to send is ignored.
  void report_blocked(const url::Url& address);

  // Hooks of the content view.
  bool on_content_navigation(const url::Url& address);
  bool on_content_new_window(const url::Url& address);  // always false
  void on_content_page_load(const url::Url& address, bool finished);

  Status open_in_content(const url::Url& address);

  // Commands.
  Answer open_site(const std::string& address) override;
  Answer navigate(const std::string& action) override;
  Answer show_interface(bool full) override;

 private:
  SharedStore& shared_;
  WebHost& host_;
  TaskPool& background_;
};

// Every download the content view asks for is refused.
bool on_content_download();

}  // namespace brindle::host
