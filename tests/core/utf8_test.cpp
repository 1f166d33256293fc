#include "core/text/utf8.hpp"

#include <gtest/gtest.h>

#include "core/text/hex.hpp"

namespace brindle {
namespace {

constexpr std::string_view kFffd = "\xEF\xBF\xBD";

// Ill-formed input gives one U+FFFD per maximal ill-formed subpart, as the URL
// parser needs; a byte that ends an error is read again as a fresh start.
TEST(Utf8, RepairReplacesEachIllFormedSubpartOnce) {
  const std::string r(kFffd);
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"a\xC3\xA9z", "a\xC3\xA9z"},                        // well-formed stays as is
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},            // four bytes
      {"\xE2\x82", r},                                     // cut short: one error
      {"\xE2\x82" "a", r + "a"},                            // the ASCII byte is kept
      {"\xE2\xE2\x82\xAC", r + "\xE2\x82\xAC"},            // a new lead ends the error
      {"\xC0\xAF", r + r},                                 // overlong
      {"\xE0\x80\xAF", r + r + r},                         // overlong, three bytes
      {"\xED\xA0\x80", r + r + r},                         // a surrogate
      {"\xF4\x90\x80\x80", r + r + r + r},                 // above U+10FFFF
      {"\x80\xBF", r + r},                                 // lone continuation bytes
      {"\xFF", r},
  };
  for (const auto& [in, want] : cases) {
    EXPECT_EQ(utf8::repair(in), want) << ::testing::PrintToString(in);
    EXPECT_EQ(utf8::is_valid(in), in == want) << ::testing::PrintToString(in);
    EXPECT_EQ(utf8::encode(utf8::decode(in)), want) << ::testing::PrintToString(in);
  }
}

TEST(Utf8, EncodesEveryLengthAndDecodesItBack) {
  for (const char32_t c : {U'\0', U'A', U'\u00E9', U'\u07FF', U'\u0800', U'\uFFFD',
                           U'\U00010000', U'\U0010FFFF'}) {
    const std::string bytes = utf8::encode(std::u32string(1, c));
    EXPECT_TRUE(utf8::is_valid(bytes)) << static_cast<unsigned>(c);
    EXPECT_EQ(utf8::decode(bytes), std::u32string(1, c)) << static_cast<unsigned>(c);
  }
}

// A cut never ends inside a character: at each byte of a 2-, 3- and 4-byte
// character it falls back to the character's start.
TEST(Utf8, CutsOnlyBetweenCharacters) {
  const std::string two = "ab\xC3\xBC";             // ü
  const std::string three = "ab\xE2\x82\xAC";       // €
  const std::string four = "ab\xF0\x9F\x98\x80";   // U+1F600
  struct Case {
    std::string text;
    std::size_t bytes;
    std::string_view kept;
  };
  const Case cases[] = {
      {"", 0, ""},        {"abc", 0, ""},      {"abc", 2, "ab"},    {"abc", 9, "abc"},
      {two, 2, "ab"},     {two, 3, "ab"},      {two, 4, two},
      {three, 3, "ab"},   {three, 4, "ab"},    {three, 5, three},
      {four, 3, "ab"},    {four, 4, "ab"},     {four, 5, "ab"},     {four, 6, four},
      {"\xC3\xBC", 1, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(utf8::cut(c.text, c.bytes), c.kept) << c.text.size() << " to " << c.bytes;
  }
}

TEST(Hex, DigitsBothWays) {
  for (unsigned v = 0; v < 16; ++v) {
    EXPECT_EQ(text::hex_value(text::lower_hex_digit(v)), static_cast<int>(v));
    EXPECT_EQ(text::hex_value(text::upper_hex_digit(v)), static_cast<int>(v));
  }
  for (const char c : {'g', 'G', '/', ':', '@', '`', ' ', '\0'}) EXPECT_FALSE(text::is_hex_digit(c));
}

}  // namespace
}  // namespace brindle
