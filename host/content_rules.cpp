#include "host/content_rules.hpp"

#include "core/commands/answer.hpp"

namespace brindle::host {

namespace {

// A character that can stand in the serialised host of an http(s) address
// whose host is a domain: printable ASCII, lower case, none of the forbidden
// domain code points. The rest never occurs in a page host, so a domain
// holding one matches nothing anyway.
bool domain_char(char c) {
  if (c < 0x21 || c > 0x7E || (c >= 'A' && c <= 'Z')) return false;
  switch (c) {
    case '#': case '%': case '/': case ':': case '<': case '>': case '?':
    case '@': case '[': case '\\': case ']': case '^': case '|':
      return false;
    default:
      return true;
  }
}

// The RFC 5952 text inside the brackets of an IPv6 page host.
bool ipv6_char(char c) {
  return (c >= 'a' && c <= 'f') || (c >= '0' && c <= '9') || c == ':';
}

// A literal for the pattern: the characters with a meaning in the rule
// syntax get a backslash; the others stand for themselves.
std::string literal(const std::string& text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '.': case '*': case '+': case '?': case '(': case ')': case '[': case ']':
      case '{': case '}': case '$': case '^': case '|': case '\\':
        out += '\\';
        break;
      default:
        break;
    }
    out += c;
  }
  return out;
}

}  // namespace

std::optional<std::string> domain_filter(const std::string& domain) {
  if (domain.empty()) return std::nullopt;
  const bool ipv6 = domain.front() == '[';
  if (ipv6) {
    if (domain.size() < 3 || domain.back() != ']') return std::nullopt;
    for (std::size_t i = 1; i + 1 < domain.size(); ++i) {
      if (!ipv6_char(domain[i])) return std::nullopt;
    }
  } else {
    for (const char c : domain) {
      if (!domain_char(c)) return std::nullopt;
    }
  }
  // A serialised http(s) address is: scheme "://", then user information
  // ending in its only raw "@" (it can hold no raw "/", "?", "#" or "@", but
  // a ":" that looks like a port), then the host, then ":" and digits when
  // the port is not the default, then a path that always starts with "/".
  // The host is therefore pinned between the user information (or "://")
  // and an optional port followed by the first "/".
  std::string pattern = "^https?://([^/?#@]*@)?";
  if (ipv6) {
    // No host ends with "." and a bracketed address.
  } else if (domain.starts_with("www.")) {
    // The page host drops one leading "www.", so the bare domain's own host
    // loses it and no longer matches: only hosts ending in "." + domain do.
    pattern += "[^/?#@:]*\\.";
  } else {
    // The domain itself, its "www." form, or any subdomain.
    pattern += "([^/?#@:]*\\.)?";
  }
  pattern += literal(domain);
  pattern += "(:[0-9]+)?/";
  return pattern;
}

std::string content_rules_json(const std::vector<Site>& sites) {
  const auto exception = [](const std::string& filter) {
    return Json{{"trigger", {{"url-filter", filter}, {"resource-type", {"document"}}}},
                {"action", {{"type", "ignore-previous-rules"}}}};
  };
  Json rules = Json::array();
  rules.push_back({{"trigger", {{"url-filter", ".*"}, {"resource-type", {"document"}}}},
                   {"action", {{"type", "block"}}}});
  // A PDF is drawn by a document that loads the engine's viewer in a frame;
  // without this the catch-all leaves it white. Its address is fixed, in
  // lower case, so the match is case-sensitive.
  Json pdf_viewer = exception("^" + std::string(kPdfViewerScheme) + "://pdfjs/");
  pdf_viewer["trigger"]["url-filter-is-case-sensitive"] = true;
  rules.push_back(std::move(pdf_viewer));
  for (const Site& site : sites) {
    if (auto filter = domain_filter(site.domain)) rules.push_back(exception(*filter));
  }
  return rules.dump();
}

}  // namespace brindle::host
