#pragma once
// The one entry point for the interface page's commands: look the command up,
// decode its arguments, check the caller, run the body and encode the answer.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/commands/answer.hpp"
#include "core/commands/arguments.hpp"
#include "core/commands/caller.hpp"
#include "core/commands/services.hpp"
#include "core/commands/snapshot_json.hpp"
#include "core/pin/pin_lock.hpp"
#include "core/store/store.hpp"
#include "core/time/clock.hpp"

namespace brindle {

// "not_allowed" unless the calling view is exactly the interface view.
StatusOf<std::string_view> check_caller(std::string_view caller);

using Reply = std::function<void(Answer)>;

class CommandLayer {
 public:
  // Services not given answer a plain failure text.
  struct Services {
    Browser* browser = nullptr;
    UrlOpener* opener = nullptr;
    Updater* updater = nullptr;
    TaskPool* tasks = nullptr;  // without one, task commands run at once
    // Told after add_site or remove_site changed the saved sites.
    std::function<void()> sites_changed;
    ProgramExit* exit = nullptr;
    // Kiosk mode runs under a window manager, whose keys and menus reach
    // past the window: the parent is told on the manage screen.
    bool kiosk_on_desktop = false;
  };

  // `clock` serves the PIN lock-out, the allowance's day and the times of
  // the child's requests; it must outlive the layer.
  CommandLayer(SharedStore& shared, Services services, const Clock& clock = system_clock());
  CommandLayer(const CommandLayer&) = delete;
  CommandLayer& operator=(const CommandLayer&) = delete;

  // Handles one call. Commands that run at once reply before this returns;
  // the update commands reply from their task.
  void invoke(std::string_view name, const Json& args, std::string_view caller,
              const Reply& reply);

  // The names of all commands, in table order.
  std::vector<std::string_view> command_names() const;

  // Exposed for the body of get_state and for tests.
  Json state_snapshot();

  const Clock& clock() const { return clock_; }

 private:
  enum class Runs { at_once, as_task };
  using Handler = Answer (CommandLayer::*)(const DecodedArgs&);
  struct Command {
    std::string_view name;
    std::vector<ArgSpec> args;
    Runs runs;
    Handler handler;
  };
  static std::vector<Command> table();

  // One handler per command, by the command's name.
  Answer get_state(const DecodedArgs& a);
  Answer set_first_pin(const DecodedArgs& a);
  Answer check_pin(const DecodedArgs& a);
  Answer change_pin(const DecodedArgs& a);
  Answer add_site(const DecodedArgs& a);
  Answer remove_site(const DecodedArgs& a);
  Answer set_language(const DecodedArgs& a);
  Answer ask_parent(const DecodedArgs& a);
  Answer list_requests(const DecodedArgs& a);
  Answer dismiss_request(const DecodedArgs& a);
  Answer dismiss_all_requests(const DecodedArgs& a);
  Answer open_site(const DecodedArgs& a);
  Answer prepare_site(const DecodedArgs& a);
  Answer set_allowance(const DecodedArgs& a);
  Answer give_time(const DecodedArgs& a);
  Answer navigate(const DecodedArgs& a);
  Answer show_interface(const DecodedArgs& a);
  Answer answer_dialog(const DecodedArgs& a);
  Answer focus_content(const DecodedArgs& a);
  Answer open_sandpiper(const DecodedArgs& a);
  Answer close_program(const DecodedArgs& a);
  Answer check_update(const DecodedArgs& a);
  Answer install_update(const DecodedArgs& a);

  // A change of the store: nothing on success, else an error code.
  using Change = std::function<StatusOf<std::string_view>(Store&)>;
  // Runs `change` under the store lock.
  Answer with_store(const Change& change);
  // Checks the PIN (counting and lock-out), then runs `change`, all under
  // the store lock.
  Answer with_pin(std::string_view pin, const Change& change);
  // Checks the PIN as with_pin does, then runs `then` once the lock is
  // released.
  Answer after_pin(std::string_view pin, const std::function<Answer()>& then);
  // Runs `act` on the browser window, or answers that there is none.
  Answer with_browser(const std::function<Answer(Browser&)>& act);
  void notify_sites_changed();
  bool time_is_over();

  SharedStore& shared_;
  Services services_;
  const Clock& clock_;
  std::vector<Command> commands_;
};

}  // namespace brindle
