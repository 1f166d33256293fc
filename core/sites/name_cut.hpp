#pragma once
// A typed site name longer than a tile can hold, shortened once when the
// site is added: at a break between words where one is near the end, else
// between two characters as people see them, and marked with "…".

#include <cstddef>
#include <string>
#include <string_view>

namespace brindle::sites {

// name unchanged when it has at most max scalar values; else at most max
// of them, the last one "…". name is valid UTF-32.
std::u32string shortened_name(std::u32string_view name, std::size_t max);

}  // namespace brindle::sites
