#pragma once
// The command bridge: the interface page posts {"kind": "invoke", ...} or
// {"kind": "theme", ...} to the script message handler "brindle" and gets a
// reply. Only the interface view's content manager has the handler, and a
// message is carried out only while that view shows our own page; any other
// page is refused. Answers go out on the main thread, also those of tasks.

#include <webkit/webkit.h>

#include "core/commands/command_layer.hpp"
#include "core/errors/result.hpp"
#include "host/gtk/tasks.hpp"
#include "host/web_host.hpp"

namespace brindle::host::gtk {

inline constexpr const char* kBridgeHandler = "brindle";
// The refusal for a page that is not ours.
inline constexpr const char* kNotOurPage = "Only Brindle's own page may use its commands";

struct BridgeContext {
  CommandLayer* commands = nullptr;
  WebHost* host = nullptr;
  WebKitWebView** interface_view = nullptr;
  MainThread* main_thread = nullptr;
};

void install_bridge(WebKitUserContentManager* manager, BridgeContext* context);

// What a bridge message asks for, decoded from its JSON text, or the
// bridge's words for a bad one; exposed for tests.
struct BridgeMessage {
  enum class Kind { invoke, theme } kind = Kind::invoke;
  std::string command;
  Json args;
  Theme theme = Theme::system;
  std::optional<Colour> background;  // the page's own, when it says
};
Result<BridgeMessage> decode_bridge_message(const std::string& json_text);

}  // namespace brindle::host::gtk
