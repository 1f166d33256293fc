#pragma once
// The command bridge: the interface page posts {"kind": "invoke", ...} or
// {"kind": "theme", ...} to the script message handler "brindle" and gets a
// reply. Only the interface view's content manager has the handler, and a
// message is answered only while that view shows our own page.

#include <webkit/webkit.h>

#include "core/commands/command_layer.hpp"
#include "host/web_host.hpp"

namespace brindle::host::gtk {

inline constexpr const char* kBridgeHandler = "brindle";

struct BridgeContext {
  CommandLayer* commands = nullptr;
  WebHost* host = nullptr;
  WebKitWebView** interface_view = nullptr;
};

void install_bridge(WebKitUserContentManager* manager, BridgeContext* context);

// What a bridge message asks for, decoded from its JSON text; exposed for
// tests.
struct BridgeMessage {
  enum class Kind { invoke, theme, bad } kind = Kind::bad;
  std::string command;
  Json args;
  Theme theme = Theme::system;
  std::string error;  // for bad messages
};
BridgeMessage decode_bridge_message(const std::string& json_text);

}  // namespace brindle::host::gtk
