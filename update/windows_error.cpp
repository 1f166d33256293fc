/*
 * Fetches a Windows error message into a buffer the system allocates, copies and frees it, trims
 * its end and converts it to UTF-8, falling back to the number when the text is empty or does not
 * convert.
 */
#include "update/windows_error.hpp"

#include "host/windows/utf16.hpp"

namespace brindle::update::windows {

std::string error_text(DWORD code, HMODULE module) {
  wchar_t* buffer = nullptr;
  // No arguments are passed, so inserts such as %1 must stay as text.
  const DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS |
                      (module ? FORMAT_MESSAGE_FROM_HMODULE : FORMAT_MESSAGE_FROM_SYSTEM);
  const DWORD length =
      FormatMessageW(flags, module, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring text(buffer ? buffer : L"", length);
  if (buffer) LocalFree(buffer);
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ' ||
                           text.back() == L'.'))
    text.pop_back();
  const auto utf8 = brindle::windows::to_utf8(text);
  if (text.empty() || !utf8) return "error " + std::to_string(code);
  return *utf8;
}

}  // namespace brindle::update::windows
