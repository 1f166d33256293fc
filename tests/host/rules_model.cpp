#include "tests/host/rules_model.hpp"

#include <cctype>
#include <stdexcept>

#include "core/commands/answer.hpp"
#include "core/sites/page_host.hpp"
#include "core/text/hex.hpp"
#include "host/content_rules.hpp"

namespace brindle::rules_model {

// ---------------------------------------------------------------- rule list

RuleList::RuleList(std::string_view json) {
  const Json list = Json::parse(json);
  if (!list.is_array()) throw std::runtime_error("rule list is no array");
  for (const Json& rule : list) {
    const Json& trigger = rule.at("trigger");
    const std::string type = rule.at("action").at("type").get<std::string>();
    if (type != "block" && type != "ignore-previous-rules") {
      throw std::runtime_error("unmodelled action " + type);
    }
    for (const auto& [key, value] : trigger.items()) {
      if (key != "url-filter" && key != "resource-type" && key != "url-filter-is-case-sensitive") {
        throw std::runtime_error("unmodelled trigger " + key);
      }
    }
    // Only document loads are modelled: a rule for other resource types
    // would not apply to them.
    if (trigger.contains("resource-type") &&
        trigger.at("resource-type") != Json::array({"document"})) {
      throw std::runtime_error("unmodelled resource-type " + trigger.at("resource-type").dump());
    }
    const std::string filter = trigger.at("url-filter").get<std::string>();
    // Only whether it matches counts, as in the engine: no captures.
    auto flags = std::regex::ECMAScript | std::regex::nosubs;
    if (!trigger.value("url-filter-is-case-sensitive", false)) flags |= std::regex::icase;
    rules_.push_back({std::regex(filter, flags), type == "block"});
    filters_.push_back(filter);
  }
}

bool RuleList::lets_through(std::string_view serialised) const {
  // The last rule that matches decides: a block, or an exception that
  // cancels every block before it.
  for (auto rule = rules_.rbegin(); rule != rules_.rend(); ++rule) {
    if (std::regex_search(serialised.begin(), serialised.end(), rule->pattern)) {
      return !rule->block;
    }
  }
  return true;
}

// ------------------------------------------------------------------- syntax

std::optional<std::string> unsupported_syntax(std::string_view pattern) {
  if (pattern.empty()) return "empty pattern";
  int depth = 0;
  bool atom_before = false;  // something a quantifier may follow
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    const std::string at = " at " + std::to_string(i);
    if (c < 0x20 || c > 0x7E) return "non-printable or non-ASCII character" + at;
    switch (c) {
      case '^':
        if (i != 0) return "\"^\" not first" + at;
        atom_before = false;
        break;
      case '$':
        if (i + 1 != pattern.size() || depth != 0) return "\"$\" not last" + at;
        atom_before = false;
        break;
      case '|':
        return "disjunction" + at;
      case '{':
      case '}':
        return "counted repetition or bare brace" + at;
      case '*':
      case '+':
      case '?':
        if (!atom_before) return "quantifier without an atom, or lazy or doubled" + at;
        atom_before = false;
        break;
      case '(':
        if (i + 1 < pattern.size() && pattern[i + 1] == '?') return "special group" + at;
        ++depth;
        atom_before = false;
        break;
      case ')':
        if (depth == 0 || pattern[i - 1] == '(') return "unbalanced or empty group" + at;
        --depth;
        atom_before = true;
        break;
      case '\\':
        if (i + 1 == pattern.size()) return "trailing backslash";
        if (std::isalnum(static_cast<unsigned char>(pattern[i + 1]))) {
          return "class shorthand, back reference or control escape" + at;
        }
        ++i;
        atom_before = true;
        break;
      case '[': {
        std::size_t j = i + 1;
        if (j < pattern.size() && pattern[j] == '^') ++j;
        if (j < pattern.size() && pattern[j] == ']') return "empty class" + at;
        for (; j < pattern.size() && pattern[j] != ']'; ++j) {
          const char k = pattern[j];
          if (k < 0x20 || k > 0x7E) return "non-ASCII in class" + at;
          if (k == '[') return "nested class or set operation" + at;
          if (k == '\\') {
            if (j + 1 == pattern.size() || std::isalnum(static_cast<unsigned char>(pattern[j + 1]))) {
              return "shorthand in class" + at;
            }
            ++j;
          }
        }
        if (j == pattern.size()) return "unterminated class" + at;
        i = j;
        atom_before = true;
        break;
      }
      case ']':
        return "stray \"]\"" + at;
      default:
        atom_before = true;
        break;
    }
  }
  if (depth != 0) return "unbalanced group";
  return std::nullopt;
}

