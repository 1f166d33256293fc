/*
 * Carries the interface page's script messages to the command layer and the window, and returns
 * one reply for each. The signal handler hands a message to handle, which checks the page shown,
 * decodes the JSON and branches on its kind. Refusals, decoding errors and theme changes are
 * answered before the handler returns. A command's answer may come later from another thread, so
 * CallReply keeps the engine's objects referenced and posts the answer through MainThread. The
 * BridgeContext given at installation is kept as a bare pointer and must outlive the signal
 * connection.
 */
#include "host/gtk/bridge.hpp"

#include "host/interface_page.hpp"
#include "host/trace.hpp"
#include "host/gtk/callback_guard.hpp"

#include <memory>

namespace brindle::host::gtk {

namespace {

// Sends an answer to the page. Main thread only.
void send_now(WebKitScriptMessageReply* reply, JSCContext* context, const Answer& answer) {
  if (answer.ok) {
    // The replace handler substitutes invalid UTF-8 in a command's result; the default one would
    // throw, and the page would lose its answer.
    const std::string text = answer.value.dump(-1, ' ', false, Json::error_handler_t::replace);
    JSCValue* value = jsc_value_new_from_json(context, text.c_str());
    webkit_script_message_reply_return_value(reply, value);
    g_object_unref(value);
  } else {
    webkit_script_message_reply_return_error_message(reply, answer.error().c_str());
  }
}

// The engine's objects of one call. Made, used and let go on the main thread
// only: a task hands its answer over and never touches them.
struct ReplyTarget {
  WebKitScriptMessageReply* reply;
  JSCContext* context;

  // The engine only lends these objects for the length of the signal, so a reference on each keeps
  // them alive until a later answer.
  ReplyTarget(WebKitScriptMessageReply* r, JSCContext* c)
      : reply(webkit_script_message_reply_ref(r)), context(JSC_CONTEXT(g_object_ref(c))) {}
  ~ReplyTarget() {
    webkit_script_message_reply_unref(reply);
    g_object_unref(context);
  }
  ReplyTarget(const ReplyTarget&) = delete;
  ReplyTarget& operator=(const ReplyTarget&) = delete;
};

// One command's reply, from whichever thread answers it. A call that ends
// without an answer (its task failed) is answered with a failure, so the
// page never waits for nothing.
class CallReply {
 public:
  CallReply(WebKitScriptMessageReply* reply, JSCContext* context, MainThread& main_thread)
      : target_(std::make_shared<ReplyTarget>(reply, context)), main_thread_(main_thread) {}
  ~CallReply() {
    // After an answer the target has been moved away and this does nothing.
    if (target_) send(Answer::failure("The command ended without an answer"));
  }
  CallReply(const CallReply&) = delete;
  CallReply& operator=(const CallReply&) = delete;

  void send(Answer answer) {
    // The first answer wins: moving the target out below leaves it null, so a second send is
    // dropped.
    if (!target_) return;
    main_thread_.run([target = std::move(target_), answer = std::move(answer)] {
      send_now(target->reply, target->context, answer);
    });
  }

