#include "host/gtk/bridge.hpp"

#include "host/gtk/asset_scheme.hpp"

namespace brindle::host::gtk {

namespace {

// One pending reply, kept alive until it is answered on the main thread.
struct PendingReply {
  WebKitScriptMessageReply* reply;
  JSCContext* context;
  Answer answer;
};

gboolean send_reply(gpointer data) {
  auto* pending = static_cast<PendingReply*>(data);
  if (pending->answer.ok) {
    const std::string text =
        pending->answer.value.dump(-1, ' ', false, Json::error_handler_t::replace);
    JSCValue* value = jsc_value_new_from_json(pending->context, text.c_str());
    webkit_script_message_reply_return_value(pending->reply, value);
    g_object_unref(value);
  } else {
    webkit_script_message_reply_return_error_message(pending->reply,
                                                     pending->answer.error().c_str());
  }
  webkit_script_message_reply_unref(pending->reply);
  g_object_unref(pending->context);
  delete pending;
  return G_SOURCE_REMOVE;
}

// Replies go out on the main thread; the update commands answer from theirs.
void answer(WebKitScriptMessageReply* reply, JSCContext* context, Answer a) {
  auto* pending = new PendingReply{webkit_script_message_reply_ref(reply),
                                   JSC_CONTEXT(g_object_ref(context)), std::move(a)};
  if (g_main_context_is_owner(g_main_context_default())) {
    send_reply(pending);
  } else {
    g_idle_add(send_reply, pending);
  }
}

bool shows_our_page(WebKitWebView* view) {
  const char* uri = view != nullptr ? webkit_web_view_get_uri(view) : nullptr;
  return uri != nullptr && std::string_view(uri).starts_with(kInterfaceOrigin);
}

gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                    gpointer data) {
  auto* bridge = static_cast<BridgeContext*>(data);
  // A page that is not ours gets no answer at all.
  if (!shows_our_page(*bridge->interface_view)) return TRUE;

  char* json = jsc_value_to_json(value, 0);
  const BridgeMessage message = decode_bridge_message(json != nullptr ? json : "");
  g_free(json);
  JSCContext* context = jsc_value_get_context(value);

  switch (message.kind) {
    case BridgeMessage::Kind::invoke: {
      WebKitScriptMessageReply* held = webkit_script_message_reply_ref(reply);
      JSCContext* held_context = JSC_CONTEXT(g_object_ref(context));
      // The caller's label is that of the only view that has this handler.
      bridge->commands->invoke(message.command, message.args, kInterfaceView,
                               [held, held_context](Answer a) {
                                 answer(held, held_context, std::move(a));
                                 webkit_script_message_reply_unref(held);
                                 g_object_unref(held_context);
                               });
      break;
    }
    case BridgeMessage::Kind::theme: {
      const Status failed = bridge->host->set_theme(kWindowLabel, message.theme);
      answer(reply, context, failed ? Answer::failure(*failed) : Answer::success());
      break;
    }
    case BridgeMessage::Kind::bad:
      answer(reply, context, Answer::failure(message.error));
      break;
  }
  return TRUE;
}

}  // namespace

BridgeMessage decode_bridge_message(const std::string& json_text) {
  BridgeMessage out;
  const Json message = Json::parse(json_text, nullptr, false);
  if (message.is_discarded() || !message.is_object()) {
    out.error = "bridge message must be a JSON object";
    return out;
  }
  const auto kind = message.find("kind");
  if (kind != message.end() && *kind == "invoke") {
    const auto command = message.find("command");
    if (command == message.end() || !command->is_string()) {
      out.error = "bridge message needs a command name";
      return out;
    }
    out.kind = BridgeMessage::Kind::invoke;
    out.command = command->get<std::string>();
    const auto args = message.find("args");
    out.args = args == message.end() ? Json::object() : *args;
    return out;
  }
  if (kind != message.end() && *kind == "theme") {
    const auto theme = message.find("theme");
    if (theme == message.end() || theme->is_null()) {
      out.kind = BridgeMessage::Kind::theme;
    } else if (*theme == "light" || *theme == "dark") {
      out.kind = BridgeMessage::Kind::theme;
      out.theme = *theme == "dark" ? Theme::dark : Theme::light;
    } else {
      out.error = "theme must be \"light\", \"dark\" or null";
    }
    return out;
  }
  out.error = "unknown bridge message";
  return out;
}

void install_bridge(WebKitUserContentManager* manager, BridgeContext* context) {
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, kBridgeHandler,
                                                                         nullptr);
  g_signal_connect(manager, "script-message-with-reply-received::brindle",
                   G_CALLBACK(on_message), context);
}

}  // namespace brindle::host::gtk
