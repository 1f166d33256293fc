#pragma once
// Small UTF-8 helpers shared by the settings loader and the site rules.

#include <cstddef>
#include <optional>
#include <string_view>

namespace brindle::utf8 {

// True when the bytes are well-formed UTF-8 (no overlong forms, no
// surrogates, nothing above U+10FFFF).
bool is_valid(std::string_view bytes);

// Decodes the scalar value that starts at `pos` of well-formed text and moves
// `pos` past it. Returns nothing at the end of the text or on a malformed
// sequence (then `pos` is left as it was).
std::optional<char32_t> next(std::string_view text, std::size_t& pos);

}  // namespace brindle::utf8
