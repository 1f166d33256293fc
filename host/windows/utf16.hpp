#pragma once
// Text crosses into and out of Windows as UTF-16; inside the program it is
// UTF-8. These convert at that seam.

#include <optional>
#include <string>
#include <string_view>

namespace brindle::windows {

// Nothing when `text` is not valid UTF-16 (an unpaired surrogate): a name
// that cannot be converted exactly must not stand for a different one.
std::optional<std::string> to_utf8(std::wstring_view text);

// Nothing when `text` is not valid UTF-8.
std::optional<std::wstring> to_utf16(std::string_view text);

}  // namespace brindle::windows
