#pragma once
// A site's own dialogs (alert, confirm, prompt, and the question before a
// page is left) never appear as the engine's boxes. The interface shows a
// card of ours instead, while the child is on the page; at any other time
// the host answers them at once, so a page left behind, hidden or on its
// way out cannot put anything in front of the child or hold its own script.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/commands/answer.hpp"

namespace brindle::host {

enum class DialogKind { alert, confirm, prompt, leave };

// What becomes of a dialog: the interface asks the child, or the host
// answers at once: "no" (an alert closed, a confirm or prompt cancelled), or
// "leave" for a page on its way out.
enum class DialogRoute { ask, answer_no, let_leave };

// `on_page`: the child sees the content view (the interface is the toolbar).
DialogRoute dialog_route(DialogKind kind, bool on_page);

// The longest text of a site's dialog that the interface is given, in
// bytes of whole characters; the rest is cut.
inline constexpr std::size_t kMaxDialogText = 1000;

// The one dialog waiting for the child's answer, and how many the page has
// opened in a row.
class PageDialogs {
 public:
  // A dialog to ask about: its id and the "dialog" event's payload.
  struct Asked {
    std::uint64_t id;
    Json event;
  };
  Asked ask(DialogKind kind, std::string_view host, std::string_view text, std::string_view value);
  // The child's answer to `id`: false when that dialog no longer waits.
  bool answer(std::uint64_t id);
  // The host closed the waiting dialog itself; its id, if one waited.
  std::optional<std::uint64_t> close();
  bool waiting() const { return waiting_.has_value(); }
  // A new document in the view: the count starts again.
  void new_page() { in_a_row_ = 0; }

 private:
  std::optional<std::uint64_t> waiting_;
  std::uint64_t next_id_ = 1;
  unsigned in_a_row_ = 0;
};

// The name of a kind in the "dialog" event.
std::string_view dialog_kind_name(DialogKind kind);

}  // namespace brindle::host
