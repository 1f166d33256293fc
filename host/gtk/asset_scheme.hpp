#pragma once
// Serves the interface page from the resources compiled into the program,
// under brindle://app/, to the interface view only.

#include <webkit/webkit.h>

#include <string>
#include <string_view>

namespace brindle::host::gtk {


// The MIME type for a served file, by its extension.
std::string_view mime_type_for(std::string_view path);

// Registers the scheme on the interface view's own web context; requests from
// any other view are refused.
void register_asset_scheme(WebKitWebContext* context, WebKitWebView** interface_view);

}  // namespace brindle::host::gtk
