/*
 * Runs named commands on the shared store, the browser window and the other services, and replies
 * with a value or a failure text. invoke finds the command in the table, decodes its arguments,
 * checks the caller and calls the handler, at once or inside a task. with_store and with_pin hold
 * the store's lock while a change runs, and the change does its own saving; after_pin checks the
 * PIN under the lock and lets go of it before a service acts. A command whose service was not
 * given answers that it is not available.
 */
#include "core/commands/command_layer.hpp"

#include <algorithm>
#include <mutex>

#include "core/allowance/allowance.hpp"
#include "core/allowance/today.hpp"
#include "core/commands/error_codes.hpp"
#include "core/requests/requests.hpp"
#include "core/sites/site_rules.hpp"
#include "core/store/settings_file.hpp"

namespace brindle {

namespace {

// Whatever a command saves must load again. The longest name is a typed one
// of 40 characters or one derived from the domain (its first character may
// grow by a few bytes when upper-cased); the domain is part of the URL.
constexpr FieldLimits kLargestSettings{
    sites::kMaxSites,
    std::max<std::uintmax_t>(4 * sites::kMaxNameLength, sites::kMaxUrlBytes + 12),
    sites::kMaxUrlBytes,
    sites::kMaxUrlBytes,
    pin::kMaxStoredHashBytes,
    kMaxLanguageBytes,
    requests::kMaxRequests,
    requests::kMaxDomainBytes,
    requests::kMaxUrlBytes,
    requests::kMaxFromBytes};
// The bound is worked out while compiling, so raising one of the limits above too far stops the
// build instead of producing a file that is refused at the next start.
static_assert(settings_text_bound(kLargestSettings) <= kMaxSettingsBytes / 2,
              "the largest settings the commands can write must stay well within what loads");

// The store functions return a failure text or nothing; nothing becomes a success whose value is
// null.
Answer from_outcome(StatusOf<std::string_view> failure) {
  return failure ? Answer::failure(*failure) : Answer::success();
}

Answer unavailable(std::string_view what) {
  return Answer::failure(std::string(what) + " is not available in this build");
}

}  // namespace

StatusOf<std::string_view> check_caller(std::string_view caller) {
  if (caller == kInterfaceLabel) return std::nullopt;
  return errors::not_allowed;
}

// The table is built once and must not change afterwards, since tasks keep pointers to its
// entries.
CommandLayer::CommandLayer(SharedStore& shared, Services services, const Clock& clock)
    : shared_(shared), services_(std::move(services)), clock_(clock), commands_(table()) {}

// Each row holds the name, the arguments in the order they are checked, when the command runs and
// its handler. The keys and types must match what the handler reads: asking DecodedArgs for
// anything else throws. A new command needs its row here, or invoke answers that it is unknown.
std::vector<CommandLayer::Command> CommandLayer::table() {
  using enum ArgType;
  const Runs now = Runs::at_once;
  using C = CommandLayer;
  return {
      {"get_state", {}, now, &C::get_state},
      {"set_first_pin", {{"pin", string}}, now, &C::set_first_pin},
      {"check_pin", {{"pin", string}}, now, &C::check_pin},
      {"change_pin", {{"pin", string}, {"newPin", string}}, now, &C::change_pin},
      {"add_site", {{"pin", string}, {"name", string}, {"address", string}}, now, &C::add_site},
      {"remove_site", {{"pin", string}, {"domain", string}}, now, &C::remove_site},
      {"set_language", {{"pin", string}, {"language", string_or_null}}, now, &C::set_language},
      {"ask_parent", {{"url", string}, {"from", string_or_null}}, now, &C::ask_parent},
      {"list_requests", {{"pin", string}}, now, &C::list_requests},
      {"dismiss_request", {{"pin", string}, {"domain", string}}, now, &C::dismiss_request},
      {"dismiss_all_requests", {{"pin", string}}, now, &C::dismiss_all_requests},
      {"open_site", {{"url", string}}, now, &C::open_site},
      {"prepare_site", {}, now, &C::prepare_site},
      {"set_allowance",
       {{"pin", string}, {"on", boolean}, {"schoolMinutes", whole_number},
        {"weekendMinutes", whole_number}},
       now, &C::set_allowance},
      {"give_time", {{"pin", string}, {"minutes", whole_number}}, now, &C::give_time},
      {"navigate", {{"action", string}}, now, &C::navigate},
      {"show_interface", {{"full", boolean}}, now, &C::show_interface},
      {"answer_dialog", {{"id", whole_number}, {"accept", boolean}, {"text", string_or_null}},
       now, &C::answer_dialog},
      {"focus_content", {}, now, &C::focus_content},
      {"open_sandpiper", {{"pin", string}}, now, &C::open_sandpiper},
      {"close_program", {{"pin", string}}, now, &C::close_program},
      {"check_update", {}, Runs::as_task, &C::check_update},
      {"install_update", {}, Runs::as_task, &C::install_update},
  };
}

Json CommandLayer::state_snapshot() {
  return brindle::state_snapshot(shared_, clock_, services_.kiosk_on_desktop);
}

Answer CommandLayer::get_state(const DecodedArgs&) { return Answer::success(state_snapshot()); }

Answer CommandLayer::set_first_pin(const DecodedArgs& a) {
  return with_store([&](Store& s) { return pin::set_first_pin(s, a.text("pin")); });
}

Answer CommandLayer::check_pin(const DecodedArgs& a) {
  return with_store([&](Store& s) { return pin::check_pin(s, a.text("pin"), clock_); });
}

Answer CommandLayer::change_pin(const DecodedArgs& a) {
  return with_store(
      [&](Store& s) { return pin::change_pin(s, a.text("pin"), a.text("newPin"), clock_); });
}

Answer CommandLayer::add_site(const DecodedArgs& a) {
  // with_store cannot be used here because a success carries the new site. The inner function ends
  // the lock's scope before the notification below, so the callback can take the lock itself.
  const sites::Added added = [&] {
    std::lock_guard hold(shared_.lock);
    return sites::add_site(shared_.store, a.text("pin"), a.text("name"), a.text("address"),
                           clock_);
  }();
  // A failed save still changed the list in memory.
  if (added || added.error() == errors::save_failed) notify_sites_changed();
  return added ? Answer::success(site_json(*added)) : Answer::failure(added.error());
}

Answer CommandLayer::remove_site(const DecodedArgs& a) {
  Answer answer = with_store(
      [&](Store& s) { return sites::remove_site(s, a.text("pin"), a.text("domain"), clock_); });
  // with_store has released the lock by now. As in add_site, a failed save counts as a change too,
  // while a wrong PIN does not notify.
  if (answer.ok || answer.error() == errors::save_failed) notify_sites_changed();
  return answer;
}

Answer CommandLayer::set_language(const DecodedArgs& a) {
  return with_pin(a.text("pin"), [&](Store& s) {
    const std::optional<std::string>& sent = a.optional_text("language");
    // An empty or overlong text is not refused: it clears the setting just as null does, and the
    // command still succeeds.
    if (sent && !sent->empty() && sent->size() <= kMaxLanguageBytes) {
      s.data.language = *sent;
    } else {
      s.data.language.reset();
    }
    return save_store(s);
  });
}

// The child's own button: no PIN, and the only way a request is made.
Answer CommandLayer::ask_parent(const DecodedArgs& a) {
  // Read before the lock is taken, so that waiting for the lock does not make the request look
  // later than it was.
  const std::int64_t asked_at = clock_.wall_seconds();
  return with_store([&](Store& s) -> StatusOf<std::string_view> {
    // A locked list takes no sites from a parent, so nothing to ask for.
    if (!s.policy.local_sites) return errors::list_by_policy;
    const requests::Asked asked =
        requests::ask(s.data, a.text("url"), a.optional_text("from").value_or(""), asked_at);
    if (!asked) return asked.error();
    // A request that was not recorded left nothing to write, so the save is skipped and the page
    // gets the same plain success.
    if (!asked->recorded) return std::nullopt;
    return save_store(s);
  });
}

Answer CommandLayer::list_requests(const DecodedArgs& a) {
  std::vector<Request> list;
  // The list is copied under the lock and turned into JSON after it is released. When the PIN
  // check fails, its answer goes back and the list is not used.
  Answer checked = with_pin(a.text("pin"), [&](Store& s) -> StatusOf<std::string_view> {
    list = requests::newest_first(s.data.requests);
    return std::nullopt;
  });
  if (!checked.ok) return checked;
  Json out = Json::array();
  for (const Request& request : list) out.push_back(request_json(request));
  return Answer::success(std::move(out));
}

Answer CommandLayer::dismiss_request(const DecodedArgs& a) {
  return with_pin(a.text("pin"), [&](Store& s) {
    // The store is saved whatever dismiss finds, so a domain without a request also ends in
    // success if the save works.
    requests::dismiss(s.data.requests, a.text("domain"));
    return save_store(s);
  });
}

Answer CommandLayer::dismiss_all_requests(const DecodedArgs& a) {
  return with_pin(a.text("pin"), [&](Store& s) {
    s.data.requests.clear();
    return save_store(s);
  });
}

Answer CommandLayer::open_site(const DecodedArgs& a) {
  // time_is_over takes the lock and gives it back before the browser is called, so the store is
  // not held while a page opens.
  if (time_is_over()) return Answer::failure(errors::time_over);
  return with_browser([&](Browser& b) { return b.open_site(a.text("url")); });
}

Answer CommandLayer::prepare_site(const DecodedArgs&) {
  return with_browser([](Browser& b) { return b.prepare_site(); });
}

Answer CommandLayer::set_allowance(const DecodedArgs& a) {
  return with_pin(a.text("pin"), [&](Store& s) -> StatusOf<std::string_view> {
    const bool on = a.flag("on");
    const std::uint64_t school = a.number("schoolMinutes");
    const std::uint64_t weekend = a.number("weekendMinutes");
    // The minutes are judged only when the limit is being turned on. To turn it off the page must
    // still send both numbers, as the table requires them, but their values do not matter.
    if (on && (!allowance::valid_minutes(school) || !allowance::valid_minutes(weekend))) {
      return errors::allowance_invalid;
    }
    std::optional<std::pair<std::uint32_t, std::uint32_t>> minutes;
    // The casts lose nothing, because valid_minutes has already held both numbers to kMaxMinutes.
    if (on) minutes = {static_cast<std::uint32_t>(school), static_cast<std::uint32_t>(weekend)};
    allowance::set(s.data.allowance, minutes, clock_.today());
    return save_store(s);
  });
}

// Today only: the next day starts with the parent's plain allowance.
Answer CommandLayer::give_time(const DecodedArgs& a) {
  return with_pin(a.text("pin"), [&](Store& s) -> StatusOf<std::string_view> {
    const std::uint64_t minutes = a.number("minutes");
    // Without an allowance there is no count to add to. The number is tested before it is
    // narrowed: 4294967311 would become 15 in 32 bits, but as a 64-bit value it matches no choice
    // and is refused.
    if (!s.data.allowance || !allowance::valid_extra(minutes)) return errors::allowance_invalid;
    allowance::give(*s.data.allowance, static_cast<std::uint32_t>(minutes), clock_.today());
    return save_store(s);
  });
}

Answer CommandLayer::navigate(const DecodedArgs& a) {
  return with_browser([&](Browser& b) { return b.navigate(a.text("action")); });
}

Answer CommandLayer::show_interface(const DecodedArgs& a) {
  return with_browser([&](Browser& b) { return b.show_interface(a.flag("full")); });
}

Answer CommandLayer::answer_dialog(const DecodedArgs& a) {
  return with_browser([&](Browser& b) {
    return b.answer_dialog(a.number("id"), a.flag("accept"), a.optional_text("text"));
  });
}

Answer CommandLayer::focus_content(const DecodedArgs&) {
  return with_browser([](Browser& b) { return b.focus_content(); });
}

// The system browser goes anywhere, so only a parent may open it.
Answer CommandLayer::open_sandpiper(const DecodedArgs& a) {
  // The PIN is checked first, so a wrong one gives the PIN's failure even where no opener was
  // given.
  return after_pin(a.text("pin"), [this] {
    return services_.opener ? services_.opener->open_sandpiper()
                            : unavailable("opening the system browser");
  });
}

// Closing a kiosk window lets the child out.
Answer CommandLayer::close_program(const DecodedArgs& a) {
  return after_pin(a.text("pin"), [this] {
    return services_.exit ? services_.exit->end_program() : unavailable("closing the program");
  });
}

Answer CommandLayer::check_update(const DecodedArgs&) {
  return services_.updater ? services_.updater->check_update() : unavailable("updating");
}

Answer CommandLayer::install_update(const DecodedArgs&) {
  return services_.updater ? services_.updater->install_update() : unavailable("updating");
}

// The change runs with the lock held, so it must not call time_is_over or another member that
// takes the lock again. It must also save by itself when it alters data, since nothing is written
// here.
Answer CommandLayer::with_store(const Change& change) {
  std::lock_guard hold(shared_.lock);
  return from_outcome(change(shared_.store));
}

// The check and the change share one hold of the lock, so no other command can alter the store
// between them. Other users of the store wait while the PIN is being checked. On a failed check
// the change does not run.
Answer CommandLayer::with_pin(std::string_view pin, const Change& change) {
  return with_store([&](Store& s) -> StatusOf<std::string_view> {
    if (auto failed = pin::verify_pin(s, pin, clock_)) return failed;
    return change(s);
  });
}

// The empty change makes with_pin do the check alone; its success value is dropped and the answer
// of `then` is returned.
Answer CommandLayer::after_pin(std::string_view pin, const std::function<Answer()>& then) {
  Answer checked = with_pin(pin, [](Store&) { return StatusOf<std::string_view>(); });
  // The lock is released before `then` runs.
  if (!checked.ok) return checked;
  return then();
}

// The action runs before this returns, so handlers may let it capture their arguments by
// reference.
Answer CommandLayer::with_browser(const std::function<Answer(Browser&)>& act) {
  return services_.browser ? act(*services_.browser) : unavailable("the browser window");
}

// With no allowance set, time is not over. The answer holds for the moment of the call, as the
// lock is released on return.
bool CommandLayer::time_is_over() {
  std::lock_guard hold(shared_.lock);
  const std::optional<allowance::Today> today = allowance::today(shared_.store, clock_);
  return today && today->status.over;
}

// Call this without the store's lock, as the callback may need it. It does nothing when no
// callback was given.
void CommandLayer::notify_sites_changed() {
  if (services_.sites_changed) services_.sites_changed();
}

std::vector<std::string_view> CommandLayer::command_names() const {
  std::vector<std::string_view> names;
  for (const Command& c : commands_) names.push_back(c.name);
  return names;
}

// Each path through here replies once. A command run at once replies before this returns; one
// given to the task pool may reply later. The name and the arguments are looked at before the
// caller, so an unknown name gets its own text whoever asks.
void CommandLayer::invoke(std::string_view name, const Json& args, std::string_view caller,
                          const Reply& reply) {
  const Command* command = nullptr;
  // The loop goes on after a match, so if two rows had the same name the later one would be used.
  for (const Command& c : commands_) {
    if (c.name == name) command = &c;
  }
  if (command == nullptr) {
    reply(Answer::failure("unknown command '" + std::string(name) + "'"));
    return;
  }
  Result<DecodedArgs> decoded = decode_args(command->name, command->args, args);
  if (!decoded) {
    reply(Answer::failure(decoded.error()));
    return;
  }
  // Without a task pool the command falls through and runs at once like the others. The task owns
  // its arguments, the caller's label and the reply, because the views and references passed in
  // may end with this call. It also keeps `this` and a pointer into the table, so the layer must
  // outlive its tasks.
  if (command->runs == Runs::as_task && services_.tasks != nullptr) {
    // The caller check runs at the start of the task.
    services_.tasks->spawn(
        [this, command, decoded = std::move(*decoded), caller = std::string(caller), reply] {
          if (auto refused = check_caller(caller)) {
            reply(Answer::failure(*refused));
          } else {
            reply((this->*command->handler)(decoded));
          }
        });
    return;
  }
  if (auto refused = check_caller(caller)) {
    reply(Answer::failure(*refused));
    return;
  }
  reply((this->*command->handler)(*decoded));
}

}  // namespace brindle
