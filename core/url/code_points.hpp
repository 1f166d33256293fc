#pragma once
// The code points a host may not hold, shared by the host parser (opaque
// hosts) and domain to ASCII (domains). Both work on UTF-8 bytes; every byte
// tested here is ASCII, and non-ASCII bytes are never forbidden.

namespace brindle::url::detail {

// https://url.spec.whatwg.org/#forbidden-host-code-point
constexpr bool is_forbidden_host_code_point(unsigned char c) {
  switch (c) {
    case 0x00: case '\t': case '\n': case '\r': case ' ': case '#': case '/':
    case ':': case '<': case '>': case '?': case '@': case '[': case '\\':
    case ']': case '^': case '|':
      return true;
    default:
      return false;
  }
}

// https://url.spec.whatwg.org/#forbidden-domain-code-point: a forbidden host
// code point, a C0 control, U+0025 (%) or U+007F DELETE.
constexpr bool is_forbidden_domain_code_point(unsigned char c) {
  return is_forbidden_host_code_point(c) || c < 0x20 || c == '%' || c == 0x7F;
}

}  // namespace brindle::url::detail
