#include "core/commands/snapshot_json.hpp"

#include <mutex>
#include <vector>

#include "core/allowance/today.hpp"
#include "core/allowance/weekend.hpp"
#include "core/pin/pin_lock.hpp"
#include "core/sites/display_domain.hpp"

namespace brindle {

namespace {

Json weekday_list(const allowance::WeekendDays& days) {
  Json out = Json::array();
  for (unsigned d = 0; d < 7; ++d) {
    if (days.test(d)) out.push_back(d);
  }
  return out;
}

}  // namespace

Json site_json(const Site& site) {
  Json out = Json::object();
  out["name"] = site.name;
  out["url"] = site.url;
  out["domain"] = site.domain;
  return out;
}

// For showing only, after the stored fields: the domain as people read it,
// and whether a label that could deceive keeps it in its coded form.
void add_shown_domain(Json& out, std::string_view domain) {
  const sites::DisplayDomain shown = sites::display_domain(domain);
  out["shown"] = shown.text;
  out["coded"] = shown.coded;
}

Json request_json(const Request& request) {
  Json out = Json::object();
  out["domain"] = request.domain;
  add_shown_domain(out, request.domain);
  out["url"] = request.url;
  out["from"] = request.from ? Json(*request.from) : Json(nullptr);
  out["count"] = request.count;
  out["first"] = request.first;
  out["last"] = request.last;
  return out;
}

Json policy_json(const Policy& policy) {
  if (policy == Policy{}) return nullptr;
  const auto optional = [](const std::optional<std::string>& value) {
    return value ? Json(*value) : Json(nullptr);
  };
  Json sites = Json::array();
  for (const Site& site : policy.sites) sites.push_back(site.domain);
  Json out = Json::object();
  out["sites"] = std::move(sites);
  out["localSites"] = policy.local_sites;
  out["pin"] = policy.locks_pin();
  out["theme"] = optional(policy.theme);
  out["skin"] = optional(policy.colours);
  out["ignored"] = optional(policy.ignored);
  out["invalid"] = optional(policy.invalid);
  return out;
}

Json allowance_json(const Store& store, const Clock& clock) {
  const std::optional<allowance::Today> today = allowance::today(store, clock);
  if (!today) return nullptr;
  const Allowance& a = *store.data.allowance;
  const allowance::Status& s = today->status;
  Json out = Json::object();
  out["schoolMinutes"] = a.school;
  out["weekendMinutes"] = a.weekend;
  out["weekendDays"] = weekday_list(today->weekend);
  out["today"] = allowance::weekday(today->day);
  out["usedSeconds"] = s.used;
  out["leftSeconds"] = s.left;
  out["extraMinutes"] = today->extra;
  out["notice"] = s.notice;
  out["over"] = s.over;
  out["resumeInDays"] = s.resume_in_days ? Json(*s.resume_in_days) : Json(nullptr);
  return out;
}

Json state_snapshot(SharedStore& shared, const Clock& clock, bool kiosk_on_desktop) {
  std::vector<Site> sites;
  bool has_pin = false;
  Json language;  // null when none is stored
  std::uint64_t locked = 0;
  std::size_t requests = 0;
  std::uint32_t tries_left = pin::kAttemptsBeforeLock;
  Policy policy;
  Json allowance;
  Json weekend;
  {
    std::lock_guard hold(shared.lock);
    const Store& store = shared.store;
    sites = allowed_sites(store);
    has_pin = pin_hash_in_force(store).has_value();
    if (const std::optional<std::string>& chosen = language_in_force(store)) language = *chosen;
    locked = pin::locked_seconds(store, clock);
    requests = store.data.requests.size();
    tries_left = store.failed_attempts >= pin::kAttemptsBeforeLock
                     ? 0
                     : pin::kAttemptsBeforeLock - store.failed_attempts;
    policy = store.policy;
    allowance = allowance_json(store, clock);
    weekend = weekday_list(allowance::weekend_days(language_in_force(store)));
  }
  Json snapshot = Json::object();
  Json list = Json::array();
  for (const Site& site : sites) {
    Json shown = site_json(site);
    add_shown_domain(shown, site.domain);
    list.push_back(std::move(shown));
  }
  snapshot["sites"] = std::move(list);
  snapshot["hasPin"] = has_pin;
  snapshot["language"] = std::move(language);
  snapshot["lockedSeconds"] = locked;
  // Only a count: what was asked for is the parent's to see.
  snapshot["requestCount"] = requests;
  snapshot["kioskOnDesktop"] = kiosk_on_desktop;
  // Wrong PINs the parent may still type before the lock-out, so that the
  // prompt can warn before the last one.
  snapshot["pinTriesLeft"] = tries_left;
  snapshot["policy"] = policy_json(policy);
  snapshot["allowance"] = std::move(allowance);
  // Also while the limit is off, so that a parent sees them before turning it on.
  snapshot["weekendDays"] = std::move(weekend);
  return snapshot;
}

}  // namespace brindle
