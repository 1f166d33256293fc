#pragma once
// The interface view shows our own page and nothing else: every other
// navigation is refused without a word (it is not the child's page), it opens
// no windows, takes no drops and has no context menu (whose Reload or Back
// would reset the interface).

#include <webkit/webkit.h>

namespace brindle::host::gtk {

// Call before the view's first load.
void guard_interface_view(WebKitWebView* view);

}  // namespace brindle::host::gtk
