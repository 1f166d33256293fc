#include "host/interface_page.hpp"

#include "core/url/url.hpp"

namespace brindle::host {

bool is_our_page(std::string_view address) {
  const std::optional<url::Url> parsed = url::parse(address);
  return parsed && parsed->scheme() == kInterfaceScheme && parsed->host() == kInterfaceHost &&
         parsed->username().empty() && parsed->password().empty() && !parsed->port_number();
}

}  // namespace brindle::host
