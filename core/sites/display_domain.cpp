#include "core/sites/display_domain.hpp"

#include <unicode/uspoof.h>
#include <unicode/ustring.h>

#include <memory>
#include <vector>

#include "core/text/utf8.hpp"
#include "core/url/url.hpp"

namespace brindle::sites {

namespace {

struct SpoofCloser {
  void operator()(USpoofChecker* checker) const { uspoof_close(checker); }
};

// ICU's checker, set to the highly restrictive level of UTS #39: one script
// per label, or Latin with the scripts written together with it (Han with
// Hiragana and Katakana, Bopomofo or Hangul); no invisible marks, no digits
// of several systems. Read-only after set-up, so one serves every thread.
const USpoofChecker* spoof_checker() {
  static const std::unique_ptr<USpoofChecker, SpoofCloser> made = [] {
    UErrorCode status = U_ZERO_ERROR;
    USpoofChecker* checker = uspoof_open(&status);
    if (U_FAILURE(status)) return std::unique_ptr<USpoofChecker, SpoofCloser>();
    uspoof_setChecks(checker, USPOOF_RESTRICTION_LEVEL | USPOOF_INVISIBLE | USPOOF_MIXED_NUMBERS,
                     &status);
    uspoof_setRestrictionLevel(checker, USPOOF_HIGHLY_RESTRICTIVE);
    if (U_FAILURE(status)) {
      uspoof_close(checker);
      return std::unique_ptr<USpoofChecker, SpoofCloser>();
    }
    return std::unique_ptr<USpoofChecker, SpoofCloser>(checker);
  }();
  return made.get();
}

bool is_ascii(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// A label whose letters are all lookalikes of plain Latin ones ("аре" in
// Cyrillic reads "ape"): its skeleton, the form UTS #39 compares, is ASCII.
bool looks_like_ascii(const USpoofChecker* checker, std::string_view label) {
  UErrorCode status = U_ZERO_ERROR;
  std::string skeleton(label.size() * 4 + 16, '\0');
  const int32_t length = uspoof_getSkeletonUTF8(
      checker, 0, label.data(), static_cast<int32_t>(label.size()), skeleton.data(),
      static_cast<int32_t>(skeleton.size()), &status);
  if (U_FAILURE(status)) return true;  // what cannot be judged is not trusted
  skeleton.resize(static_cast<size_t>(length));
  return is_ascii(skeleton);
}

// A decoded label safe to show: neither mixing scripts nor passing for Latin.
bool safe_to_show(std::string_view label) {
  const USpoofChecker* checker = spoof_checker();
  if (checker == nullptr) return false;
  UErrorCode status = U_ZERO_ERROR;
  const int32_t failed =
      uspoof_check2UTF8(checker, label.data(), static_cast<int32_t>(label.size()), nullptr, &status);
  if (U_FAILURE(status) || failed != 0) return false;
  return !looks_like_ascii(checker, label);
}

std::u32string fold(std::u32string_view text) {
  std::u16string in;
  for (char32_t c : text) {
    UChar units[2];
    int32_t n = 0;
    U16_APPEND_UNSAFE(units, n, static_cast<UChar32>(c));
    in.append(units, units + n);
  }
  std::u16string out(in.size() * 3 + 8, u'\0');
  UErrorCode status = U_ZERO_ERROR;
  const int32_t length = u_strFoldCase(out.data(), static_cast<int32_t>(out.size()), in.data(),
                                       static_cast<int32_t>(in.size()), U_FOLD_CASE_DEFAULT, &status);
  if (U_FAILURE(status)) return std::u32string(text);
  std::u32string result;
  for (int32_t i = 0; i < length;) {
    UChar32 c;
    U16_NEXT(out.data(), i, length, c);
    result.push_back(static_cast<char32_t>(c));
  }
  return result;
}

// The full title-case mapping of one character, which may be several.
std::u32string title_case(char32_t c) {
  UChar in[2];
  int32_t in_length = 0;
  U16_APPEND_UNSAFE(in, in_length, static_cast<UChar32>(c));
  UChar out[8];
  UErrorCode status = U_ZERO_ERROR;
  const int32_t length = u_strToTitle(out, 8, in, in_length, nullptr, "", &status);
  if (U_FAILURE(status) || length > 8) return std::u32string(1, c);
  std::u32string result;
  for (int32_t i = 0; i < length;) {
    UChar32 cp;
    U16_NEXT(out, i, length, cp);
    result.push_back(static_cast<char32_t>(cp));
  }
  return result;
}

}  // namespace

DisplayDomain display_domain(std::string_view domain) {
  std::string text;
  bool decoded_any = false;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = domain.find('.', start);
    const std::string_view label = domain.substr(start, dot - start);
    std::string shown(label);
    // Only "xn--" labels hold anything to decode; ASCII ones are shown as
    // stored, which also keeps IP addresses as they are.
    if (label.size() > 4 && (label.substr(0, 4) == "xn--" || label.substr(0, 4) == "XN--")) {
      std::string unicode = url::label_to_unicode(label);
      if (!is_ascii(unicode)) {
        if (!safe_to_show(unicode)) return {std::string(domain), true};
        shown = std::move(unicode);
        decoded_any = true;
      }
    }
    text += shown;
    if (dot == std::string_view::npos) break;
    text += '.';
    start = dot + 1;
  }
  if (!decoded_any) return {std::string(domain), false};
  return {std::move(text), false};
}

std::string title_first(std::string_view text) {
  const std::u32string chars = utf8::decode(text);
  if (chars.empty()) return std::string(text);
  const std::u32string titled = title_case(chars.front());
  const std::u32string_view first(chars.data(), 1);
  // Title case only ever changes how a letter is written, never which
  // letter it is; should a mapping do more, the stored character stays.
  const std::u32string head = fold(titled) == fold(first) ? titled : std::u32string(first);
  return utf8::encode(head) + utf8::encode(std::u32string_view(chars).substr(1));
}

}  // namespace brindle::sites
