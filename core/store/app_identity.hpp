#pragma once
// The program's identifier: the name of its folders in the user's folders
// (the XDG bases on Linux, RoamingAppData and LocalAppData on Windows), its
// GTK application and icon name, and the stem of its desktop files (the
// packaging reads it from this line).

#include <string_view>

namespace brindle {

inline constexpr std::string_view kAppIdentifier = "app.sandpiper.Brindle";

}  // namespace brindle
