#pragma once
// The one entry point for the interface page's commands: look the command up,
// decode its arguments, check the caller, run the body and encode the answer.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/allowance/allowance.hpp"
#include "core/commands/answer.hpp"
#include "core/commands/arguments.hpp"
#include "core/commands/services.hpp"
#include "core/pin/pin_lock.hpp"
#include "core/commands/caller.hpp"
#include "core/store/store.hpp"

namespace brindle {

// Longest language code kept; longer or empty ones mean "follow the computer".
inline constexpr std::size_t kMaxLanguageBytes = 16;

// "not_allowed" unless the calling view is exactly the interface view.
std::optional<std::string_view> check_caller(std::string_view caller);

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
    // Seconds since 1970 for the times of the child's requests; the system
    // clock when not given.
    std::function<std::int64_t()> now;
    // Kiosk mode runs under a window manager, whose keys and menus reach
    // past the window: the parent is told on the manage screen.
    bool kiosk_on_desktop = false;
    // The monotonic clock and the local day of the browsing-time allowance;
    // the system's when not given.
    const allowance::Clock* time = nullptr;
  };

  CommandLayer(SharedStore& shared, Services services, pin::Clock clock = pin::system_clock());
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

  const allowance::Clock& time() const;

 private:
  enum class Runs { at_once, as_task };
  struct Command {
    std::string_view name;
    std::vector<ArgSpec> args;
    Runs runs;
    std::function<Answer(const DecodedArgs&)> body;
  };

  std::vector<Command> table();
  void notify_sites_changed();
  std::int64_t now_seconds() const;
  bool time_is_over();
  // Runs `then` once the PIN has passed the check with counting and lock-out.
  Answer after_pin(std::string_view pin, const std::function<Answer()>& then);
  Answer with_store(const std::function<std::optional<std::string_view>(Store&)>& body);

  SharedStore& shared_;
  Services services_;
  pin::Clock clock_;
  std::vector<Command> commands_;
};

// A Site as a JSON object with "name", "url" and "domain" in this order.
Json site_json(const Site& site);

// The domain as people read it, "shown", and "coded", true when a label
// that could deceive keeps the stored form; added after a record's own keys.
void add_shown_domain(Json& out, std::string_view domain);

// What the system policy sets, for the manage screen: "sites" (the locked
// domains), "localSites", "pin" (whether it sets the PIN), "theme", "skin",
// and "ignored" or "invalid" with why a file there is not used. Null without
// a policy file.
Json policy_json(const Policy& policy);

// The allowance as the page gets it (null when off): "schoolMinutes",
// "weekendMinutes", "weekendDays" (0 Sunday ... 6 Saturday), "today" (the
// weekday), "usedSeconds", "leftSeconds", "extraMinutes", "notice", "over",
// "resumeInDays" (null when no day allows time). The caller holds the lock.
Json allowance_json(const Store& store, const allowance::Clock& time);

// A child's request as the page gets it: "domain", "shown", "coded", "url", "from", "count", "first", "last".
Json request_json(const Request& request);

}  // namespace brindle
