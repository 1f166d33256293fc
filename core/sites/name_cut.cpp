#include "core/sites/name_cut.hpp"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <memory>

namespace brindle::sites {
namespace {

// A word break this close to the end is taken; one further back would
// throw away too much of the name, so the cut falls between characters.
constexpr std::size_t kNearWordBreak = 12;

std::unique_ptr<icu::BreakIterator> breaks(bool words, const icu::UnicodeString& text) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> it(
      words ? icu::BreakIterator::createLineInstance(icu::Locale::getRoot(), status)
            : icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  if (U_FAILURE(status)) return nullptr;
  it->setText(text);
  return it;
}

// Spaces, dashes and commas before the "…" say nothing.
bool trailing_filler(UChar32 c) {
  const auto category = u_charType(c);
  return u_isUWhiteSpace(c) || category == U_DASH_PUNCTUATION || category == U_OTHER_PUNCTUATION ||
         category == U_CONNECTOR_PUNCTUATION;
}

}  // namespace

std::u32string shortened_name(std::u32string_view name, std::size_t max) {
  if (name.size() <= max || max == 0) return std::u32string(name.substr(0, max));
  const icu::UnicodeString text = icu::UnicodeString::fromUTF32(
      reinterpret_cast<const UChar32*>(name.data()), static_cast<int32_t>(name.size()));
  // Room for the kept part and the "…"; in UTF-16 units from here on.
  const std::size_t keep = max - 1;
  const int32_t limit = text.moveIndex32(0, static_cast<int32_t>(keep));
  const int32_t near = text.moveIndex32(0, static_cast<int32_t>(keep > kNearWordBreak ? keep - kNearWordBreak : 0));
  int32_t cut = limit;
  // A break opportunity of the line rules (UAX #14): after a space in most
  // scripts, between characters in Japanese and Chinese.
  if (auto words = breaks(true, text)) {
    const int32_t at = words->isBoundary(limit) ? limit : words->preceding(limit);
    if (at != icu::BreakIterator::DONE && at >= near && at > 0) cut = at;
  }
  // Never inside what people see as one character (a base and its marks).
  if (cut == limit) {
    if (auto chars = breaks(false, text)) {
      const int32_t at = chars->isBoundary(limit) ? limit : chars->preceding(limit);
      if (at != icu::BreakIterator::DONE && at > 0) cut = at;
    }
  }
  int32_t end = cut;
  while (end > 0 && trailing_filler(text.char32At(text.moveIndex32(end, -1))))
    end = text.moveIndex32(end, -1);
  if (end > 0) cut = end;  // a name of nothing but those keeps them
  const int32_t kept = text.countChar32(0, cut);
  std::u32string out(name.substr(0, static_cast<std::size_t>(kept)));
  out.push_back(U'\u2026');
  return out;
}

}  // namespace brindle::sites