// ------------------------------------------------------------------ verdict

bool should_pass(const url::Url& address, const std::vector<Site>& sites) {
  const std::string_view scheme = address.scheme();
  if (scheme == "http" || scheme == "https") return is_allowed(address, sites);
  // The engine's viewer: exactly its own host, no user, no port.
  return scheme == host::kPdfViewerScheme && address.username().empty() &&
         address.password().empty() && address.host() == "pdfjs" && !address.port_number() &&
         address.pathname().starts_with("/");
}

std::vector<Site> sites_for(const std::vector<std::string>& domains) {
  std::vector<Site> sites;
  for (const std::string& domain : domains) sites.push_back({"n", "https://" + domain + "/", domain});
  return sites;
}

// ---------------------------------------------------------------- generator

namespace {

std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::string replace_all(std::string text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

std::string hex(unsigned long long n) {
  std::string out;
  do {
    out.insert(out.begin(), text::lower_hex_digit(static_cast<unsigned>(n % 16)));
    n /= 16;
  } while (n != 0);
  return "0x" + out;
}

std::string octal(unsigned long long n) {
  std::string out;
  do {
    out.insert(out.begin(), static_cast<char>('0' + n % 8));
    n /= 8;
  } while (n != 0);
  return "0" + out;
}

// The dotted IPv4 address in the name, if it is one.
std::optional<std::vector<unsigned>> dotted(const std::string& name) {
  std::vector<unsigned> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = name.find('.', start);
    const std::string part = name.substr(start, dot == std::string::npos ? dot : dot - start);
    if (part.empty() || part.size() > 3 ||
        part.find_first_not_of("0123456789") != std::string::npos) {
      return std::nullopt;
    }
    parts.push_back(static_cast<unsigned>(std::stoul(part)));
    if (parts.back() > 255) return std::nullopt;
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  if (parts.size() != 4) return std::nullopt;
  return parts;
}

// Hosts that spell, hide or imitate `name`.
void add_spellings(std::vector<std::string>& hosts, const std::string& name) {
  if (name.empty()) return;
  if (name.front() == '[') {
    const std::string inner = name.substr(1, name.size() - 2);
    hosts.insert(hosts.end(), {name, upper(name), "[0:0:" + inner + "]", "[" + inner + ":0]",
                               "[" + inner + "1]", "x." + name, name + "."});
    return;
  }
  if (const auto ip = dotted(name)) {
    const auto& p = *ip;
    const unsigned long long whole =
        (static_cast<unsigned long long>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
    hosts.insert(hosts.end(),
                 {name, name + ".", std::to_string(whole), hex(whole), octal(whole),
                  hex(p[0]) + "." + hex(p[1]) + "." + hex(p[2]) + "." + hex(p[3]),
                  octal(p[0]) + "." + std::to_string(p[1]) + "." + std::to_string(p[2]) + "." +
                      octal(p[3]),
                  std::to_string(p[0]) + "." + std::to_string(p[1]) + "." +
                      std::to_string((p[2] << 8) | p[3]),
                  std::to_string(p[0]) + "." + std::to_string((p[1] << 16) | (p[2] << 8) | p[3]),
                  hex(p[0]) + "." + std::to_string((p[1] << 16) | (p[2] << 8) | p[3]),
                  std::to_string(p[0]) + "." + std::to_string(p[1]) + "." +
                      std::to_string(p[2]) + "." + std::to_string((p[3] + 1) % 256),
                  "1" + name, name + "1", "x." + name, "www." + name, name + ".x",
                  "[::ffff:" + name + "]", "[::" + name + "]", replace_all(name, ".", "%2e"),
                  replace_all(name, ".", "\xE3\x80\x82")});
    return;
  }
  const std::string bare = name.starts_with("www.") ? name.substr(4) : name;
  hosts.insert(hosts.end(),
               {name, "www." + name, "www.www." + name, "WWW." + name, "Www." + upper(name),
                "x." + name, "a.b." + name, "www.x." + name, "xwww." + name, "." + name,
                name + ".", "www." + name + ".", upper(name), "bad" + name, "x" + name,
                name + "x", name + ".evil", name.substr(0, name.size() - 1),
                name.substr(1), "www" + name, bare, "www." + bare, "x" + bare,
                replace_all(name, ".", "%2e"), replace_all(name, ".", "%2E"),
                replace_all(name, ".", "\xE3\x80\x82"),  // ideographic full stop
                replace_all(name, ".", "\xEF\xBC\x8E"),  // full-width full stop
                "%" + hex(static_cast<unsigned char>(name[0])).substr(2) + name.substr(1),
                "%41" + name, "\xEF\xBD\x97ww." + name,  // full-width "w"
                name.substr(0, 1) + "\xC2\xAD" + name.substr(1),  // soft hyphen, mapped away
                name + "%00", name + " ", "x_." + name, "-." + name, "x-" + name});
}

const std::vector<std::string> kFixedNames = {
    "example.com",   "example.org",    "kids.example.com", "127.0.0.1",
    "192.168.0.10",  "[::1]",          "xn--bcher-kva.example", "a-b_c.example",
    "example.co",    "www.example.org", "127.0.0.2",       "localhost",
};

const std::vector<std::string> kFixedHosts = {
    "[::1]", "[0:0::1]", "[0:0:0:0:0:0:0:1]", "[::0:1]", "[::ffff:127.0.0.1]",
    "[::FFFF:7F00:1]", "[::2]", "[fe80::1]", "[::1%25eth0]", "[::ffff:192.168.0.10]",
    "0x7f.1", "0177.0.0.1", "2130706433", "0x7f000001", "127.1", "0x7F.0.0.1", "4294967296",
    "1.2.3.4.5", "1.2.3.09",
    "b\xC3\xBC" "cher.example", "B\xC3\x9C" "CHER.example", "www.b\xC3\xBC" "cher.example",
    "sub.b\xC3\xBC" "cher.example", "b\xC3\xBC" "cher.example.evil", "XN--BCHER-KVA.example",
    "xn--bcher-kva.example.", "xn--a.example", "xn--bcher-kva.example",
    "www.", "www", "WWW.", ".", "..", "x", "", "%20", "a..example.com", "evil.example",
    "ex*mple.com", "a(b).example", "x!$&'()*+,;=~.example", "e\"x{a}`.example",
    "exa%6dple.com", "%65xample.com", "example%2ecom", "example.com%2e",
    "example.com\\@evil.example", "evil.example\\example.com", "evil.example#@example.com",
    "evil.example?@example.com", "example.com:80@evil.example", "\xE2\x80\x8B" "example.com",
};

const std::vector<std::string> kInfoParts = {"user", "", "u", "a b", "u%40v", "%3A", "8080",
                                             "443", "80", "pw", "p@ss", "a:b", "%40", "x%2Fy"};

const std::vector<std::string> kPorts = {":80", ":443", ":8080", ":0", ":65535", ":", ":0080",
                                         ":65536", ":8o", ":21", ":8080:", ":1@"};

const std::vector<std::string> kSchemes = {"http", "https", "HTTP", "HtTpS", "ftp", "ws", "wss",
                                           "file", "blob:https", "foo", "webkit-pdfjs-viewer"};

const std::vector<std::string> kSeparators = {":", ":/", ":\\\\", ":\\/", "://\\", ":///",
                                              ":/\\", "://@", "://:@", "//"};

const std::string kDamage = " \t\n@:/\\?#%.[]-_*$\"'`{}()!~;=,+&0aAzZ\x7f\x80";

}  // namespace

AddressGenerator::AddressGenerator(std::uint32_t seed, const std::vector<std::string>& saved)
    : rng_(seed) {
  hosts_ = kFixedHosts;
  for (const std::string& name : kFixedNames) add_spellings(hosts_, name);
  for (const std::string& name : saved) add_spellings(near_, name);
  domains_ = kFixedNames;
  for (const std::string& name : saved) domains_.insert(domains_.end(), {name, name, name});
}

std::string AddressGenerator::host() {
  // Half of the hosts are spellings of a saved domain, so that both
  // verdicts stay frequent.
  std::string out = !near_.empty() && chance(50) ? pick(near_) : pick(hosts_);
  if (chance(10)) {
    // A random letter in upper case.
    const std::size_t at = below(out.size() + 1);
    if (at < out.size()) out[at] = static_cast<char>(std::toupper(static_cast<unsigned char>(out[at])));
  }
  return out;
}

std::string AddressGenerator::user_info() {
  switch (below(9)) {
    case 0: return pick(kInfoParts) + "@";
    case 1: return pick(kInfoParts) + ":" + pick(kInfoParts) + "@";
    case 2: return pick(domains_) + "@";
    case 3: return host() + ":" + pick({"8080", "443", "80", "pw", ""}) + "@";
    case 4: return pick(domains_) + pick(kPorts) + "@";
    case 5: return pick({"@", ":@", ":pw@", "user:@", "@@", ":@@"});
    case 6: return host() + "@" + host() + "@";  // several raw "@"
    case 7: return pick(kInfoParts) + "%40" + host() + "@";
    default: return "user:" + pick(domains_) + "@";
  }
}

std::string AddressGenerator::hierarchical() {
  std::string out = chance(70) ? pick({"http", "https"}) : pick(kSchemes);
  out += chance(85) ? "://" : pick(kSeparators);
  if (chance(45)) out += user_info();
  out += host();
  if (chance(35)) out += pick(kPorts);
  if (chance(75)) {
    const std::string& name = pick(domains_);
    switch (below(12)) {
      case 0: out += "/"; break;
      case 1: out += "/page"; break;
      case 2: out += "/a/b/"; break;
      case 3: out += "/" + name; break;
      case 4: out += "/" + name + "/"; break;
      case 5: out += "/@" + host() + "/"; break;
      case 6: out += "/x@" + name + "/"; break;
      case 7: out += "\\" + name; break;
      case 8: out += "/%2e%2e/.."; break;
      case 9: out += "/:8080@" + name + "/"; break;
      case 10: out += "//" + name; break;
      default: out += "/" + name + ":443/"; break;
    }
  }
  if (chance(25)) {
    const std::string& name = pick(domains_);
    out += pick({"?", "?q=1", "?" + name, "?next=https://" + name + "/", "?@" + name + "/",
                 "?" + name + ":80/"});
  }
  if (chance(20)) {
    const std::string& name = pick(domains_);
    out += pick({"#", "#top", "#" + name, "#@" + name + "/", "#https://" + name + "/"});
  }
  return out;
}

std::string AddressGenerator::opaque() {
  const std::string& name = pick(domains_);
  const std::string viewer = std::string(host::kPdfViewerScheme);
  switch (below(16)) {
    case 0: return "data:text/html,<iframe src=https://" + name + "/>";
    case 1: return "javascript:location='https://" + name + "/'";
    case 2: return "about:blank";
    case 3: return "about:blank#" + name;
    case 4: return "about:srcdoc";
    case 5: return "blob:https://" + name + "/0b7a";
    case 6: return "mailto:a@" + name;
    case 7: return viewer + "://pdfjs/web/viewer.html?file=https://" + name + "/a.pdf";
    case 8: return viewer + "://PDFJS/web/viewer.html";
    case 9: return viewer + "://pdfjs." + name + "/";
    case 10: return viewer + "://pdfjs";
    case 11: return viewer + "://u@pdfjs/";
    case 12: return upper(viewer) + "://pdfjs/x";
    case 13: return viewer + "://pdfjs:80/";
    case 14: return "https://" + name + "@" + viewer + "://pdfjs/";
    default: return "file:///" + name + "/";
  }
}

void AddressGenerator::damage(std::string& text) {
  const std::size_t at = below(text.size() + 1);
  switch (below(5)) {
    case 0:
      text.insert(at, 1, kDamage[below(kDamage.size())]);
      break;
    case 1:
      if (at < text.size()) text.erase(at, 1);
      break;
    case 2:
      if (at < text.size()) text[at] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[at])));
      break;
    case 3: {
      const std::size_t length = below(8);
      text.insert(at, text.substr(at, length));
      break;
    }
    default:
      if (at < text.size() && (text[at] == '/' || text[at] == '.')) {
        text.replace(at, 1, text[at] == '/' ? "\\" : "%2e");
      } else {
        text.insert(at, "@");
      }
      break;
  }
}

std::string AddressGenerator::next() {
  std::string out = chance(88) ? hierarchical() : opaque();
  if (chance(20)) damage(out);
  if (chance(5)) damage(out);
  return out;
}

}  // namespace brindle::rules_model
