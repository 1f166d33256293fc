#include "core/sites/site_rules.hpp"

#include <unicode/uchar.h>

#include <algorithm>

#include "core/errors/error_codes.hpp"
#include "core/requests/requests.hpp"
#include "core/sites/display_domain.hpp"
#include "core/sites/name_cut.hpp"
#include "core/sites/page_host.hpp"
#include "core/text/utf8.hpp"
#include "core/url/url.hpp"

namespace brindle::sites {

namespace {

// Strips every Unicode White_Space character from both ends.
std::u32string_view trim(std::u32string_view text) {
  const auto space = [](char32_t c) { return u_isUWhiteSpace(static_cast<UChar32>(c)) != 0; };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  return text;
}

// The first label of the domain as people read it, first letter in title
// case: "xn--bcher-kva.example" is "Bücher", "ß.example" is "Ss". A label
// shown in its coded form gives a name in that form.
std::string derived_name(std::string_view domain) {
  const std::string shown = display_domain(domain).text;
  return title_first(std::string_view(shown).substr(0, shown.find('.')));
}

}  // namespace

Added make_site(std::string_view name, std::string_view address) {
  // As scalar values, with U+FFFD for what is not UTF-8, so that whatever is
  // stored stays valid UTF-8 and the file stays loadable.
  const std::u32string typed = utf8::decode(address);
  const std::u32string_view trimmed = trim(typed);
  if (trimmed.empty()) return Added::failure(errors::address_empty);

  std::string text = utf8::encode(trimmed);
  // No real address is this long; refusing it here keeps every saved file
  // small enough to load again.
  if (text.size() > kMaxAddressBytes) return Added::failure(errors::address_invalid);
  if (text.find("://") == std::string::npos) text.insert(0, "https://");

  const std::optional<url::Url> parsed = url::parse(text);
  if (!parsed) return Added::failure(errors::address_invalid);
  std::string href = parsed->href();
  if (href.size() > kMaxUrlBytes) return Added::failure(errors::address_invalid);
  if (parsed->scheme() != "http" && parsed->scheme() != "https") {
    return Added::failure(errors::address_not_web);
  }

  std::string domain;
  switch (parsed->host_kind()) {
    case url::HostKind::ipv4:
    case url::HostKind::ipv6:
      domain = parsed->host();
      break;
    case url::HostKind::domain:
      domain = normalise_domain(parsed->hostname());
      if (domain.empty() || domain.find('.') == std::string::npos || domain.front() == '.' ||
          domain.back() == '.') {
        return Added::failure(errors::address_too_broad);
      }
      break;
    default:
      return Added::failure(errors::address_invalid);
  }

  const std::u32string typed_name = utf8::decode(name);
  const std::u32string_view trimmed_name = trim(typed_name);
  std::string site_name = trimmed_name.empty()
                              ? derived_name(domain)
                              : utf8::encode(shortened_name(trimmed_name, kMaxNameLength));
  return Site{std::move(site_name), std::move(href), std::move(domain)};
}

Added add_site(Store& store, std::string_view pin, std::string_view name,
               std::string_view address, const Clock& clock) {
  if (!store.policy.local_sites) return Added::failure(errors::list_by_policy);
  if (auto failed = pin::verify_pin(store, pin, clock)) return Added::failure(*failed);
  Added made = make_site(name, address);
  if (!made) return made;
  std::vector<Site>& sites = store.data.sites;
  const bool exists = std::any_of(sites.begin(), sites.end(),
                                  [&](const Site& s) { return s.domain == made->domain; });
  if (exists || set_by_policy(store, made->domain)) return Added::failure(errors::site_exists);
  if (sites.size() >= kMaxSites) return Added::failure(errors::too_many_sites);
  sites.push_back(*made);
  // The child's requests that the new site answers are done with.
  requests::forget_allowed(store.data.requests, *made);
  // A failed save keeps the site in memory; the answer says it was not saved.
  if (auto failed = save_store(store)) return Added::failure(*failed);
  return made;
}

pin::Outcome remove_site(Store& store, std::string_view pin, std::string_view domain,
                         const Clock& clock) {
  if (set_by_policy(store, domain)) return errors::site_by_policy;
  if (auto failed = pin::verify_pin(store, pin, clock)) return failed;
  std::erase_if(store.data.sites, [&](const Site& s) { return s.domain == domain; });
  return save_store(store);
}

}  // namespace brindle::sites
