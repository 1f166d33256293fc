#include "host/content_rules.hpp"

#include "core/commands/answer.hpp"

namespace brindle::host {

namespace {

bool plain_domain_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
}

bool ipv6_char(char c) {
  return (c >= 'a' && c <= 'f') || (c >= '0' && c <= '9') || c == ':' || c == '.';
}

// Escapes the few characters a saved domain may hold that mean something in
// a pattern; anything else has been ruled out before.
std::string escape(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c == '.' || c == '[' || c == ']') out += '\\';
    out += c;
  }
  return out;
}

}  // namespace

std::optional<std::string> domain_filter(const std::string& domain) {
  if (domain.empty()) return std::nullopt;
  if (domain.front() == '[') {
    if (domain.size() < 3 || domain.back() != ']') return std::nullopt;
    for (std::size_t i = 1; i + 1 < domain.size(); ++i) {
      if (!ipv6_char(domain[i])) return std::nullopt;
    }
  } else {
    for (const char c : domain) {
      if (!plain_domain_char(c)) return std::nullopt;
    }
  }
  // Scheme, then optional user information, which the allow rule ignores.
  std::string pattern = "^https?://([^/?#@]*@)?";
  // The page host drops one leading "www." from the address's host. For a
  // domain without one, that means: the host is the domain or ends with
  // "." and the domain. For a domain that itself begins with "www.", the
  // bare domain's own host loses its "www." and no longer matches, so only
  // hosts that end with "." and the domain do.
  if (domain.starts_with("www.")) {
    pattern += "[^/?#@:]*\\.";
  } else {
    pattern += "([^/?#@:]*\\.)?";
  }
  pattern += escape(domain);
  pattern += "[:/]";
  return pattern;
}

std::string content_rules_json(const std::vector<Site>& sites) {
  Json rules = Json::array();
  rules.push_back({{"trigger", {{"url-filter", ".*"}, {"resource-type", {"document"}}}},
                   {"action", {{"type", "block"}}}});
  for (const Site& site : sites) {
    if (auto filter = domain_filter(site.domain)) {
      rules.push_back({{"trigger", {{"url-filter", *filter}, {"resource-type", {"document"}}}},
                       {"action", {{"type", "ignore-previous-rules"}}}});
    }
  }
  return rules.dump();
}

}  // namespace brindle::host
