// url-parse-lines: reads one JSON [input, base-or-null] per line on stdin and
// prints one JSON line per input: the href and components, or
// {"failure":true}. Used by diff.mjs to compare with Node's URL.
#include <iostream>
#include <string>

#include <nlohmann/json.hpp>

#include "core/url/url.hpp"

int main() {
  std::ios::sync_with_stdio(false);
  std::string line;
  while (std::getline(std::cin, line)) {
    nlohmann::json out;
    try {
      const auto request = nlohmann::json::parse(line);
      const std::string input = request.at(0);
      std::optional<brindle::url::Url> base;
      bool ok = true;
      if (!request.at(1).is_null()) {
        base = brindle::url::parse(request.at(1).get<std::string>());
        ok = base.has_value();
      }
      const auto url = ok ? brindle::url::parse(input, base ? &*base : nullptr) : std::nullopt;
      if (!url) {
        out = {{"failure", true}};
      } else {
        out = {{"href", url->href()},
               {"protocol", url->protocol()},
               {"username", url->username()},
               {"password", url->password()},
               {"host", url->host_and_port()},
               {"hostname", url->hostname()},
               {"port", url->port()},
               {"pathname", url->pathname()},
               {"search", url->search()},
               {"hash", url->hash()},
               {"origin", url->origin()}};
      }
    } catch (const nlohmann::json::exception& e) {
      out = {{"error", e.what()}};
    }
    std::cout << out.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
  }
  return 0;
}
