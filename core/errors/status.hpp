#pragma once
// What a step that gives nothing back returns when it can fail: nothing on
// success, else the reason (see "Reporting failures" in the README).
//
//   if (Status failed = step()) return failed;
//
// The reason is words; a check whose caller branches on it names a typed
// reason instead, such as an error code (StatusOf<std::string_view>).

#include <optional>
#include <string>

namespace brindle {

template <typename E>
using StatusOf = std::optional<E>;

using Status = StatusOf<std::string>;

}  // namespace brindle
