#pragma once
// Who may call the commands: the interface view, known by this label to the
// command layer and to the host alike.

#include <string_view>

namespace brindle {

inline constexpr std::string_view kInterfaceLabel = "ui";

}  // namespace brindle
