// libFuzzer target: any bytes as the name and the address of a new site.
// Every input must give a site or an error code; a site must keep the
// settings file loadable (valid UTF-8, a domain that passes the rules again).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/sites/site_rules.hpp"
#include "core/store/settings_file.hpp"
#include "core/text/utf8.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  // name NUL address
  const std::size_t split = input.find('\0');
  const std::string_view name = split == std::string_view::npos ? "" : input.substr(0, split);
  const std::string_view address =
      split == std::string_view::npos ? input : input.substr(split + 1);

  const brindle::sites::Added made = brindle::sites::make_site(name, address);
  if (made) {
    const brindle::Site& site = *made;
    if (!brindle::utf8::is_valid(site.name) || site.domain.empty() || site.url.empty()) abort();
    // What is saved loads back unchanged.
    brindle::Data d;
    d.sites.push_back(site);
    if (!(brindle::parse_settings(brindle::settings_text(d)) == d)) abort();
    // The stored url is itself an address that gives the same domain, if it
    // is no longer than a typed address may be; percent-encoding can make it
    // longer, and then, typed, it is refused as too long.
    const brindle::sites::Added again = brindle::sites::make_site("", site.url);
    if (again ? again->domain != site.domain
                   : site.url.size() <= brindle::sites::kMaxAddressBytes ||
                         again.error() != "address_invalid") {
      abort();
    }
  } else if (made.error().empty()) {
    abort();
  }
  return 0;
}
