#pragma once
// The snapshot of the state as the interface page reads it, and the JSON
// views of its parts that other answers and events share.

#include <string_view>

#include "core/commands/answer.hpp"
#include "core/store/store.hpp"
#include "core/time/clock.hpp"

namespace brindle {

// A Site as a JSON object with "name", "url" and "domain" in this order.
Json site_json(const Site& site);

// The domain as people read it, "shown", and "coded", true when a label
// that could deceive keeps the stored form; added after a record's own keys.
void add_shown_domain(Json& out, std::string_view domain);

// What the system policy sets, for the manage screen: "sites" (the locked
// domains), "localSites", "pin" (whether it sets the PIN), "theme", "skin"
// (the colours), and "ignored" or "invalid" with why a file there is not
// used. Null without a policy file.
Json policy_json(const Policy& policy);

// The allowance as the page gets it (null when off): "schoolMinutes",
// "weekendMinutes", "weekendDays" (0 Sunday ... 6 Saturday), "today" (the
// weekday), "usedSeconds", "leftSeconds", "extraMinutes", "notice", "over",
// "resumeInDays" (null when no day allows time). The caller holds the lock.
Json allowance_json(const Store& store, const Clock& clock);

// A child's request as the page gets it: "domain", "shown", "coded", "url", "from", "count", "first", "last".
Json request_json(const Request& request);

// The answer of get_state: "sites", "hasPin", "language", "lockedSeconds",
// "requestCount", "kioskOnDesktop", "pinTriesLeft", "policy", "allowance",
// "weekendDays". Takes the lock itself.
Json state_snapshot(SharedStore& shared, const Clock& clock, bool kiosk_on_desktop);

}  // namespace brindle
