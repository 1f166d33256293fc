#pragma once
// What the content view may show: every navigation and new-window request is
// judged against the saved sites; refusals are reported to the interface with
// "blocked", loads with "page", and the window title names the site shown.

#include <chrono>
#include <string>
#include <string_view>

#include "core/commands/services.hpp"
#include "core/store/store.hpp"
#include "core/url/url.hpp"
#include "host/config.hpp"
#include "host/layout.hpp"
#include "host/navigation_verdict.hpp"
#include "host/page_dialogs.hpp"
#include "host/rule_list.hpp"
#include "host/web_host.hpp"

namespace brindle::host {

using config::kProductName;

// The "page" event's payload: {"url", "host", "loading"}, then "shown" (the
// host as people read it) and "canGoBack", "canGoForward".
Json page_report(const url::Url& address, bool loading, History history);
// The "blocked" event's payload: the page host, else the scheme.
Json blocked_report(const url::Url& address);
// What goes with it, for the child's "Ask a parent": {"url": the refused
// address, cut as a request keeps it, "shown": its host as people read
// it}; null unless it is an http(s)
// address with a host.
Json blocked_detail(const url::Url& address);
// The "unreachable" event's payload: {"url", "host"} of a saved site's page
// that could not be loaded.
Json unreachable_report(const url::Url& address);
// "<host> · Brindle"
std::string site_title(std::string_view host);

// A page that has not begun to arrive after this long is stopped and the
// child is told. Long enough for a slow school network to answer a first
// request (TLS and a cold server included); short enough that a child does
// not give up on the spinner first.
inline constexpr std::chrono::seconds kLoadTimeout{15};

// How long Home gives the site's page to make way for the empty page before
// its engine process is ended. The empty page commits within a few
// milliseconds of Home, also on a busy machine; a page that is still there
// after this is holding on (it stops every load, or navigates itself again
// and again) and must not live on behind the home screen.
inline constexpr std::chrono::milliseconds kEmptyPageWait{400};

// A site opened from the interface screen leaves that screen in place until
// its first page commits, or this long at most (then the toolbar shows its
// spinner). A window drawn anew while the site loads holds the load back:
// the toolkit draws on the thread that also passes the site's answer on, so
// a local page took about 40 ms to commit instead of 11.
inline constexpr std::chrono::milliseconds kSiteShowWait{100};

class NavigationGuard : public Browser {
 public:
  // `layout` is the window's; `background` runs the loads of allowed
  // new-window requests after the hook has returned.
  NavigationGuard(SharedStore& shared, WebHost& host, Layout& layout, TaskPool& background);

  // The allow rule against the saved sites, under the store lock.
  bool allows(const url::Url& address);
  // Sends "blocked" for a refused address; a failure to send is ignored.
  void report_blocked(const url::Url& address);
  void report_blocked(std::string_view address);

  // Hooks of the content view, called with the address as the engine hands
  // it over.
  // The decision on a navigation (see navigation_verdict.hpp), against the
  // saved sites and the rule list in place; "blocked" is sent when it is
  // refused and reported here.
  Verdict on_content_navigation(std::string_view address, bool history);
  bool on_content_new_window(std::string_view address);  // always false
  // A load of the page itself has started (committed) or finished. A page
  // that the allow rule refuses is undone and reported instead.
  void on_content_page_load(std::string_view address, bool finished);
  // A load of the page itself failed: a refusal is reported with "blocked",
  // a saved site that could not be reached with "unreachable".
  void on_content_load_failed(std::string_view address, LoadFailure cause);
  // A load of the page itself has not committed within kLoadTimeout: it is
  // stopped, and a saved site's page is reported "unreachable" with the
  // reason "timeout".
  void on_content_load_stalled(std::string_view address);
  // A dialog of the page at `page_address`: asked of the child through the
  // "dialog" event while the child is on the page, otherwise answered at
  // once as the route says.
  DialogRoute on_content_dialog(DialogKind kind, std::string_view page_address,
                                std::string_view text, std::string_view value);

  Status open_in_content(const url::Url& address);

  // Whether a site's dialog waits for the child's answer on its card.
  bool dialog_waiting() const { return dialogs_.waiting(); }

  // The content rule list's state; the content view tells it of compiles.
  RuleList& rule_list() { return rule_list_; }

  // Commands.
  Answer open_site(const std::string& address) override;
  Answer navigate(const std::string& action) override;
  Answer show_interface(bool full) override;
  Answer answer_dialog(std::uint64_t id, bool accept,
                       const std::optional<std::string>& text) override;
  Answer focus_content() override;
  Answer prepare_site() override;

 private:
  void close_waiting_dialog();
  // Takes every page of a site out of the content view (Home): the empty
  // page, and the page's process ended if it has not made way in time.
  Status empty_content();
  void end_content_process();
  // The window changes to the toolbar over the site, if it waits to.
  void show_site();

  SharedStore& shared_;
  WebHost& host_;
  Layout& layout_;
  TaskPool& background_;
  RuleList rule_list_;
  PageDialogs dialogs_;
  // Home's empty page has been asked for and has not yet committed: the
  // number of that Home, or 0.
  std::uint64_t emptying_ = 0;
  std::uint64_t homes_ = 0;
  // The content view has been given a page, and with it an engine process.
  // Until a tile is about to be used it has none: about 60 MB not spent
  // while the child has not chosen.
  bool content_started_ = false;
  // A site opened from the interface screen waits to be shown: the number
  // of that opening, or 0.
  std::uint64_t showing_ = 0;
  std::uint64_t opens_ = 0;
};

}  // namespace brindle::host
