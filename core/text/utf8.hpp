#pragma once
// The one UTF-8 codec of the program. Ill-formed input is read the way the
// Encoding Standard's decoder reads it, which the URL parser depends on: one
// error (one U+FFFD) per maximal ill-formed subpart.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace brindle::utf8 {

inline constexpr char32_t kReplacement = U'\uFFFD';

// Decodes the sequence that starts at `pos` (before the end of the text) and
// moves `pos` past it. Returns nothing for an ill-formed sequence; `pos` then
// moves past its maximal ill-formed subpart, always by at least one byte.
std::optional<char32_t> next(std::string_view text, std::size_t& pos);

// Appends the UTF-8 form of a scalar value.
void append(std::string& out, char32_t c);

// True when the bytes are well-formed UTF-8 (no overlong forms, no
// surrogates, nothing above U+10FFFF).
bool is_valid(std::string_view bytes);

// The scalar values of the text, with U+FFFD for each ill-formed sequence.
std::u32string decode(std::string_view text);
std::string encode(std::u32string_view text);

// The text with U+FFFD for each ill-formed sequence; valid text comes back
// as it is.
std::string repair(std::string_view text);

// The longest start of `text` of at most `bytes` bytes that does not end
// inside a UTF-8 sequence: the text itself when it is short enough.
std::string_view cut(std::string_view text, std::size_t bytes);

}  // namespace brindle::utf8
