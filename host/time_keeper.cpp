#include "host/time_keeper.hpp"

#include <mutex>

#include "core/allowance/today.hpp"
#include "core/commands/snapshot_json.hpp"
#include "host/config.hpp"

namespace brindle::host {

TimeKeeper::TimeKeeper(SharedStore& shared, WebHost& host, Layout& layout, Browser& browser,
                       const Clock& clock, std::function<bool()> site_asking)
    : shared_(shared),
      host_(host),
      layout_(layout),
      browser_(browser),
      site_asking_(std::move(site_asking)),
      meter_(clock) {}

void TimeKeeper::tick(bool window_seen) {
  // The toolbar state is the one in which a site is on screen; a card with
  // the site's own question covers it, and the site is in use all the same.
  const bool site_in_use = !layout_.interface_full() || (site_asking_ && site_asking_());
  const bool counting = window_seen && site_in_use;
  Shown shown;
  Json report;
  {
    std::lock_guard hold(shared_.lock);
    Store& store = shared_.store;
    if (store.data.allowance) {
      if (meter_.advance(*store.data.allowance, counting)) {
        // A failed write is tried again a minute later, not every second.
        save_store(store);
        meter_.saved(*store.data.allowance);
      }
      const allowance::Today today = *allowance::today(store, meter_.clock());
      shown = {true, today.status.notice, today.status.over, today.day, today.status.limit};
      report = allowance_json(store, meter_.clock());
    } else {
      // Turned off: a later turn on starts a new stretch.
      meter_.forget();
    }
  }
  const bool over = shown.over;
  const bool became_over = over && !shown_.over;
  if (shown != shown_) {
    shown_ = shown;
    host_.emit_to_interface("allowance", report);  // a page not yet up reads get_state
  }
  // Nothing of the site keeps running once time is over, also when the page
  // asks for the toolbar again.
  if (became_over || (over && site_in_use)) {
    browser_.navigate("home");
    // The stretch ends with the site gone, not at the next tick.
    std::lock_guard hold(shared_.lock);
    if (shared_.store.data.allowance) meter_.advance(*shared_.store.data.allowance, false);
  }
}

void TimeKeeper::end() {
  std::lock_guard hold(shared_.lock);
  Store& store = shared_.store;
  if (!store.data.allowance) return;
  meter_.advance(*store.data.allowance, false);
  save_store(store);
}

}  // namespace brindle::host
