// The URL Standard's hosts: https://url.spec.whatwg.org/#hosts-(domains-and-ip-addresses).
// Each algorithm starts with its section link, and "// 1." and so on number
// the Standard's steps where the code follows them, as in parser.cpp.
// "// DEVIATION:" marks where the code leaves the Standard's order or form,
// with the reason the result is the same; "// NOTE:" explains the rest.
//
// For the whole file:
// - Validation errors are not reported; only failure is.
// - Input is UTF-8 bytes. Every byte the algorithms test is ASCII, so bytes
//   behave like the code points the Standard talks about.
#include "core/url/host.hpp"

#include "core/text/ascii.hpp"
#include "core/text/hex.hpp"
#include "core/text/utf8.hpp"
#include "core/url/code_points.hpp"
#include "core/url/percent_encode.hpp"

namespace brindle::url::detail {
namespace {

using text::hex_value;
using text::is_ascii_digit;
using text::is_hex_digit;

// -> IPv4 number parser, https://url.spec.whatwg.org/#ipv4-number-parser
// DEVIATION: the Standard returns the exact number and a validation flag;
// only failure matters here, and values saturate just above 2^32, which the
// IPv4 parser rejects exactly as it rejects the exact number.
std::optional<uint64_t> parse_ipv4_number(std::string_view input) {
  // 1. If input is the empty string, then return failure.
  if (input.empty()) return std::nullopt;
  // 3. Let R be 10.
  unsigned radix = 10;
  // 4. If input contains at least two code points and the first two code
  //    points are either "0X" or "0x", remove them and set R to 16.
  if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
    input.remove_prefix(2);
    radix = 16;
  }
  // 5. Otherwise, if input contains at least two code points and the first
  //    code point is U+0030 (0), remove it and set R to 8.
  else if (input.size() >= 2 && input[0] == '0') {
    input.remove_prefix(1);
    radix = 8;
  }
  // 6. If input is the empty string, then return (0, true).
  // NOTE: the loop below gives 0 for it.
  // 7. If input contains a code point that is not a radix-R digit, then
  //    return failure.
  // 8. Let output be the integer that input represents in radix R.
  uint64_t value = 0;
  for (char c : input) {
    unsigned digit;
    if (radix == 16 && is_hex_digit(c)) {
      digit = static_cast<unsigned>(hex_value(c));
    } else if (is_ascii_digit(c) && static_cast<unsigned>(c - '0') < radix) {
      digit = static_cast<unsigned>(c - '0');
    } else {
      return std::nullopt;
    }
    value = value * radix + digit;
    if (value > (uint64_t{1} << 33)) value = uint64_t{1} << 33;
  }
  // 9. Return (output, validationError).
  return value;
}

// -> opaque-host parser, https://url.spec.whatwg.org/#concept-opaque-host-parser
std::optional<Host> parse_opaque_host(std::string_view input) {
  // 1. If input contains a forbidden host code point, return failure.
  for (char c : input) {
    if (is_forbidden_host_code_point(static_cast<unsigned char>(c))) return std::nullopt;
  }
  // 2.-3. Validation errors only.
  // 4. Return the result of running UTF-8 percent-encode on input using the
  //    C0 control percent-encode set.
  Host host{HostKind::opaque, {}};
  host.text.reserve(input.size());
  append_encoded(host.text, input, c0_control_set);
  return host;
}

}  // namespace

// -> ends in a number checker, https://url.spec.whatwg.org/#ends-in-a-number-checker
bool ends_in_a_number(std::string_view input) {
  // 1. Let parts be the result of strictly splitting input on U+002E (.).
  // DEVIATION: only the last part is looked at, so only it is cut out.
  // 2. If the last item in parts is the empty string, then:
  if (!input.empty() && input.back() == '.') {
    // 1. If parts's size is 1, then return false.
    if (input.size() == 1) return false;
    // 2. Remove the last item from parts.
    input.remove_suffix(1);
  }
  // 3. Let last be the last item in parts.
  const size_t dot = input.rfind('.');
  const std::string_view last = dot == std::string_view::npos ? input : input.substr(dot + 1);
  // NOTE: an empty last part ("a..") fails both tests below.
  if (last.empty()) return false;
  // 4. If last is non-empty and contains only ASCII digits, then return true.
  bool all_digits = true;
  for (char c : last) all_digits = all_digits && is_ascii_digit(c);
  if (all_digits) return true;
  // 5. If parsing last as an IPv4 number does not return failure, then
  //    return true.
  // 6. Return false.
  return parse_ipv4_number(last).has_value();
}

