/*
 * Keeps data.requests as a queue in order of last asking: ask takes out the entry it merges with,
 * or the front ones when the list is full, then appends at the back. Asked addresses are reduced
 * by page_host, so their domains compare directly with saved ones. The checks in ask precede the
 * first change, so a refused or already allowed address leaves the list as it was.
 */
#include "core/requests/requests.hpp"

#include <algorithm>
#include <limits>

#include "core/errors/error_codes.hpp"
#include "core/sites/page_host.hpp"
#include "core/text/utf8.hpp"
#include "core/url/url.hpp"

namespace brindle::requests {

namespace {

// The address as kept: without user information, which may hold a password
// and names nobody a parent needs to see.
std::string kept_address(const url::Url& address) {
  if (address.username().empty() && address.password().empty()) return address.href();
  return address.protocol() + "//" + address.host_and_port() + std::string(address.pathname()) +
         address.search() + address.hash();
}

// The saved site whose pages `host` belongs to, in list order.
std::optional<std::string> saved_site_of(std::string_view host, const std::vector<Site>& sites) {
  if (host.empty()) return std::nullopt;
  for (const Site& site : sites) {
    // The first match wins, not the closest: with example.org listed before games.example.org, a
    // page on games.example.org gives example.org.
    if (host_within(host, site.domain)) return site.domain;
  }
  return std::nullopt;
}

}  // namespace

Asked ask(Data& data, std::string_view address, std::string_view from, std::int64_t now) {
  const std::optional<url::Url> parsed = url::parse(address);
  if (!parsed) return Asked::failure(errors::address_invalid);
  if (parsed->scheme() != "http" && parsed->scheme() != "https") {
    return Asked::failure(errors::address_not_web);
  }
  const std::optional<std::string> domain = page_host(*parsed);
  if (!domain || domain->empty() || domain->size() > kMaxDomainBytes) {
    return Asked::failure(errors::address_invalid);
  }
  if (is_allowed(*parsed, data.sites)) return AskedFor{*domain, false};

  std::vector<Request>& list = data.requests;
  Request request{*domain, std::string(utf8::cut(kept_address(*parsed), kMaxUrlBytes)),
                  saved_site_of(from, data.sites), 1, now, now};
  const auto same = std::find_if(list.begin(), list.end(),
                                 [&](const Request& r) { return r.domain == *domain; });
  if (same != list.end()) {
    // Only the first time and the count survive a merge; address, page and last time come from
    // this asking. Both are copied before the erase invalidates `same`, and the count stops at its
    // maximum instead of wrapping to 0.
    request.first = same->first;
    request.count = same->count == std::numeric_limits<std::uint64_t>::max() ? same->count
                                                                             : same->count + 1;
    list.erase(same);
  } else if (list.size() >= kMaxRequests) {
    // The list is kept in the order of last asking.
    list.erase(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(list.size() - kMaxRequests + 1));
  }
  // A full list of 50 has lost 50 - 50 + 1 = 1 entry by now, one of 60 loses 11, so a new domain
  // ends at 50.
  list.push_back(std::move(request));
  return AskedFor{*domain, true};
}

bool dismiss(std::vector<Request>& list, std::string_view domain) {
  return std::erase_if(list, [&](const Request& r) { return r.domain == domain; }) > 0;
}

void forget_allowed(std::vector<Request>& list, const Site& site) {
  std::erase_if(list, [&](const Request& r) { return host_within(r.domain, site.domain); });
}

std::vector<Request> newest_first(const std::vector<Request>& list) {
  // Reversed first, so that the stable sort leaves the later of two entries with equal times in
  // front.
  std::vector<Request> out(list.rbegin(), list.rend());
  // A hand-edited file may hold them in any order.
  std::stable_sort(out.begin(), out.end(),
                   [](const Request& a, const Request& b) { return a.last > b.last; });
  return out;
}

}  // namespace brindle::requests
