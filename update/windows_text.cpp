/*
 * Converts text by asking the system for the length first and then filling a string of that size;
 * error_text passes the trimmed system message through narrow.
 */
#include "update/windows_text.hpp"

#include <limits>
#include <stdexcept>

namespace brindle::update::windows {

std::wstring widen(std::string_view utf8) {
  // The system call rejects a length of zero, so empty text returns early.
  if (utf8.empty()) return {};
  // The system takes lengths as int; a larger size would be mangled by the cast below.
  if (utf8.size() > static_cast<size_t>(std::numeric_limits<int>::max()))
    throw std::length_error("text too long to convert");
  const int size = static_cast<int>(utf8.size());
  // With an explicit length, n counts no terminator: the two bytes of "é" give n = 1.
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, out.data(), n);
  return out;
}

std::string narrow(std::wstring_view utf16) {
  if (utf16.empty()) return {};
  if (utf16.size() > static_cast<size_t>(std::numeric_limits<int>::max()))
    throw std::length_error("text too long to convert");
  const int size = static_cast<int>(utf16.size());
  const int n = WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, out.data(), n, nullptr, nullptr);
  return out;
}

std::string error_text(DWORD code, HMODULE module) {
  wchar_t* buffer = nullptr;
  const DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS |
                      (module ? FORMAT_MESSAGE_FROM_HMODULE : FORMAT_MESSAGE_FROM_SYSTEM);
  const DWORD length = FormatMessageW(flags, module, code, 0, reinterpret_cast<wchar_t*>(&buffer),
                                      0, nullptr);
  // If the call fails, buffer stays null and length is 0, which leads to the numeric fallback.
  std::wstring text(buffer ? buffer : L"", length);
  if (buffer) LocalFree(buffer);
  // "Access is denied.\r\n" loses its line break, then its full stop.
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ' ||
                           text.back() == L'.'))
    text.pop_back();
  if (text.empty()) return "error " + std::to_string(code);
  return narrow(text);
}

}  // namespace brindle::update::windows