 private:
  std::shared_ptr<ReplyTarget> target_;
  MainThread& main_thread_;
};

bool shows_our_page(WebKitWebView* view) {
  const char* uri = view != nullptr ? webkit_web_view_get_uri(view) : nullptr;
  return uri != nullptr && is_our_page(uri);
}

void handle(BridgeContext* bridge, JSCValue* value, WebKitScriptMessageReply* reply) {
  JSCContext* context = jsc_value_get_context(value);
  // The view is read through a pointer to a pointer at each message, so one set after installation
  // is seen; a null view or address counts as not our page.
  if (!shows_our_page(*bridge->interface_view)) {
    send_now(reply, context, Answer::failure(kNotOurPage));
    return;
  }

  char* json = jsc_value_to_json(value, 0);
  // A value with no JSON form becomes empty text, which the decoder refuses as not an object.
  const Result<BridgeMessage> decoded = decode_bridge_message(json != nullptr ? json : "");
  g_free(json);
  if (!decoded) {
    send_now(reply, context, Answer::failure(decoded.error()));
    return;
  }

  const BridgeMessage& message = *decoded;
  switch (message.kind) {
    case BridgeMessage::Kind::invoke: {
      trace("bridge", message.command);
      // Copies of the callback share this one reply. When the last copy goes unanswered, the
      // CallReply destructor sends the failure.
      auto call = std::make_shared<CallReply>(reply, context, *bridge->main_thread);
      // The caller's label is that of the only view that has this handler.
      bridge->commands->invoke(message.command, message.args, kInterfaceView,
                               [call](Answer a) { call->send(std::move(a)); });
      break;
    }
    case BridgeMessage::Kind::theme: {
      // A Status holds an error text when set, so true means failure. The background is tried only
      // once the theme has been accepted; if it then fails, the theme stays changed.
      Status failed = bridge->host->set_theme(kWindowLabel, message.theme);
      if (!failed && message.background) {
        failed = bridge->host->set_background(kWindowLabel, *message.background);
      }
      send_now(reply, context, failed ? Answer::failure(*failed) : Answer::success());
      break;
    }
  }
}

// Connected guarded: nothing may unwind into the engine. A command's call
// that failed inside is answered by its CallReply as it goes.
gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                    gpointer data) {
  handle(static_cast<BridgeContext*>(data), value, reply);
  // TRUE tells the engine that the reply is taken care of, even when it is sent later.
  return TRUE;
}

}  // namespace

Result<BridgeMessage> decode_bridge_message(const std::string& json_text) {
  BridgeMessage out;
  // With exceptions off, malformed text yields a discarded value, not a throw.
  const Json message = Json::parse(json_text, nullptr, false);
  if (message.is_discarded() || !message.is_object()) {
    return Result<BridgeMessage>::failure("bridge message must be a JSON object");
  }
  const auto kind = message.find("kind");
  if (kind != message.end() && *kind == "invoke") {
    const auto command = message.find("command");
    if (command == message.end() || !command->is_string()) {
      return Result<BridgeMessage>::failure("bridge message needs a command name");
    }
    out.kind = BridgeMessage::Kind::invoke;
    out.command = command->get<std::string>();
    const auto args = message.find("args");
    // Missing args become an empty object; args that are present pass on with their type
    // unchecked, even null.
    out.args = args == message.end() ? Json::object() : *args;
    return out;
  }
  if (kind != message.end() && *kind == "theme") {
    const auto theme = message.find("theme");
    // An absent or null theme leaves the default, Theme::system.
    if (theme == message.end() || theme->is_null()) {
      out.kind = BridgeMessage::Kind::theme;
    } else if (*theme == "light" || *theme == "dark") {
      out.kind = BridgeMessage::Kind::theme;
      out.theme = *theme == "dark" ? Theme::dark : Theme::light;
    } else {
      return Result<BridgeMessage>::failure("theme must be \"light\", \"dark\" or null");
    }
    const auto background = message.find("background");
    if (background != message.end() && !background->is_null()) {
      // A background of 5 is no string, so it gives nullopt and the whole message is refused, even
      // with a valid theme.
      out.background = background->is_string() ? parse_colour(background->get<std::string>())
                                                : std::nullopt;
      if (!out.background) {
        return Result<BridgeMessage>::failure("background must be a colour written #rrggbb");
      }
    }
    return out;
  }
  return Result<BridgeMessage>::failure("unknown bridge message");
}

void install_bridge(WebKitUserContentManager* manager, BridgeContext* context) {
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, kBridgeHandler,
                                                                         nullptr);
  // The detail after the colons must equal kBridgeHandler, or messages would never reach
  // on_message.
  g_signal_connect(manager, "script-message-with-reply-received::brindle",
                   (guarded<&on_message, TRUE>()), context);
}

}  // namespace brindle::host::gtk
