#pragma once
// The in-memory state of the program and the lock that guards it.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/errors/status.hpp"
#include "core/time/clock.hpp"

namespace brindle {

// One saved site; the member order is also the order on disk and on the wire.
struct Site {
  std::string name;
  std::string url;
  std::string domain;

  bool operator==(const Site&) const = default;
};

// A child's request for a refused site, kept until a parent adds the site or
// dismisses it; one per domain. The member order is the order on disk.
struct Request {
  std::string domain;               // as a saved site's domain would be
  std::string url;                  // the refused address, cut to requests::kMaxUrlBytes
  std::optional<std::string> from;  // domain of the saved site the child was on
  std::uint64_t count = 1;          // how many times the child asked
  std::int64_t first = 0;           // seconds since 1970, UTC
  std::int64_t last = 0;

  bool operator==(const Request&) const = default;
};

// The daily browsing time a parent allows, and the count of one day.
struct Allowance {
  std::uint32_t school = 0;   // minutes on school days
  std::uint32_t weekend = 0;  // minutes on weekend days
  std::int64_t day = 0;       // the local day of the count, days since 1970
  std::uint64_t used = 0;     // seconds counted on that day
  std::uint32_t extra = 0;    // minutes a parent gave on that day

  bool operator==(const Allowance&) const = default;
};

// Longest language code kept; longer or empty ones mean "follow the computer".
inline constexpr std::size_t kMaxLanguageBytes = 16;

// What brindle.json keeps.
struct Data {
  std::vector<Site> sites;
  std::optional<std::string> pin_hash;
  std::optional<std::string> language;
  std::vector<Request> requests;  // oldest first by their last asking
  std::optional<Allowance> allowance;  // none: browsing time is not limited

  bool operator==(const Data&) const = default;
};

// What the computer's administrator set in the system policy file, as far
// as it is in force; empty (and local_sites true) when there is none.
struct Policy {
  std::vector<Site> sites;  // always allowed; shown locked
  bool local_sites = true;  // false: the local list is neither used nor added to
  std::optional<std::string> pin_hash;  // replaces the local PIN
  // Defaults for the interface; a parent's own choice comes first.
  std::optional<std::string> language;
  std::optional<std::string> theme;
  std::optional<std::string> colours;
  std::optional<bool> kiosk;
  // Set when a policy file is there but is not used, and why, for the
  // parent's screen: ignored when it cannot be trusted; invalid when it is
  // the administrators' but broken, which locks what it could have set.
  std::optional<std::string> ignored;
  std::optional<std::string> invalid;

  // The PIN is the administrator's, not to be set or changed here: the
  // policy sets one, or it is broken and might have.
  bool locks_pin() const { return pin_hash.has_value() || invalid.has_value(); }

  bool operator==(const Policy&) const = default;
};

struct Store {
  std::filesystem::path path;  // the settings file; fixed at start-up
  Data data;
  // PIN lock-out; memory only, so every start begins unlocked.
  std::uint32_t failed_attempts = 0;
  std::optional<MonoInstant> locked_until;
  Policy policy;  // read once at start-up; never saved
};

// The sites the child may open: the policy's, then the local ones whose
// domain the policy does not already hold (none when the list is locked).
// Every allow decision uses this one list.
std::vector<Site> allowed_sites(const Store& store);

// The same list for one decision under the store's lock. Without a policy
// list to merge (the usual case) it is the local list itself, so that the
// navigation guard copies nothing per decision; otherwise the merged copy.
// Valid while the lock is held and the store unchanged.
class SitesInForce {
 public:
  explicit SitesInForce(const Store& store);
  SitesInForce(const SitesInForce&) = delete;
  SitesInForce& operator=(const SitesInForce&) = delete;
  const std::vector<Site>& list() const { return *list_; }

 private:
  std::vector<Site> merged_;
  const std::vector<Site>* list_;
};

// True when the domain is one of the policy's sites.
bool set_by_policy(const Store& store, std::string_view domain);

// The PIN hash that the checks use: the policy's when it sets one.
const std::optional<std::string>& pin_hash_in_force(const Store& store);

// The language chosen: the parent's own, else the policy's default; none
// means the computer's. The interface and the weekend days both follow it.
const std::optional<std::string>& language_in_force(const Store& store);

// Saves the Store's Data to its settings file; "save_failed" on any failure.
StatusOf<std::string_view> save_store(const Store& store);

// The one store lock. Not re-entrant; no other lock is taken while holding it.
struct SharedStore {
  std::mutex lock;
  Store store;
};

}  // namespace brindle
