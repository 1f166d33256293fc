#pragma once
// Windows only: the program's UTF-8 text and the system's UTF-16, and the
// system's words for an error code.

#include <windows.h>

#include <string>
#include <string_view>

namespace brindle::update::windows {

// Invalid sequences become U+FFFD, as the system's own conversion does.
std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view utf16);

// The system's message for code (from module's messages when given), without
// its closing full stop and line break; "error <code>" when it has none.
std::string error_text(DWORD code, HMODULE module = nullptr);

}  // namespace brindle::update::windows
