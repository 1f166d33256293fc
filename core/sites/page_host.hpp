#pragma once
// The host of an address in the form of a saved site's domain, and the rule
// that decides whether the content view may show an address.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/store/store.hpp"
#include "core/url/url.hpp"

namespace brindle {

// ASCII letters lower-cased, then one leading "www." removed.
std::string normalise_domain(std::string_view host);

// A domain host normalised as above; IPv4 dotted; IPv6 "[compressed]";
// nothing for an address without a host (about:, data:, mailto:, file:///).
std::optional<std::string> page_host(const url::Url& address);

// True when `host` is `domain` or a subdomain of it at any depth.
bool host_within(std::string_view host, std::string_view domain);

// about:blank, or an http(s) address whose page host lies within a saved
// domain, in list order.
bool is_allowed(const url::Url& address, const std::vector<Site>& sites);

}  // namespace brindle
