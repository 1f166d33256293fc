#include "host/colour.hpp"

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

std::string colour_text(Colour colour) {
  std::string out = "#";
  for (const std::uint8_t part : {colour.red, colour.green, colour.blue}) {
    out += text::lower_hex_digit(part >> 4);
    out += text::lower_hex_digit(part);
  }
  return out;
}

}  // namespace brindle::host
