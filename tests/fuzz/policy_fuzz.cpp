// libFuzzer target: any text read as a system policy gives either faults,
// which put in force a policy that opens nothing and locks what it could, or
// a policy whose every site is one add_site would make, with no domain twice,
// and a PIN hash within the costs the PIN check accepts.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string_view>

#include "core/pin/pin_lock.hpp"
#include "core/policy/policy_file.hpp"
#include "core/sites/site_rules.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const brindle::policy::Parsed parsed = brindle::policy::parse_policy(text);
  if (!parsed.errors.empty()) {
    brindle::policy::Loaded loaded;
    loaded.state = brindle::policy::State::invalid;
    loaded.parsed = parsed;
    const brindle::Policy locked = brindle::policy::in_force(loaded);
    if (!locked.sites.empty() || locked.local_sites || locked.pin_hash || locked.kiosk != true ||
        !locked.locks_pin() || !locked.invalid) {
      std::abort();
    }
    return 0;
  }
  const brindle::Policy& policy = parsed.policy;
  if (policy.sites.size() > brindle::sites::kMaxSites) std::abort();
  std::set<std::string> domains;
  for (const brindle::Site& site : policy.sites) {
    const brindle::sites::Added again = brindle::sites::make_site(site.name, site.url);
    if (!again || again->domain != site.domain || !domains.insert(site.domain).second) std::abort();
  }
  if (policy.pin_hash && !brindle::pin::within_caps(*policy.pin_hash)) std::abort();
  return 0;
}
