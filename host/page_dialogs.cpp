#include "host/page_dialogs.hpp"

#include "core/text/utf8.hpp"

namespace brindle::host {

namespace {

// Cut at a character boundary; ill-formed bytes become U+FFFD first, so the
// interface always gets valid text.
std::string cut(std::string_view text) {
  const std::string valid = utf8::repair(text);
  return std::string(utf8::cut(valid, kMaxDialogText));
}

}  // namespace

DialogRoute dialog_route(DialogKind kind, bool on_page) {
  if (on_page) return DialogRoute::ask;
  // A page that goes away while the child is elsewhere (Home, a card) goes.
  return kind == DialogKind::leave ? DialogRoute::let_leave : DialogRoute::answer_no;
}

std::string_view dialog_kind_name(DialogKind kind) {
  switch (kind) {
    case DialogKind::alert: return "alert";
    case DialogKind::confirm: return "confirm";
    case DialogKind::prompt: return "prompt";
    case DialogKind::leave: return "leave";
  }
  return "alert";
}

PageDialogs::Asked PageDialogs::ask(DialogKind kind, std::string_view host, std::string_view text,
                                    std::string_view value) {
  const std::uint64_t id = next_id_++;
  waiting_ = id;
  ++in_a_row_;
  Json event = Json::object();
  event["id"] = id;
  event["kind"] = dialog_kind_name(kind);
  event["host"] = utf8::repair(host);
  event["text"] = cut(text);
  event["value"] = kind == DialogKind::prompt ? cut(value) : std::string();
  event["repeated"] = in_a_row_;
  return {id, std::move(event)};
}

bool PageDialogs::answer(std::uint64_t id) {
  if (waiting_ != id) return false;
  waiting_.reset();
  return true;
}

std::optional<std::uint64_t> PageDialogs::close() { return std::exchange(waiting_, std::nullopt); }

}  // namespace brindle::host
