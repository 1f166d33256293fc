// How saved domains are shown: readable Unicode, except where a label could
// pass for another; and the title-cased first letter of a derived name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/sites/display_domain.hpp"
#include "core/sites/site_rules.hpp"
#include "core/url/url.hpp"

namespace brindle {
namespace {

// The stored form of a typed domain, as add_site keeps it.
std::string stored(const std::string& typed) {
  const sites::Added made = sites::make_site("", typed);
  return made ? made->domain : "(refused: " + std::string(made.error()) + ")";
}

TEST(DisplayDomain, ReadableUnlessALabelCouldDeceive) {
  struct Case {
    const char* typed;  // as a parent types it; stored in its coded form
    const char* shown;  // nullptr: shown as stored, with the note
    bool coded;
  };
  const std::vector<Case> cases = {
      {"example.org", "example.org", false},
      {"bücher.example", "bücher.example", false},
      {"kids.bücher.example", "kids.bücher.example", false},
      {"ß.example", "ß.example", false},
      {"ёлка.рф", "ёлка.рф", false},
      {"例え.jp", "例え.jp", false},
      {"日本語のサイト.jp", "日本語のサイト.jp", false},  // Han with kana is one writing system
      {"한국어.kr", "한국어.kr", false},
      {"مثال.example", "مثال.example", false},
      {"उदाहरण.example", "उदाहरण.example", false},
      // Latin with one Cyrillic letter ("а" for "a"): mixed scripts.
      {"p\xD0\xB0ypal.example", nullptr, true},
      // All Cyrillic, every letter a lookalike of a Latin one: "аррӏе".
      {"\xD0\xB0\xD1\x80\xD1\x80\xD3\x8F\xD0\xB5.example", nullptr, true},
      // Greek omicron among Latin letters.
      {"g\xCE\xBF\xCE\xBFgle.example", nullptr, true},
      // Latin letters with Devanagari digits.
      {"a\xE0\xA5\xA7\xE0\xA5\xA8.example", nullptr, true},
      // A symbol is no letter of any script to mistake: shown.
      {"\xF0\x9F\x90\xA6.example", "\xF0\x9F\x90\xA6.example", false},
      // Latin with Han and Hangul is how Korean is written: shown.
      {"a\xE4\xB8\xAD\xED\x95\x9C.example", "a\xE4\xB8\xAD\xED\x95\x9C.example", false},
      // Cyrillic with Han is no one writing system.
      {"\xD0\xB4\xE4\xB8\xAD.example", nullptr, true},
      // One deceiving label keeps the whole domain coded.
      {"bücher.p\xD0\xB0ypal.example", nullptr, true},
  };
  for (const Case& c : cases) {
    const std::string domain = stored(c.typed);
    ASSERT_EQ(domain.find("refused"), std::string::npos) << c.typed << " " << domain;
    const sites::DisplayDomain got = sites::display_domain(domain);
    EXPECT_EQ(got.text, c.shown ? std::string(c.shown) : domain) << c.typed;
    EXPECT_EQ(got.coded, c.coded) << c.typed;
  }
}

TEST(DisplayDomain, WhatHasNothingToDecodeIsShownAsStored) {
  for (const char* domain : {"xn--zz.example", "xn--.example", "192.168.0.10", "[::1]", "a..b", "",
                             "xn--example", "www.example.com"}) {
    const sites::DisplayDomain got = sites::display_domain(domain);
    EXPECT_EQ(got.text, domain);
    EXPECT_FALSE(got.coded) << domain;
  }
}

TEST(DisplayDomain, DerivedNamesAreTitleCasedFromWhatIsShown) {
  struct Case {
    const char* typed;
    const char* name;
  };
  const std::vector<Case> cases = {
      {"ß.example", "Ss"},                   // not "SS": title case
      {"ǆungla.example", "Džungla"},         // the digraph is mapped to d + ž when stored
      {"ǳ.example", "Dz"},                   // title case, not "DZ"
      {"ﬁsh.example", "Fish"},               // a ligature becomes its letters
      {"bücher.example", "Bücher"},
      {"例え.jp", "例え"},
      {"p\xD0\xB0ypal.example", "Xn--pypal-4ve"},  // a lookalike is named in its coded form
  };
  for (const Case& c : cases) {
    const sites::Added made = sites::make_site("", c.typed);
    ASSERT_TRUE(made) << c.typed;
    EXPECT_EQ(made->name, c.name) << c.typed;
  }
  EXPECT_EQ(sites::title_first(""), "");
  EXPECT_EQ(sites::title_first("\xF0\x9F\x90\xA6 bird"), "\xF0\x9F\x90\xA6 bird");
}

}  // namespace
}  // namespace brindle
