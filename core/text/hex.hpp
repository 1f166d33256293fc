#pragma once
// Hex digits: read in either case, written in the case each format asks for
// (percent-encoding upper case, IPv6 addresses and JSON escapes lower case).

namespace brindle::text {

// The value of a hex digit of either case; -1 for any other character.
constexpr int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

constexpr bool is_hex_digit(char c) { return hex_value(c) >= 0; }

// The digit for the low four bits of `nibble`.
constexpr char lower_hex_digit(unsigned nibble) { return "0123456789abcdef"[nibble & 0xFu]; }
constexpr char upper_hex_digit(unsigned nibble) { return "0123456789ABCDEF"[nibble & 0xFu]; }

}  // namespace brindle::text
