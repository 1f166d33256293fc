#pragma once
// How a saved domain is shown to people. Domains are stored in their ASCII
// ("xn--") form; people read "bücher.example". A label that mixes scripts
// or looks like another (Cyrillic letters passing for Latin ones) is shown
// in the stored form instead, so that a lookalike never passes for the
// site it imitates.

#include <string>
#include <string_view>

namespace brindle::sites {

struct DisplayDomain {
  std::string text;    // what to show
  bool coded = false;  // the stored form is shown because a label could deceive
};

// The domain as people read it (UTS #46 to Unicode, label by label checked
// with ICU's spoof checker); IP addresses and plain ASCII domains as they are.
DisplayDomain display_domain(std::string_view domain);

// The first character title-cased (ICU, full mapping: "ß" becomes "Ss"),
// the rest as it is. A first character that title case would turn into
// something that does not read as the same letter is kept.
std::string title_first(std::string_view text);

}  // namespace brindle::sites
