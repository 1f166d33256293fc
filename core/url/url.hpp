// Public URL type and parser entry points. Parsing follows the URL Standard's
// basic URL parser; a Url is immutable once parsed and always valid.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace brindle::url {

enum class HostKind { none, empty, domain, ipv4, ipv6, opaque };

class Url {
 public:
  // Scheme without the trailing ':', always lowercase ("https").
  std::string_view scheme() const { return scheme_; }

  HostKind host_kind() const { return host_kind_; }
  // Serialised host: domain or opaque text, dotted IPv4, "[...]" IPv6;
  // "" when there is no host or it is empty.
  std::string host() const { return host_; }
  // IPv6 address in compressed form without brackets; "" for other hosts.
  std::string ipv6_compressed() const;

  std::optional<uint16_t> port_number() const { return port_; }

  // Full serialisation.
  std::string href() const;

  // Components as the JavaScript URL object exposes them.
  std::string protocol() const { return scheme_ + ':'; }
  std::string_view username() const { return username_; }
  std::string_view password() const { return password_; }
  std::string host_and_port() const;  // JS "host"
  std::string_view hostname() const { return host_; }
  std::string port() const;           // "" or decimal digits
  std::string_view pathname() const { return path_; }
  std::string search() const;         // "" or "?..."
  std::string hash() const;           // "" or "#..."
  std::string origin() const;         // "null" for opaque origins

  // Raw query/fragment: nullopt when absent (unlike search()/hash(),
  // which also give "" for a present but empty one).
  std::optional<std::string_view> query() const;
  std::optional<std::string_view> fragment() const;

 private:
  friend class Parser;

  std::string scheme_;
  std::string username_;
  std::string password_;
  std::string host_;
  std::string path_;  // serialised: "/seg/seg" for list paths, text if opaque
  std::string query_;
  std::string fragment_;
  std::optional<uint16_t> port_;
  HostKind host_kind_ = HostKind::none;
  bool special_ = false;
  bool opaque_path_ = false;
  bool has_query_ = false;
  bool has_fragment_ = false;
};

// Parses input (UTF-8; invalid sequences count as U+FFFD) against an optional
// base. nullopt when the URL Standard says failure.
std::optional<Url> parse(std::string_view input, const Url* base = nullptr);

// Domain to ASCII with the URL Standard's flags (UTS #46 through ICU,
// non-transitional, CheckBidi, CheckJoiners). nullopt on failure.
std::optional<std::string> domain_to_ascii(std::string_view domain, bool be_strict = false);

// One label of a domain in Unicode, for showing to people ("xn--bcher-kva" is
// "bücher"); the label as it is when it does not decode.
std::string label_to_unicode(std::string_view label);

}  // namespace brindle::url
