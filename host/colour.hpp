#pragma once
// The background the interface page paints, as the host paints it under
// both views before a page has drawn.

#include <cstdint>
#include <filesystem>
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

// The window frame's text on `background`: the dark background's colour on
// a light one, the light background's on a dark one, whichever stands out
// more (by the relative luminance of the two).
Colour frame_text(Colour background);

}  // namespace brindle::host

namespace brindle::host {

// The background the page last painted is kept in the program's cache
// folder, so that the next start's first frames are in the chosen theme.
// The first background: the kept one, else the desktop's preference.
Colour first_background(const std::filesystem::path& cache_folder, bool system_prefers_dark);
// Keeps it; a cache, so a write that fails costs one light or dark first
// frame and is not reported.
void keep_background(const std::filesystem::path& cache_folder, Colour colour);

}  // namespace brindle::host
