#include "core/store/path_text.hpp"

#include <type_traits>

#include "core/text/utf8.hpp"

namespace brindle {

namespace {

// Where paths are UTF-16 (Windows), the conversions both ways.
using Native = std::filesystem::path::string_type;
constexpr bool kUtf16Paths = std::is_same_v<std::filesystem::path::value_type, wchar_t>;

std::string utf8_of(const Native& units) {
  std::string out;
  out.reserve(units.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    const auto unit = static_cast<char32_t>(units[i]);
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units.size()) {
      const auto low = static_cast<char32_t>(units[i + 1]);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        utf8::append(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
        ++i;
        continue;
      }
    }
    utf8::append(out, unit >= 0xD800 && unit <= 0xDFFF ? utf8::kReplacement : unit);
  }
  return out;
}

Native utf16_of(std::string_view text) {
  Native out;
  out.reserve(text.size());
  for (const char32_t c : utf8::decode(text)) {
    if (c >= 0x10000) {
      out += static_cast<Native::value_type>(0xD800 + ((c - 0x10000) >> 10));
      out += static_cast<Native::value_type>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      out += static_cast<Native::value_type>(c);
    }
  }
  return out;
}

}  // namespace

std::string path_text(const std::filesystem::path& path) {
  if constexpr (kUtf16Paths) {
    return utf8_of(path.native());
  } else {
    return path.native();
  }
}

std::filesystem::path path_from_text(std::string_view text) {
  if constexpr (kUtf16Paths) {
    return std::filesystem::path(utf16_of(text));
  } else {
    return std::filesystem::path(std::string(text));
  }
}

}  // namespace brindle
