/*
 * Converts colours to and from "#rrggbb" text, picks the more legible frame text and remembers the
 * last background in a small file. What keep_background writes through colour_text,
 * first_background reads back through parse_colour, so a missing or malformed file falls back to
 * the desktop's preference.
 */
#include "host/colour.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>

#include "core/text/hex.hpp"

namespace brindle::host {

std::optional<Colour> parse_colour(std::string_view text) {
  if (text.size() != 7 || text[0] != '#') return std::nullopt;
  std::uint8_t parts[3];
  for (int i = 0; i < 3; ++i) {
    const int high = text::hex_value(text[1 + 2 * i]);
    const int low = text::hex_value(text[2 + 2 * i]);
    if (high < 0 || low < 0) return std::nullopt;
    parts[i] = static_cast<std::uint8_t>(high * 16 + low);
  }
  return Colour{parts[0], parts[1], parts[2]};
}

namespace {

// Undoes the sRGB curve, because luminance is a weighted sum of linear light: 0x12 is 18 / 255 =
// 0.071, above the threshold, and becomes about 0.006.
double channel(std::uint8_t value) {
  const double c = value / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(Colour c) {
  return 0.2126 * channel(c.red) + 0.7152 * channel(c.green) + 0.0722 * channel(c.blue);
}

// The lighter colour goes on top, so argument order does not matter; the ratio runs from 1 for
// equal colours to 1.05 / 0.05 = 21 for black and white.
double contrast(Colour a, Colour b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace

Colour frame_text(Colour background) {
  return contrast(background, kDarkBackground) >= contrast(background, kLightBackground)
             ? kDarkBackground
             : kLightBackground;
}

std::string colour_text(Colour colour) {
  std::string out = "#";
  for (const std::uint8_t part : {colour.red, colour.green, colour.blue}) {
    out += text::lower_hex_digit(part >> 4);
    // The whole byte is passed, so this relies on lower_hex_digit using just the low four bits.
    out += text::lower_hex_digit(part);
  }
  return out;
}

}  // namespace brindle::host

namespace brindle::host {

namespace {

std::filesystem::path background_file(const std::filesystem::path& cache_folder) {
  return cache_folder / "background";
}

}  // namespace

Colour first_background(const std::filesystem::path& cache_folder, bool system_prefers_dark) {
  std::ifstream in(background_file(cache_folder));
  std::string text;
  if (in && std::getline(in, text)) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
    if (const std::optional<Colour> kept = parse_colour(text)) return *kept;
  }
  return system_prefers_dark ? kDarkBackground : kLightBackground;
}

void keep_background(const std::filesystem::path& cache_folder, Colour colour) {
  std::error_code ec;
  // A folder made here is the owner's alone, as the program's other folders.
  if (std::filesystem::create_directories(cache_folder, ec)) {
    std::filesystem::permissions(cache_folder, std::filesystem::perms::owner_all, ec);
  }
  // A folder that already existed sets no error, keeps its permissions and is written to.
  if (ec) return;
  std::ofstream(background_file(cache_folder), std::ios::trunc) << colour_text(colour);
}

}  // namespace brindle::host
