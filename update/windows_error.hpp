#pragma once
// Windows only: the system's words for an error code, in UTF-8.

#include <windows.h>

#include <string>

namespace brindle::update::windows {

// The system's message for code (from module's messages when given), without
// its closing full stop and line break; "error <code>" when it has none.
std::string error_text(DWORD code, HMODULE module = nullptr);

}  // namespace brindle::update::windows
