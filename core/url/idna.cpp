// The URL Standard's IDNA, https://url.spec.whatwg.org/#idna: UTS #46
// through ICU with the Standard's options. Steps are numbered as in
// parser.cpp.
#include <unicode/uidna.h>

#include <string>

#include "core/text/ascii.hpp"
#include "core/url/code_points.hpp"
#include "core/url/url.hpp"

namespace brindle::url {
namespace {

using detail::is_forbidden_domain_code_point;

// CheckBidi and CheckJoiners on, Transitional_Processing off (so "ß"
// stays); UseSTD3ASCIIRules only when strict.
const UIDNA* open_uts46(uint32_t extra) {
  UErrorCode status = U_ZERO_ERROR;
  const UIDNA* made = uidna_openUTS46(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ |
                                          UIDNA_NONTRANSITIONAL_TO_ASCII |
                                          UIDNA_NONTRANSITIONAL_TO_UNICODE | extra,
                                      &status);
  return U_SUCCESS(status) ? made : nullptr;
}

// One instance serves every thread: ICU's API is const.
const UIDNA* idna(bool strict) {
  static const UIDNA* lenient = open_uts46(0);
  static const UIDNA* strict_one = open_uts46(UIDNA_USE_STD3_RULES);
  return strict ? strict_one : lenient;
}

// ICU always checks what the Standard turns off when not strict:
// VerifyDnsLength and CheckHyphens.
constexpr uint32_t ignored_errors = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG |
                                    UIDNA_ERROR_DOMAIN_NAME_TOO_LONG |
                                    UIDNA_ERROR_LEADING_HYPHEN | UIDNA_ERROR_TRAILING_HYPHEN |
                                    UIDNA_ERROR_HYPHEN_3_4;

// DEVIATION: strict turns VerifyDnsLength and UseSTD3ASCIIRules on but
// leaves CheckHyphens off. Only the tests ask for strict.
constexpr uint32_t strict_ignored_errors =
    UIDNA_ERROR_LEADING_HYPHEN | UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;

bool is_ascii(std::string_view domain) {
  for (char c : domain) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

}  // namespace

// -> domain to ASCII, https://url.spec.whatwg.org/#concept-domain-to-ascii
std::optional<std::string> domain_to_ascii(std::string_view domain, bool be_strict) {
  std::string result;
  // 1. Let result be the result of running Unicode ToASCII with domain.
  // DEVIATION: the Standard says that for an ASCII domain without "xn--"
  // labels this step is ASCII lowercasing. Browsers do not check "xn--"
  // labels in ASCII input either, so every ASCII domain is only lowercased
  // ("xn--a" is accepted as typed); the forbidden code points of step 3 are
  // checked in the same pass.
  if (!be_strict && is_ascii(domain)) {
    result.resize(domain.size());
    bool forbidden = domain.empty();
    for (size_t i = 0; i < domain.size(); ++i) {
      const auto c = static_cast<unsigned char>(domain[i]);
      forbidden |= is_forbidden_domain_code_point(c);
      result[i] = text::ascii_lower(c);
    }
    // 3. 1. If result is the empty string, return failure.
    //    2. If result contains a forbidden domain code point, return failure.
    if (forbidden) return std::nullopt;
    // 5. Return result.
    return result;
  }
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
  // 2. If result is a failure value, return failure.
  if (U_FAILURE(status)) return std::nullopt;
  const uint32_t errors = static_cast<uint32_t>(info.errors) &
                          ~(be_strict ? strict_ignored_errors : ignored_errors);
  if (errors != 0) return std::nullopt;
  result.resize(static_cast<size_t>(written));
  // 3. If beStrict is false:
  //    1. If result is the empty string, return failure.
  //    2. If result contains a forbidden domain code point, return failure.
  // 4. Assert: result is not the empty string and does not contain a
  //    forbidden domain code point.
  // NOTE: checked when strict too, so a broken ICU cannot let one through.
  if (result.empty()) return std::nullopt;
  for (char c : result) {
    if (is_forbidden_domain_code_point(static_cast<unsigned char>(c))) return std::nullopt;
  }
  // 5. Return result.
  return result;
}

// -> domain to Unicode, https://url.spec.whatwg.org/#concept-domain-to-unicode
// DEVIATION: one label at a time, for showing a domain to people, and a
// label that does not decode cleanly ("xn--" followed by nonsense) is shown
// as it is stored rather than with the Standard's replacement.
std::string label_to_unicode(std::string_view label) {
  const UIDNA* uts46 = idna(false);
  if (uts46 == nullptr || label.empty()) return std::string(label);
  std::string result(label.size() * 4 + 16, '\0');
  UErrorCode status = U_ZERO_ERROR;
  UIDNAInfo info = UIDNA_INFO_INITIALIZER;
  // 1. Let result be the result of running Unicode ToUnicode.
  const int32_t written = uidna_labelToUnicodeUTF8(
      uts46, label.data(), static_cast<int32_t>(label.size()), result.data(),
      static_cast<int32_t>(result.size()), &info, &status);
  if (U_FAILURE(status) || (static_cast<uint32_t>(info.errors) & ~ignored_errors) != 0)
    return std::string(label);
  // 2. Return result.
  result.resize(static_cast<size_t>(written));
  return result;
}

}  // namespace brindle::url
