#pragma once
// Our own page: where it is served from, and the test that says whether an
// address is it. The interface view may show nothing else, and the command
// bridge answers nothing else.

#include <string_view>

namespace brindle::host {

// brindle://app/: a scheme that only the interface view's web context knows.
inline constexpr std::string_view kInterfaceScheme = "brindle";
inline constexpr std::string_view kInterfaceHost = "app";
inline constexpr const char* kInterfaceStart = "brindle://app/index.html";

// Whether an address (as the engine gives it) is a document of our page: the
// scheme and host above, with no user, password or port.
bool is_our_page(std::string_view address);

}  // namespace brindle::host
