#pragma once
// What the program does with each thing the engine tells it about the content
// view and the interface view, decided without the engine. The backend only
// translates the engine's signals into these calls and carries out the
// answer, so the tests and the benchmark exercise what ships.
//
// The engine's navigation decision does not say whether a frame or the page
// itself navigates. Refusals are therefore split: what the content rule list
// refuses is let through the decision, the list refuses it in its frame, and
// the engine reports a refused page (and only a page) as a failed load; that
// is when "blocked" is sent, so a page's own odd frames stay silent. What the
// list cannot be trusted with (nothing in place yet, a stale list that would
// let it through, moves in history that the page cache may serve without
// asking the list) is cancelled in the decision and reported. A page that
// commits although the allow rule refuses it is undone and reported.

#include <optional>
#include <string_view>
#include <vector>

#include "core/store/store.hpp"

namespace brindle::host {

enum class Verdict {
  use,                // the engine loads it
  refuse_silently,    // cancelled, nothing to report
  refuse_and_report,  // cancelled, "blocked" for the page
  leave_to_rules,     // let through to the content rule list, which refuses it
};

// The decision on a navigation of the content view. `history`: a move back or
// forward. `rules`: the saved sites the rule list in place was made from,
// nothing while no list is in place.
Verdict navigation_verdict(std::string_view address, bool history, const std::vector<Site>& saved,
                           const std::vector<Site>* rules);

// Whether the rule list made from `rules` refuses a document at `address`
// (an address the engine has serialised). It lets through the saved sites and
// the engine's own PDF viewer.
bool rules_refuse(std::string_view address, const std::vector<Site>& rules);

// A document that became the content view's page: may it stay?
bool page_may_stay(std::string_view address, const std::vector<Site>& saved);

// Why the engine says a load of the page itself failed: the rule list
// refused it; the site could not be reached (no network, no such name, a
// refused connection, a bad certificate); or anything that is no failure of
// the site's (a cancelled load, the navigation decision's own refusal).
enum class LoadFailure { blocked_by_rules, unreachable, other };
// What the interface hears of a failed load: "blocked" for a refusal,
// "unreachable" for a saved site that could not be opened, or nothing.
enum class FailureReport { none, blocked, unreachable };
FailureReport failure_report(std::string_view address, LoadFailure cause,
                             const std::vector<Site>& saved);

// The content view's context menu is built from what may stay: moving in
// the history, copying and pasting, following a link as a click would,
// copying a link's or an image's address, playing and muting media. All
// else (new windows, saving files, and whatever the engine offers later) is
// left out.
enum class MenuItem {
  back,
  forward,
  stop,
  reload,
  copy,
  paste,
  select_all,
  open_link,
  copy_link_address,
  copy_image_address,
  media_play,
  media_pause,
  media_mute,
  separator,
  other,
};

// Which items of a menu stay, in order: the allowed ones, with a separator
// only where it parts two kept items.
std::vector<bool> kept_menu_items(const std::vector<MenuItem>& items);

}  // namespace brindle::host
