// Percent-encode sets of the URL Standard and the encode/decode helpers.
// Input is UTF-8, and every non-ASCII code point is in every set, so encoding
// byte by byte gives the same result as encoding code point by code point.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/text/hex.hpp"

namespace brindle::url::detail {

// Each set is a bit; a byte's table entry has the bits of every set holding it.
enum EncodeSet : uint8_t {
  c0_control_set = 1 << 0,
  fragment_set = 1 << 1,
  query_set = 1 << 2,
  special_query_set = 1 << 3,
  path_set = 1 << 4,
  userinfo_set = 1 << 5,
  component_set = 1 << 6,
};

constexpr std::array<uint8_t, 256> make_encode_table() {
  std::array<uint8_t, 256> t{};
  auto add = [&t](std::string_view chars, uint8_t bits) {
    for (char ch : chars) t[static_cast<unsigned char>(ch)] |= bits;
  };
  // C0 controls and everything above '~' are in every set.
  for (int c = 0; c < 256; ++c) {
    if (c < 0x20 || c > 0x7E) t[c] = 0x7F;
  }
  add(" \"<>`", fragment_set);
  add(" \"#<>", query_set | special_query_set | path_set | userinfo_set | component_set);
  add("'", special_query_set);
  add("?^`{}", path_set | userinfo_set | component_set);
  add("/:;=@[\\]^|", userinfo_set | component_set);
  add("$%&+,", component_set);
  return t;
}

inline constexpr std::array<uint8_t, 256> encode_table = make_encode_table();

inline bool in_encode_set(unsigned char c, EncodeSet set) {
  return (encode_table[c] & set) != 0;
}

// Appends c to out, percent-encoded if it is in the set.
inline void append_encoded(std::string& out, unsigned char c, EncodeSet set) {
  if (in_encode_set(c, set)) {
    const char esc[3] = {'%', text::upper_hex_digit(c >> 4), text::upper_hex_digit(c)};
    out.append(esc, 3);
  } else {
    out.push_back(static_cast<char>(c));
  }
}

void append_encoded(std::string& out, std::string_view in, EncodeSet set);

// Percent-decodes bytes; "%" not followed by two hex digits stays as is.
std::string percent_decode(std::string_view in);

}  // namespace brindle::url::detail
