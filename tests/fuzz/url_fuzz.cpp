// libFuzzer target for the URL parser. The data is parsed on its own; if it
// holds a NUL byte, the part before it is also used as a base for the part
// after it. Any URL that parses must serialise to an href that parses back to
// the same href.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/url/url.hpp"

namespace {

void check(const brindle::url::Url& url) {
  const std::string href = url.href();
  const auto again = brindle::url::parse(href);
  if (!again || again->href() != href) std::abort();
  // Touch every accessor.
  volatile size_t sink = url.protocol().size() + url.username().size() + url.password().size() +
                         url.host_and_port().size() + url.pathname().size() +
                         url.search().size() + url.hash().size() + url.origin().size() +
                         url.port().size() + url.ipv6_compressed().size();
  (void)sink;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view all(reinterpret_cast<const char*>(data), size);
  if (const auto url = brindle::url::parse(all)) check(*url);

  const size_t nul = all.find('\0');
  if (nul != std::string_view::npos) {
    if (const auto base = brindle::url::parse(all.substr(0, nul))) {
      if (const auto url = brindle::url::parse(all.substr(nul + 1), &*base)) check(*url);
    }
  }
  return 0;
}
