#pragma once
// A child's requests for refused sites: recorded only when the child presses
// "Ask a parent", one per domain, at most kMaxRequests, until a parent adds
// the site or dismisses the request. The list lives in Data and is saved
// with it; the caller holds the store lock.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/errors/result.hpp"
#include "core/sites/site_rules.hpp"
#include "core/store/store.hpp"

namespace brindle::requests {

inline constexpr std::size_t kMaxRequests = 50;
// The kept address is cut to this many bytes; the domain alone is what a
// parent decides on.
inline constexpr std::size_t kMaxUrlBytes = 2048;
// The longest domain kept: the longest name DNS can resolve. Longer hosts
// answer "address_invalid".
inline constexpr std::size_t kMaxDomainBytes = 253;
// The site the child was on is a saved site's domain.
inline constexpr std::size_t kMaxFromBytes = sites::kMaxUrlBytes;

// What asking gave: the request's domain and whether it was recorded, or an
// address error code.
struct AskedFor {
  std::string domain;
  bool recorded = false;  // false when the address is allowed already
};
using Asked = Result<AskedFor, std::string_view>;

// Records a request for the refused `address`, asked at `now` while the
// child was on the page host `from` (empty when none). A request for a
// domain already asked for is merged into it and becomes the newest; a new
// one beyond kMaxRequests replaces the one asked for longest ago. An address
// that the saved sites allow records nothing. Does not save.
Asked ask(Data& data, std::string_view address, std::string_view from, std::int64_t now);

// Removes the request for exactly this domain; true when there was one.
bool dismiss(std::vector<Request>& list, std::string_view domain);

// Removes the requests that `site` now allows (its domain and subdomains).
void forget_allowed(std::vector<Request>& list, const Site& site);

// The newest first.
std::vector<Request> newest_first(const std::vector<Request>& list);

}  // namespace brindle::requests
