/*
 * Combines the administrator's policy with the local data to answer which sites, PIN hash and
 * language apply, and passes the local data on to be saved. The functions take no lock and hand
 * out references or pointers into the Store, so the caller must keep it locked and unchanged while
 * using them.
 */
#include "core/store/store.hpp"

#include <algorithm>

#include "core/errors/error_codes.hpp"
#include "core/store/settings_file.hpp"

namespace brindle {

std::vector<Site> allowed_sites(const Store& store) {
  std::vector<Site> sites = store.policy.sites;
  if (!store.policy.local_sites) return sites;
  for (const Site& site : store.data.sites) {
    // On a shared domain the policy's entry wins, name and url included.
    if (!set_by_policy(store, site.domain)) sites.push_back(site);
  }
  return sites;
}

namespace {
bool merges(const Store& store) {
  return !store.policy.sites.empty() || !store.policy.local_sites;
}
}  // namespace

SitesInForce::SitesInForce(const Store& store) : list_(&store.data.sites) {
  if (merges(store)) {
    merged_ = allowed_sites(store);
    // list_ now points into this very object, so a member-wise copy would point at the original's
    // merged_; hence the deleted copy operations.
    list_ = &merged_;
  }
}

bool set_by_policy(const Store& store, std::string_view domain) {
  return std::any_of(store.policy.sites.begin(), store.policy.sites.end(),
                     [&](const Site& s) { return s.domain == domain; });
}

const std::optional<std::string>& pin_hash_in_force(const Store& store) {
  return store.policy.pin_hash ? store.policy.pin_hash : store.data.pin_hash;
}

const std::optional<std::string>& language_in_force(const Store& store) {
  // The reverse order of the PIN hash: here the local value beats the policy's.
  return store.data.language ? store.data.language : store.policy.language;
}

StatusOf<std::string_view> save_store(const Store& store) {
  // An empty status means success.
  if (save_settings(store.path, store.data)) return std::nullopt;
  return errors::save_failed;
}

}  // namespace brindle
