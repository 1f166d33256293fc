#include "host/gtk/engine.hpp"

#include <string>

#include "host/gtk/asset_scheme.hpp"
#include "host/gtk/content_view.hpp"
#include "host/gtk/host_scripts.hpp"
#include "host/gtk/interface_view.hpp"

namespace brindle::host::gtk {

namespace {

// A GPU shows itself as a DRM render node. Looked for once: GTK's drawing
// and the engine's first context ask in turn, at start-up.
bool has_render_node() {
  static const bool found = [] {
    GDir* dir = g_dir_open("/dev/dri", 0, nullptr);
    if (dir == nullptr) return false;
    bool any = false;
    while (const char* name = g_dir_read_name(dir)) {
      if (g_str_has_prefix(name, "renderD")) any = true;
    }
    g_dir_close(dir);
    return any;
  }();
  return found;
}

// On a machine without a GPU the engine loads Mesa's software OpenGL into
// the program as well as into each web process, when the first web context
// is made, only to draw the program's side in software anyway: about 20 MB
// of the program's memory (most of it LLVM's relocated tables) and a slice of
// its start-up. An EGL vendor list that names no file keeps it out; the
// engine then takes the pages' frames in shared memory. The web processes
// stop without EGL, so the list is withdrawn straight away: they are started
// later and copy the environment as it is then.
constexpr const char* kEglVendorFiles = "__EGL_VENDOR_LIBRARY_FILENAMES";

WebKitWebContext* first_web_context() {
  const bool keep_out = !has_render_node() && g_getenv(kEglVendorFiles) == nullptr;
  if (keep_out) g_setenv(kEglVendorFiles, "/nonexistent/egl-vendor.json", TRUE);
  WebKitWebContext* context = webkit_web_context_new();
  if (keep_out) g_unsetenv(kEglVendorFiles);
  return context;
}

WebKitUserContentManager* manager_with(std::initializer_list<WebKitUserScript*> scripts) {
  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  for (WebKitUserScript* script : scripts) {
    webkit_user_content_manager_add_script(manager, script);
    webkit_user_script_unref(script);
  }
  return manager;
}

WebKitWebView* new_view(WebKitWebContext* context, WebKitNetworkSession* session,
                        WebKitUserContentManager* manager) {
  return WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                      "network-session", session, "user-content-manager", manager,
                                      nullptr));
}

}  // namespace

void prefer_software_drawing() {
  // Without a GPU, OpenGL would be Mesa's software renderer, and loading it
  // costs start-up time and memory in the program and in every web process
  // (0.05 s of 0.30 s at start and about 40 MB here). GTK's cairo renderer
  // puts the two views side by side just as well, and the engine then draws
  // its pages in software. With a GPU, the toolkit's and the engine's own
  // choices stay; so does whatever the desktop has set.
  if (!has_render_node()) {
    g_setenv("GSK_RENDERER", "cairo", FALSE);
    g_setenv("GDK_DEBUG", "gl-disable", FALSE);
  }
}

WebKitNetworkSession* new_network_session(const std::filesystem::path& data,
                                          const std::filesystem::path& cache) {
  WebKitNetworkSession* session = webkit_network_session_new(data.c_str(), cache.c_str());
  // Sign-ins of the child's sites last from one run to the next.
  webkit_cookie_manager_set_persistent_storage(webkit_network_session_get_cookie_manager(session),
                                               (data / "cookies.sqlite").c_str(),
                                               WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  return session;
}

NewView new_interface_view(WebKitNetworkSession* session, WebKitWebView** registered) {
  // The first context made: see first_web_context.
  WebKitWebContext* context = first_web_context();
  register_asset_scheme(context, registered);
  NewView made;
  made.manager = manager_with({link_click_script()});
  made.view = new_view(context, session, made.manager);
  g_object_unref(context);
  guard_interface_view(made.view);
  // Our page is a calm, static document: drawing it without the GPU
  // compositor costs nothing visible and saves much memory and start-up time.
  webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(made.view),
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  return made;
}

NewView new_content_view(WebKitNetworkSession* session) {
  WebKitWebContext* context = webkit_web_context_new();
  NewView made;
  made.manager = manager_with({link_click_script(), form_check_script()});
  made.view = new_view(context, session, made.manager);
  g_object_unref(context);
  apply_content_settings(made.view);
  return made;
}

}  // namespace brindle::host::gtk
