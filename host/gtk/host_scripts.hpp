#pragma once
// The scripts the host puts into its views. They are JavaScript files of the
// page's build (ui/host-scripts), compiled into the program's resources
// beside the page but outside what the page's scheme serves, and tested in
// the page's browser tests.

#include <webkit/webkit.h>

#include <optional>
#include <string>
#include <string_view>

namespace brindle::host::gtk {

// A script's text by its file name; nothing when the build left it out.
std::optional<std::string> host_script(std::string_view name);

// Whether every script the views need is there; a build without them cannot
// start.
bool host_scripts_present();

// For every frame of both views: a left click on a link that would open a
// new window opens nothing.
WebKitUserScript* link_click_script();

// For every frame of the content view, in a world of its own: a form that
// does not pass its own checks shows no engine bubble; the first field to
// mend takes the focus.
WebKitUserScript* form_check_script();

// Where the keyboard focus starts in a view the keyboard has just entered:
// `entry` is "tab", "shift_tab", "first" or "last" (see focus-entry.js).
void run_focus_entry(WebKitWebView* view, const char* entry);

}  // namespace brindle::host::gtk
