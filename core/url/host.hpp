// Host parsing: domains (through IDNA), IPv4 in all its number forms, IPv6,
// and opaque hosts of non-special URLs.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/url/url.hpp"

namespace brindle::url::detail {

struct Host {
  HostKind kind = HostKind::none;
  std::string text;  // serialised form
};

// The URL Standard's host parser. input must be valid UTF-8 (the parser
// repairs it up front). Empty input fails.
std::optional<Host> parse_host(std::string_view input, bool is_opaque);

using Ipv6Address = std::array<uint16_t, 8>;

std::optional<Ipv6Address> parse_ipv6(std::string_view input);
// RFC 5952 form without brackets: longest run (first if tied) of two or
// more zero pieces becomes "::".
std::string serialize_ipv6(const Ipv6Address& address);

// Whether a domain's last label makes it an IPv4 address (or a failure).
bool ends_in_a_number(std::string_view input);
std::optional<uint32_t> parse_ipv4(std::string_view input);
std::string serialize_ipv4(uint32_t address);

}  // namespace brindle::url::detail