// -> IPv4 parser, https://url.spec.whatwg.org/#concept-ipv4-parser
std::optional<uint32_t> parse_ipv4(std::string_view input) {
  // 1. Let parts be the result of strictly splitting input on U+002E (.).
  // 2. If the last item in parts is the empty string, then remove it if
  //    parts's size is greater than 1.
  // DEVIATION: the trailing dot is cut before splitting, which gives the same
  // parts; the parts are split and parsed in one pass (steps 1 to 5).
  if (!input.empty() && input.back() == '.' && input.size() > 1) input.remove_suffix(1);
  // 4. Let numbers be an empty list.
  uint64_t numbers[4];
  size_t count = 0;
  size_t start = 0;
  while (true) {
    const size_t dot = input.find('.', start);
    const std::string_view part = input.substr(start, dot == std::string_view::npos ? dot : dot - start);
    // 3. If parts's size is greater than 4, return failure.
    if (count == 4) return std::nullopt;
    // 5. For each part of parts:
    //    1. Let result be the result of parsing part.
    //    2. If result is failure, return failure.
    //    4. Append result[0] to numbers.
    const auto n = parse_ipv4_number(part);
    if (!n) return std::nullopt;
    numbers[count++] = *n;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  // 7. If any but the last item in numbers is greater than 255, then return
  //    failure.
  for (size_t i = 0; i + 1 < count; ++i) {
    if (numbers[i] > 255) return std::nullopt;
  }
  // 8. If the last item in numbers is greater than or equal to
  //    256^(5 - numbers's size), then return failure.
  const uint64_t last = numbers[count - 1];
  if (last >= (uint64_t{1} << (8 * (5 - count)))) return std::nullopt;
  // 9. Let ipv4 be the last item in numbers.
  // 10. Remove the last item from numbers.
  uint64_t address = last;
  // 11.-12. For each n of numbers, increment ipv4 by n x 256^(3 - counter).
  for (size_t i = 0; i + 1 < count; ++i) address += numbers[i] << (8 * (3 - i));
  // 13. Return ipv4.
  return static_cast<uint32_t>(address);
}

// -> IPv4 serializer, https://url.spec.whatwg.org/#concept-ipv4-serializer
// DEVIATION: the Standard prepends from the lowest byte; appending from the
// highest gives the same string.
std::string serialize_ipv4(uint32_t address) {
  // 1. Let output be the empty string.
  std::string out;
  out.reserve(15);
  // 3. For each i in the range 1 to 4: the byte, serialized, and U+002E (.)
  //    between bytes.
  for (int shift = 24; shift >= 0; shift -= 8) {
    out += std::to_string((address >> shift) & 0xFF);
    if (shift != 0) out.push_back('.');
  }
  // 4. Return output.
  return out;
}

// -> IPv6 parser, https://url.spec.whatwg.org/#concept-ipv6-parser
std::optional<Ipv6Address> parse_ipv6(std::string_view input) {
  // 1. Let address be a new IPv6 address whose pieces are all 0.
  Ipv6Address address{};
  // 2. Let pieceIndex be 0.
  size_t piece = 0;
  // 3. Let compress be null.
  std::optional<size_t> compress;
  // 4. Let pointer be a pointer for input.
  size_t p = 0;
  const size_t n = input.size();
  // NOTE: at() gives '\0' for the EOF code point. It is only asked whether
  // c is ':', '.' or a digit, which neither EOF nor a NUL byte is.
  auto at = [&](size_t i) -> char { return i < n ? input[i] : '\0'; };

  // 5. If c is U+003A (:), then:
  if (at(p) == ':') {
    // 1. If remaining does not start with U+003A (:), return failure.
    if (at(p + 1) != ':') return std::nullopt;
    // 2. Increase pointer by 2.
    p += 2;
    // 3. Increase pieceIndex by 1 and then set compress to pieceIndex.
    compress = ++piece;
  }
  // 6. While c is not the EOF code point:
  while (p < n) {
    // 1. If pieceIndex is 8, return failure.
    if (piece == 8) return std::nullopt;
    // 2. If c is U+003A (:), then:
    if (input[p] == ':') {
      // 1. If compress is non-null, return failure.
      if (compress) return std::nullopt;
      // 2. Increase pointer and pieceIndex by 1, set compress to pieceIndex,
      //    and then continue.
      ++p;
      compress = ++piece;
      continue;
    }
    // 3. Let value and length be 0.
    unsigned value = 0;
    size_t length = 0;
    // 4. While length is less than 4 and c is an ASCII hex digit, set value
    //    to value x 0x10 + c interpreted as hexadecimal number, and increase
    //    pointer and length by 1.
    while (length < 4 && p < n && is_hex_digit(input[p])) {
      value = value * 0x10 + static_cast<unsigned>(hex_value(input[p]));
      ++p;
      ++length;
    }
    // 5. If c is U+002E (.), then:
    if (at(p) == '.') {
      // 1. If length is 0, return failure.
      if (length == 0) return std::nullopt;
      // 2. Decrease pointer by length.
      p -= length;
      // 3. If pieceIndex is greater than 6, return failure.
      if (piece > 6) return std::nullopt;
      // 4. Let numbersSeen be 0.
      int numbers_seen = 0;
      // 5. While c is not the EOF code point:
      while (p < n) {
        // 1. Let ipv4Piece be null (-1 here).
        int ipv4_piece = -1;
        // 2. If numbersSeen is greater than 0, then:
        if (numbers_seen > 0) {
          // 1. If c is a U+002E (.) and numbersSeen is less than 4, then
          //    increase pointer by 1.
          if (input[p] == '.' && numbers_seen < 4) {
            ++p;
          }
          // 2. Otherwise, return failure.
          else {
            return std::nullopt;
          }
        }
        // 3. If c is not an ASCII digit, return failure.
        if (!is_ascii_digit(at(p))) return std::nullopt;
        // 4. While c is an ASCII digit:
        while (p < n && is_ascii_digit(input[p])) {
          // 1. Let number be c interpreted as decimal number.
          const int number = input[p] - '0';
          // 2. If ipv4Piece is null, then set ipv4Piece to number.
          if (ipv4_piece == -1) {
            ipv4_piece = number;
          }
          // 3. Otherwise, if ipv4Piece is 0, return failure.
          else if (ipv4_piece == 0) {
            return std::nullopt;
          }
          // 4. Otherwise, set ipv4Piece to ipv4Piece x 10 + number.
          else {
            ipv4_piece = ipv4_piece * 10 + number;
          }
          // 5. If ipv4Piece is greater than 255, return failure.
          if (ipv4_piece > 255) return std::nullopt;
          // 6. Increase pointer by 1.
          ++p;
        }
        // 5. Set address[pieceIndex] to address[pieceIndex] x 0x100 + ipv4Piece.
        address[piece] = static_cast<uint16_t>(address[piece] * 0x100 + ipv4_piece);
        // 6. Increase numbersSeen by 1.
        ++numbers_seen;
        // 7. If numbersSeen is 2 or 4, then increase pieceIndex by 1.
        if (numbers_seen == 2 || numbers_seen == 4) ++piece;
      }
      // 6. If numbersSeen is not 4, return failure.
      if (numbers_seen != 4) return std::nullopt;
      // 7. Break.
      break;
    }
    // 6. Otherwise, if c is U+003A (:):
    if (at(p) == ':') {
      // 1. Increase pointer by 1.
      ++p;
      // 2. If c is the EOF code point, return failure.
      if (p >= n) return std::nullopt;
    }
    // 7. Otherwise, if c is not the EOF code point, return failure.
    else if (p < n) {
      return std::nullopt;
    }
    // 8. Set address[pieceIndex] to value.
    address[piece] = static_cast<uint16_t>(value);
    // 9. Increase pieceIndex by 1.
    ++piece;
  }
  // 7. If compress is non-null, then:
  if (compress) {
    // 1. Let swaps be pieceIndex - compress.
    size_t swaps = piece - *compress;
    // 2. Set pieceIndex to 7.
    piece = 7;
    // 3. While pieceIndex is not 0 and swaps is greater than 0, swap
    //    address[pieceIndex] with address[compress + swaps - 1], and then
    //    decrease both pieceIndex and swaps by 1.
    while (piece != 0 && swaps > 0) {
      std::swap(address[piece], address[*compress + swaps - 1]);
      --piece;
      --swaps;
    }
  }
  // 8. Otherwise, if compress is null and pieceIndex is not 8, return failure.
  else if (piece != 8) {
    return std::nullopt;
  }
  // 9. Return address.
  return address;
}

// -> IPv6 serializer, https://url.spec.whatwg.org/#concept-ipv6-serializer
std::string serialize_ipv6(const Ipv6Address& address) {
  // 2. Let compress be the result of finding the IPv6 address compressed
  //    piece index given address:
  //    https://url.spec.whatwg.org/#find-the-ipv6-address-compressed-piece-index
  //    the first of the longest runs of zero pieces, when that run is
  //    longer than 1; else null (-1 here).
  // DEVIATION: the run is measured with an inner loop rather than the
  // Standard's found/longest bookkeeping; the first longest run wins either way.
  int best_start = -1, best_len = 1;
  for (int i = 0; i < 8;) {
    if (address[i] != 0) {
      ++i;
      continue;
    }
    int j = i;
    while (j < 8 && address[j] == 0) ++j;
    if (j - i > best_len) {
      best_start = i;
      best_len = j - i;
    }
    i = j;
  }
  // 1. Let output be the empty string.
  std::string out;
  out.reserve(39);
  // 4. For each pieceIndex of address's pieces's indices:
  // DEVIATION: the Standard's ignore0 flag skips the zero pieces after
  // compress; here the index jumps over the run, which is the same pieces.
  for (int i = 0; i < 8; ++i) {
    // 3. If compress is pieceIndex, then append "::" if pieceIndex is 0,
    //    otherwise U+003A (:), and skip the run.
    if (i == best_start) {
      out += i == 0 ? "::" : ":";
      i += best_len - 1;
      continue;
    }
    // 4. Append address[pieceIndex], represented as the shortest possible
    //    lowercase hexadecimal number, to output.
    const unsigned v = address[i];
    bool started = false;
    for (int shift = 12; shift >= 0; shift -= 4) {
      const unsigned nibble = (v >> shift) & 0xF;
      if (nibble != 0 || started || shift == 0) {
        out.push_back(text::lower_hex_digit(nibble));
        started = true;
      }
    }
    // 5. If pieceIndex is not 7, then append U+003A (:) to output.
    if (i != 7) out.push_back(':');
  }
  // 5. Return output.
  return out;
}

// -> host parser, https://url.spec.whatwg.org/#concept-host-parser
// NOTE: the result is the host already serialized
// (https://url.spec.whatwg.org/#concept-host-serializer): IPv4 dotted, IPv6
// in brackets, the rest as it is.
std::optional<Host> parse_host(std::string_view input, bool is_opaque) {
  // 1. If input starts with U+005B ([), then:
  if (!input.empty() && input.front() == '[') {
    // 1. If input does not end with U+005D (]), return failure.
    if (input.size() < 2 || input.back() != ']') return std::nullopt;
    // 2. Return the result of IPv6 parsing input with its leading U+005B ([)
    //    and trailing U+005D (]) removed.
    const auto address = parse_ipv6(input.substr(1, input.size() - 2));
    if (!address) return std::nullopt;
    return Host{HostKind::ipv6, '[' + serialize_ipv6(*address) + ']'};
  }
  // 2. If isOpaque is true, then return the result of opaque-host parsing
  //    input.
  if (is_opaque) return parse_opaque_host(input);
  // 3. Assert: input is not the empty string.
  // NOTE: callers never pass one; failing keeps a wrong call harmless.
  if (input.empty()) return std::nullopt;

  // 4. Let domain be the result of running UTF-8 decode without BOM on the
  //    percent-decoding of input: ill-formed bytes become U+FFFD.
  // 5. Let asciiDomain be the result of running domain to ASCII with domain
  //    and false.
  // 6. If asciiDomain is failure, then return failure.
  std::optional<std::string> ascii;
  if (input.find('%') == std::string_view::npos) {
    // NOTE: input is valid UTF-8 already (the parser repairs it up front).
    ascii = domain_to_ascii(input);
  } else {
    std::string decoded = percent_decode(input);
    if (!utf8::is_valid(decoded)) decoded = utf8::repair(decoded);
    ascii = domain_to_ascii(decoded);
  }
  if (!ascii) return std::nullopt;
  // 7. If asciiDomain ends in a number, then return the result of IPv4
  //    parsing asciiDomain.
  if (ends_in_a_number(*ascii)) {
    const auto v4 = parse_ipv4(*ascii);
    if (!v4) return std::nullopt;
    return Host{HostKind::ipv4, serialize_ipv4(*v4)};
  }
  // 8. Return asciiDomain.
  return Host{HostKind::domain, std::move(*ascii)};
}

}  // namespace brindle::url::detail
