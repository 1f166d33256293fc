/*
 * Converts between a path's native string and the program's text, choosing by the native character
 * type at compile time: char units are copied unchecked, wider ones are recoded as UTF-16 through
 * code points.
 */
#include "core/store/path_text.hpp"

#include <type_traits>

#include "core/text/utf8.hpp"

namespace brindle {

namespace {

// A path's own form is UTF-16 on Windows and bytes elsewhere; templates, so
// that only the conversions of this platform's form are made.
template <typename Native>
std::string text_of(const Native& units) {
  if constexpr (std::is_same_v<typename Native::value_type, char>) {
    return units;
  } else {
    std::string out;
    out.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
      const auto unit = static_cast<char32_t>(units[i]);
      if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units.size()) {
        const auto low = static_cast<char32_t>(units[i + 1]);
        if (low >= 0xDC00 && low <= 0xDFFF) {
          // The pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
          utf8::append(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
          ++i;
          continue;
        }
      }
      // A high surrogate with no low one after it uses up one unit only, so the next unit is still
      // read in its own turn.
      utf8::append(out, unit >= 0xD800 && unit <= 0xDFFF ? utf8::kReplacement : unit);
    }
    return out;
  }
}

template <typename Native>
Native native_of(std::string_view text) {
  if constexpr (std::is_same_v<typename Native::value_type, char>) {
    return Native(text);
  } else {
    Native out;
    out.reserve(text.size());
    for (const char32_t c : utf8::decode(text)) {
      // For U+1F600 the remainder is 0xF600: its upper bits, 0x3D, give D83D and its low ten,
      // 0x200, give DE00.
      if (c >= 0x10000) {
        out += static_cast<typename Native::value_type>(0xD800 + ((c - 0x10000) >> 10));
        out += static_cast<typename Native::value_type>(0xDC00 + ((c - 0x10000) & 0x3FF));
      } else {
        out += static_cast<typename Native::value_type>(c);
      }
    }
    return out;
  }
}

}  // namespace

// On Windows, names differing only in lone surrogates give the same text, so it may not lead back
// to the file.
std::string path_text(const std::filesystem::path& path) { return text_of(path.native()); }

std::filesystem::path path_from_text(std::string_view text) {
  return std::filesystem::path(native_of<std::filesystem::path::string_type>(text));
}

}  // namespace brindle
