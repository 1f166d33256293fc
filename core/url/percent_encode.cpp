/*
 * Runs the per-byte encoder over a whole string, and undoes percent-encoding in one pass that has
 * no failure result.
 */
#include "core/url/percent_encode.hpp"

#include "core/text/hex.hpp"

namespace brindle::url::detail {

void append_encoded(std::string& out, std::string_view in, EncodeSet set) {
  for (char ch : in) append_encoded(out, static_cast<unsigned char>(ch), set);
}

std::string percent_decode(std::string_view in) {
  std::string out;
  out.reserve(in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    // A cut-off escape such as "%4" is copied through. Output is not rescanned, so "%2541" gives
    // "%41".
    if (in[i] == '%' && i + 2 < in.size()) {
      const int hi = text::hex_value(in[i + 1]);
      const int lo = text::hex_value(in[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    out.push_back(in[i]);
  }
  return out;
}

}  // namespace brindle::url::detail
