#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "host/windows/utf16.hpp"

namespace brindle::windows {
namespace {

// Text as Windows hands it over and as the program keeps it; what is not
// valid on one side has no counterpart on the other.
TEST(Utf16, ConvertsBothWaysAndRefusesBrokenText) {
  struct Case {
    std::wstring wide;
    std::optional<std::string> utf8;
  };
  const Case cases[] = {
      {L"", ""},
      {L"C:\\Users\\Zo\u00EB\\policy.json", "C:\\Users\\Zo\xC3\xAB\\policy.json"},
      {L"\u5C71\u7530", "\xE5\xB1\xB1\xE7\x94\xB0"},
      {L"\U0001F600", "\xF0\x9F\x98\x80"},  // a surrogate pair
      {std::wstring(L"a\0b", 3), std::string("a\0b", 3)},
      {L"\xD800", std::nullopt},            // an unpaired high surrogate
      {L"a\xDC00z", std::nullopt},          // an unpaired low surrogate
  };
  for (const Case& c : cases) {
    EXPECT_EQ(to_utf8(c.wide), c.utf8);
    if (c.utf8) EXPECT_EQ(to_utf16(*c.utf8), c.wide);
  }
  // Not UTF-8: a cut sequence, an overlong slash, an encoded surrogate.
  for (const std::string broken : {"\xC3", "\xC0\xAF", "\xED\xA0\x80", "ok\xFF"})
    EXPECT_EQ(to_utf16(broken), std::nullopt) << broken;
}

}  // namespace
}  // namespace brindle::windows
