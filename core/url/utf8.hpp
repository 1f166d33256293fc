// UTF-8 checks and repair. The parser works on bytes, so ill-formed input is
// first rewritten with U+FFFD the way the Encoding Standard's decoder does it
// (one U+FFFD per maximal ill-formed subpart).
#pragma once

#include <string>
#include <string_view>

namespace brindle::url::detail {

bool is_valid_utf8(std::string_view in);

// Decodes with replacement and encodes again; valid input comes back as is.
std::string repair_utf8(std::string_view in);

}  // namespace brindle::url::detail
