/*
 * Reads the build-time fixture files by name and turns raw bytes into Base64 for the updater
 * tests.
 */
#include "fixtures.hpp"

#include <cstdint>

namespace brindle::update::test {

fs::path fixtures() { return BRINDLE_UPDATE_FIXTURES; }

std::string fixture(std::string_view name) { return read_file(fixtures() / name); }

std::string base64_encode(std::string_view bytes) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Takes three bytes at a time as one 24-bit number and writes it as four characters. A short
  // last group is padded: the single byte "M" (0x4D) gives indexes 19 and 16, so "TQ==".
  for (size_t i = 0; i < bytes.size(); i += 3) {
    uint32_t n = static_cast<uint32_t>(static_cast<uint8_t>(bytes[i])) << 16;
    if (i + 1 < bytes.size()) n |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[i + 1])) << 8;
    if (i + 2 < bytes.size()) n |= static_cast<uint8_t>(bytes[i + 2]);
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += i + 1 < bytes.size() ? kAlphabet[(n >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? kAlphabet[n & 63] : '=';
  }
  return out;
}

}  // namespace brindle::update::test
