/*
 * Converts between UTF-8 and UTF-16 in two passes, one to measure and one to fill a string of that
 * size, and gives nothing where Windows rejects the text.
 */
#include "host/windows/utf16.hpp"

#include <windows.h>

#include <climits>

namespace brindle::windows {

std::optional<std::string> to_utf8(std::wstring_view text) {
  // Windows fails a conversion of length 0, so without this line empty text would count as
  // invalid.
  if (text.empty()) return std::string();
  // The length is passed as an int, and a larger size would not survive the cast below.
  if (text.size() > INT_MAX) return std::nullopt;
  const int length = static_cast<int>(text.size());
  const int size = ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), length,
                                         nullptr, 0, nullptr, nullptr);
  if (size <= 0) return std::nullopt;
  std::string out(static_cast<size_t>(size), '\0');
  if (::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), length, out.data(), size,
                            nullptr, nullptr) != size)
    return std::nullopt;
  return out;
}

std::optional<std::wstring> to_utf16(std::string_view text) {
  if (text.empty()) return std::wstring();
  if (text.size() > INT_MAX) return std::nullopt;
  const int length = static_cast<int>(text.size());
  // With an explicit length no terminator is needed or counted, so the size is exactly that of the
  // text.
  const int size = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), length,
                                         nullptr, 0);
  if (size <= 0) return std::nullopt;
  std::wstring out(static_cast<size_t>(size), L'\0');
  if (::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), length, out.data(),
                            size) != size)
    return std::nullopt;
  return out;
}

}  // namespace brindle::windows
