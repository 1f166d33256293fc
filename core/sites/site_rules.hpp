#pragma once
// Turning a typed address into a saved site, and keeping the list.
// Both commands run on a Store whose lock the caller holds.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/errors/result.hpp"
#include "core/pin/pin_lock.hpp"
#include "core/store/store.hpp"

namespace brindle::sites {

inline constexpr std::size_t kMaxSites = 200;
inline constexpr std::size_t kMaxNameLength = 40;  // Unicode scalar values
// Longest typed address, in bytes after trimming, as browsers and servers
// commonly cap addresses; longer ones answer "address_invalid".
inline constexpr std::size_t kMaxAddressBytes = 2048;
// Longest start URL as serialised. Percent-encoding and international domain
// names can lengthen an address; one that grows beyond this answers
// "address_invalid" too. The domain is part of it, so it is no longer.
inline constexpr std::size_t kMaxUrlBytes = 4096;

// The site, or an error code.
using Added = Result<Site, std::string_view>;

// Checks the PIN, derives the site from the address and name, appends it and
// saves. Nothing but the PIN counters changes on a failure before the save.
Added add_site(Store& store, std::string_view pin, std::string_view name,
               std::string_view address, const Clock& clock);

// Checks the PIN, removes every site with exactly this domain and saves,
// also when nothing was removed.
pin::Outcome remove_site(Store& store, std::string_view pin, std::string_view domain,
                         const Clock& clock);

// The site for an address and name, or an address error code; no PIN, no
// list checks. Exposed for tests and the fuzzer.
Added make_site(std::string_view name, std::string_view address);

}  // namespace brindle::sites
