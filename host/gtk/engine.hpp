#pragma once
// Setting the engine up: the drawing choice before GTK starts, the network
// session on the program's folders, and the two web views, each on a web
// context and a content manager of its own.

#include <webkit/webkit.h>

#include <filesystem>

namespace brindle::host::gtk {

// Before GTK starts: on a machine without a GPU, GTK and the engine draw
// with cairo rather than load Mesa's software OpenGL.
void prefer_software_drawing();

// The session both views share. `data` keeps cookies and site storage from
// one run to the next; `cache` is the engine's cache.
WebKitNetworkSession* new_network_session(const std::filesystem::path& data,
                                          const std::filesystem::path& cache);

// A view and its content manager; both references are the caller's.
struct NewView {
  WebKitWebView* view = nullptr;
  WebKitUserContentManager* manager = nullptr;
};

// The interface view, on a web context of its own that alone knows our
// page's scheme; `*registered` is the view the scheme serves (set by the
// caller to the returned view).
NewView new_interface_view(WebKitNetworkSession* session, WebKitWebView** registered);

// The content view, on another web context, with the content settings and
// the form check.
NewView new_content_view(WebKitNetworkSession* session);

}  // namespace brindle::host::gtk
