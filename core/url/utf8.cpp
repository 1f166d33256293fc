#include "core/url/utf8.hpp"

#include <cstdint>
#include <cstring>

namespace brindle::url::detail {
namespace {

constexpr std::string_view replacement = "\xEF\xBF\xBD";

// Walks in with the Encoding Standard's UTF-8 decoder. Calls emit(bytes) for
// each well-formed sequence and emit(replacement) for each error. Returns
// false if any error was seen.
template <typename Emit>
bool decode(std::string_view in, Emit&& emit) {
  bool ok = true;
  size_t i = 0;
  const size_t n = in.size();
  while (i < n) {
    const auto b = static_cast<unsigned char>(in[i]);
    if (b < 0x80) {
      emit(in.substr(i, 1));
      ++i;
      continue;
    }
    size_t needed = 0;
    unsigned char lower = 0x80, upper = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
      needed = 1;
    } else if (b >= 0xE0 && b <= 0xEF) {
      needed = 2;
      if (b == 0xE0) lower = 0xA0;
      if (b == 0xED) upper = 0x9F;  // no surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
      needed = 3;
      if (b == 0xF0) lower = 0x90;
      if (b == 0xF4) upper = 0x8F;  // nothing above U+10FFFF
    } else {
      ok = false;
      emit(replacement);
      ++i;
      continue;
    }
    size_t seen = 0;
    size_t j = i + 1;
    while (seen < needed && j < n) {
      const auto cb = static_cast<unsigned char>(in[j]);
      if (cb < lower || cb > upper) break;
      lower = 0x80;
      upper = 0xBF;
      ++seen;
      ++j;
    }
    if (seen == needed) {
      emit(in.substr(i, j - i));
    } else {
      // The offending byte (if any) is looked at again as a fresh start.
      ok = false;
      emit(replacement);
    }
    i = j;
  }
  return ok;
}

}  // namespace

bool is_valid_utf8(std::string_view in) {
  // Skip the ASCII prefix eight bytes at a time; only the rest is decoded.
  size_t i = 0;
  for (; i + 8 <= in.size(); i += 8) {
    uint64_t w;
    std::memcpy(&w, in.data() + i, 8);
    if ((w & 0x8080808080808080ULL) != 0) break;
  }
  while (i < in.size() && static_cast<unsigned char>(in[i]) < 0x80) ++i;
  return i == in.size() || decode(in.substr(i), [](std::string_view) {});
}

std::string repair_utf8(std::string_view in) {
  std::string out;
  out.reserve(in.size() + 8);
  decode(in, [&out](std::string_view piece) { out.append(piece); });
  return out;
}

}  // namespace brindle::url::detail
