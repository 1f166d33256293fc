#pragma once
// The background the interface page paints, as the host paints it under
// both views before a page has drawn.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace brindle::host {

struct Colour {
  std::uint8_t red = 0, green = 0, blue = 0;
  bool operator==(const Colour&) const = default;
};

// "#rrggbb", either case; nothing for anything else.
std::optional<Colour> parse_colour(std::string_view text);
std::string colour_text(Colour colour);  // "#rrggbb", lower case

// Before the page has said which: the page's own background (its style
// sheet's --bg) in the light and the dark theme.
inline constexpr Colour kLightBackground{0xF5, 0xF6, 0xFA};
inline constexpr Colour kDarkBackground{0x12, 0x16, 0x24};

}  // namespace brindle::host
