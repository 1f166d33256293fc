// Domain to ASCII: UTS #46 through ICU with the URL Standard's options.
#include <unicode/uidna.h>

#include <string>

#include "core/url/url.hpp"

namespace brindle::url {
namespace {

const UIDNA* open_uts46(uint32_t extra) {
  UErrorCode status = U_ZERO_ERROR;
  const UIDNA* made = uidna_openUTS46(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ |
                                          UIDNA_NONTRANSITIONAL_TO_ASCII |
                                          UIDNA_NONTRANSITIONAL_TO_UNICODE | extra,
                                      &status);
  return U_SUCCESS(status) ? made : nullptr;
}

// Non-transitional (so "ß" stays), Bidi and ContextJ checks on; STD3 rules
// only when strict. One instance serves every thread: ICU's API is const.
const UIDNA* idna(bool strict) {
  static const UIDNA* lenient = open_uts46(0);
  static const UIDNA* strict_one = open_uts46(UIDNA_USE_STD3_RULES);
  return strict ? strict_one : lenient;
}

// Errors the URL Standard does not treat as failures: VerifyDnsLength and
// CheckHyphens are both false for it.
constexpr uint32_t ignored_errors = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG |
                                    UIDNA_ERROR_DOMAIN_NAME_TOO_LONG |
                                    UIDNA_ERROR_LEADING_HYPHEN | UIDNA_ERROR_TRAILING_HYPHEN |
                                    UIDNA_ERROR_HYPHEN_3_4;

constexpr uint32_t strict_ignored_errors =
    UIDNA_ERROR_LEADING_HYPHEN | UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;

bool is_forbidden_domain_char(unsigned char c) {
  if (c <= 0x20 || c == 0x7F) return true;
  switch (c) {
    case '#': case '%': case '/': case ':': case '<': case '>': case '?':
    case '@': case '[': case '\\': case ']': case '^': case '|':
      return true;
    default:
      return false;
  }
}

// The URL Standard only lowercases an ASCII domain: browsers do not check
// "xn--" labels in ASCII input, so "xn--a" is accepted as typed. Anything
// with a non-ASCII code point goes through UTS #46.
bool is_ascii(std::string_view domain) {
  for (char c : domain) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

}  // namespace

std::optional<std::string> domain_to_ascii(std::string_view domain, bool be_strict) {
  std::string result;
  if (!be_strict && is_ascii(domain)) {
    // Lowercase and check in one pass.
    result.resize(domain.size());
    bool forbidden = domain.empty();
    for (size_t i = 0; i < domain.size(); ++i) {
      const auto c = static_cast<unsigned char>(domain[i]);
      forbidden |= is_forbidden_domain_char(c);
      result[i] = static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    }
    if (forbidden) return std::nullopt;
    return result;
  } else {
    const UIDNA* uts46 = idna(be_strict);
    if (uts46 == nullptr) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    result.resize(domain.size() * 4 + 64);
    const auto length = static_cast<int32_t>(domain.size());
    int32_t written = uidna_nameToASCII_UTF8(uts46, domain.data(), length, result.data(),
                                             static_cast<int32_t>(result.size()), &info, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      status = U_ZERO_ERROR;
      info = UIDNA_INFO_INITIALIZER;
      result.resize(static_cast<size_t>(written));
      written = uidna_nameToASCII_UTF8(uts46, domain.data(), length, result.data(), written,
                                       &info, &status);
    }
    if (U_FAILURE(status)) return std::nullopt;
    const uint32_t errors = static_cast<uint32_t>(info.errors) &
                            ~(be_strict ? strict_ignored_errors : ignored_errors);
    if (errors != 0) return std::nullopt;
    result.resize(static_cast<size_t>(written));
  }
  if (result.empty()) return std::nullopt;
  for (char c : result) {
    if (is_forbidden_domain_char(static_cast<unsigned char>(c))) return std::nullopt;
  }
  return result;
}

std::string label_to_unicode(std::string_view label) {
  const UIDNA* uts46 = idna(false);
  if (uts46 == nullptr || label.empty()) return std::string(label);
  std::string result(label.size() * 4 + 16, '\0');
  UErrorCode status = U_ZERO_ERROR;
  UIDNAInfo info = UIDNA_INFO_INITIALIZER;
  const int32_t written = uidna_labelToUnicodeUTF8(
      uts46, label.data(), static_cast<int32_t>(label.size()), result.data(),
      static_cast<int32_t>(result.size()), &info, &status);
  // A label that does not decode cleanly ("xn--" followed by nonsense) is
  // shown as it is stored.
  if (U_FAILURE(status) || (static_cast<uint32_t>(info.errors) & ~ignored_errors) != 0)
    return std::string(label);
  result.resize(static_cast<size_t>(written));
  return result;
}

}  // namespace brindle::url
