#pragma once
// Keeps the child's daily browsing time: counts while a site is on screen,
// writes the count now and then, tells the page when the notice begins and
// when time is over, and then takes the site away as Home does.

#include <functional>
#include <optional>
#include <cstdint>

#include "core/allowance/allowance.hpp"
#include "core/commands/services.hpp"
#include "core/store/store.hpp"
#include "core/time/clock.hpp"
#include "host/layout.hpp"
#include "host/web_host.hpp"

namespace brindle::host {

class TimeKeeper {
 public:
  // `site_asking` tells whether a site's dialog waits for the child on its
  // card: the site is still in use then, though the interface covers it.
  TimeKeeper(SharedStore& shared, WebHost& host, Layout& layout, Browser& browser,
             const Clock& clock, std::function<bool()> site_asking = {});

  // Called about once a second. `window_seen` is false while the window is
  // minimised or otherwise out of sight.
  void tick(bool window_seen);
  // The program ends normally: the last seconds are written.
  void end();

 private:
  // What the page is told about when it changes.
  struct Shown {
    bool on = false;  // off until told otherwise
    bool notice = false;
    bool over = false;
    allowance::Day day = 0;
    std::uint64_t limit = 0;  // seconds, given time included

    bool operator==(const Shown&) const = default;
  };

  SharedStore& shared_;
  WebHost& host_;
  Layout& layout_;
  Browser& browser_;
  std::function<bool()> site_asking_;
  allowance::Meter meter_;
  Shown shown_;
};

}  // namespace brindle::host
