/*
 * Reduces an address to a host in one comparable form and matches it against the saved domains.
 * host_within compares bytes as given, so both sides must already be in the form page_host
 * returns.
 */
#include "core/sites/page_host.hpp"

namespace brindle {

std::string normalise_domain(std::string_view host) {
  std::string out(host);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (out.starts_with("www.")) out.erase(0, 4);
  return out;
}

std::optional<std::string> page_host(const url::Url& address) {
  switch (address.host_kind()) {
    case url::HostKind::domain:
    case url::HostKind::opaque:
      return normalise_domain(address.hostname());
    case url::HostKind::ipv4:
    case url::HostKind::ipv6:
      return address.host();
    case url::HostKind::empty:
    case url::HostKind::none:
      return std::nullopt;
  }
  return std::nullopt;
}

bool host_within(std::string_view host, std::string_view domain) {
  if (host == domain) return true;
  // The dot keeps out mere suffixes: for notexample.org and example.org, index 14 - 11 - 1 = 2
  // holds 't', so it is no subdomain.
  return host.size() > domain.size() && host.ends_with(domain) &&
         host[host.size() - domain.size() - 1] == '.';
}

bool is_allowed(const url::Url& address, const std::vector<Site>& sites) {
  const std::string_view scheme = address.scheme();
  // The whole address must match, so about:blank#x is refused.
  if (scheme == "about") return address.href() == "about:blank";
  if (scheme != "http" && scheme != "https") return false;
  const std::optional<std::string> host = page_host(address);
  if (!host) return false;
  for (const Site& site : sites) {
    if (host_within(*host, site.domain)) return true;
  }
  return false;
}

}  // namespace brindle
