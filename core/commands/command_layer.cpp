#include "core/commands/command_layer.hpp"

#include <algorithm>
#include <chrono>
#include <mutex>

#include "core/allowance/weekend.hpp"
#include "core/commands/error_codes.hpp"
#include "core/requests/requests.hpp"
#include "core/sites/display_domain.hpp"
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
static_assert(settings_text_bound(kLargestSettings) <= kMaxSettingsBytes / 2,
              "the largest settings the commands can write must stay well within what loads");

Answer from_outcome(std::optional<std::string_view> failure) {
  return failure ? Answer::failure(*failure) : Answer::success();
}

Answer unavailable(std::string_view what) {
  return Answer::failure(std::string(what) + " is not available in this build");
}

}  // namespace

std::optional<std::string_view> check_caller(std::string_view caller) {
  if (caller == kInterfaceLabel) return std::nullopt;
  return errors::not_allowed;
}

Json site_json(const Site& site) {
  Json out = Json::object();
  out["name"] = site.name;
  out["url"] = site.url;
  out["domain"] = site.domain;
  return out;
}

// For showing only, after the stored fields: the domain as people read it,
// and whether a label that could deceive keeps it in its coded form.
void add_shown_domain(Json& out, std::string_view domain) {
  const sites::DisplayDomain shown = sites::display_domain(domain);
  out["shown"] = shown.text;
  out["coded"] = shown.coded;
}

Json request_json(const Request& request) {
  Json out = Json::object();
  out["domain"] = request.domain;
  add_shown_domain(out, request.domain);
  out["url"] = request.url;
  out["from"] = request.from ? Json(*request.from) : Json(nullptr);
  out["count"] = request.count;
  out["first"] = request.first;
  out["last"] = request.last;
  return out;
}

Json policy_json(const Policy& policy) {
  if (policy == Policy{}) return nullptr;
  const auto optional = [](const std::optional<std::string>& value) {
    return value ? Json(*value) : Json(nullptr);
  };
  Json sites = Json::array();
  for (const Site& site : policy.sites) sites.push_back(site.domain);
  Json out = Json::object();
  out["sites"] = std::move(sites);
  out["localSites"] = policy.local_sites;
  out["pin"] = policy.locks_pin();
  out["theme"] = optional(policy.theme);
  out["skin"] = optional(policy.skin);
  out["ignored"] = optional(policy.ignored);
  out["invalid"] = optional(policy.invalid);
  return out;
}

Json allowance_json(const Store& store, const allowance::Clock& time) {
  if (!store.data.allowance) return nullptr;
  const Allowance& a = *store.data.allowance;
  const allowance::WeekendDays weekend = allowance::weekend_days(language_in_force(store));
  const allowance::Day today = time.today();
  const allowance::Status s = allowance::status(a, today, weekend);
  Json days = Json::array();
  for (unsigned d = 0; d < 7; ++d) {
    if (weekend.test(d)) days.push_back(d);
  }
  Json out = Json::object();
  out["schoolMinutes"] = a.school;
  out["weekendMinutes"] = a.weekend;
  out["weekendDays"] = std::move(days);
  out["today"] = allowance::weekday(std::max(today, a.day));
  out["usedSeconds"] = s.used;
  out["leftSeconds"] = s.left;
  out["extraMinutes"] = today > a.day ? 0 : a.extra;
  out["notice"] = s.notice;
  out["over"] = s.over;
  out["resumeInDays"] = s.resume_in_days ? Json(*s.resume_in_days) : Json(nullptr);
  return out;
}

CommandLayer::CommandLayer(SharedStore& shared, Services services, pin::Clock clock)
    : shared_(shared), services_(services), clock_(std::move(clock)), commands_(table()) {}

Answer CommandLayer::with_store(
    const std::function<std::optional<std::string_view>(Store&)>& body) {
  std::lock_guard hold(shared_.lock);
  return from_outcome(body(shared_.store));
}

Json CommandLayer::state_snapshot() {
  std::vector<Site> sites;
  bool has_pin = false;
  Json language;  // null when none is stored
  std::uint64_t locked = 0;
  std::size_t requests = 0;
  std::uint32_t tries_left = pin::kAttemptsBeforeLock;
  Policy policy;
  Json allowance;
  Json weekend = Json::array();
  {
    std::lock_guard hold(shared_.lock);
    const Store& store = shared_.store;
    sites = allowed_sites(store);
    has_pin = pin_hash_in_force(store).has_value();
    if (const std::optional<std::string>& chosen = language_in_force(store)) language = *chosen;
    locked = pin::locked_seconds(store, clock_);
    requests = store.data.requests.size();
    tries_left = store.failed_attempts >= pin::kAttemptsBeforeLock
                     ? 0
                     : pin::kAttemptsBeforeLock - store.failed_attempts;
    policy = store.policy;
    allowance = allowance_json(store, time());
    const allowance::WeekendDays days = allowance::weekend_days(language_in_force(store));
    for (unsigned d = 0; d < 7; ++d) {
      if (days.test(d)) weekend.push_back(d);
    }
  }
  Json snapshot = Json::object();
  Json list = Json::array();
  for (const Site& site : sites) {
    Json shown = site_json(site);
    add_shown_domain(shown, site.domain);
    list.push_back(std::move(shown));
  }
  snapshot["sites"] = std::move(list);
  snapshot["hasPin"] = has_pin;
  snapshot["language"] = std::move(language);
  snapshot["lockedSeconds"] = locked;
  // Only a count: what was asked for is the parent's to see.
  snapshot["requestCount"] = requests;
  snapshot["kioskOnDesktop"] = services_.kiosk_on_desktop;
  // Wrong PINs the parent may still type before the lock-out, so that the
  // prompt can warn before the last one.
  snapshot["pinTriesLeft"] = tries_left;
  snapshot["policy"] = policy_json(policy);
  snapshot["allowance"] = std::move(allowance);
  // Also while the limit is off, so that a parent sees them before turning it on.
  snapshot["weekendDays"] = std::move(weekend);
  return snapshot;
}

std::vector<CommandLayer::Command> CommandLayer::table() {
  using enum ArgType;
  const Runs now = Runs::at_once;
  return {
      {"get_state", {}, now, [this](const DecodedArgs&) { return Answer::success(state_snapshot()); }},
      {"set_first_pin", {{"pin", string}}, now,
       [this](const DecodedArgs& a) {
         return with_store([&](Store& s) { return pin::set_first_pin(s, a.text(0)); });
       }},
      {"check_pin", {{"pin", string}}, now,
       [this](const DecodedArgs& a) {
         return with_store([&](Store& s) { return pin::check_pin(s, a.text(0), clock_); });
       }},
      {"change_pin", {{"pin", string}, {"newPin", string}}, now,
       [this](const DecodedArgs& a) {
         return with_store(
             [&](Store& s) { return pin::change_pin(s, a.text(0), a.text(1), clock_); });
       }},
      {"add_site", {{"pin", string}, {"name", string}, {"address", string}}, now,
       [this](const DecodedArgs& a) {
         const sites::Added added = [&] {
           std::lock_guard hold(shared_.lock);
           return sites::add_site(shared_.store, a.text(0), a.text(1), a.text(2), clock_);
         }();
         // A failed save still changed the list in memory.
         if (added || added.error() == errors::save_failed) notify_sites_changed();
         return added ? Answer::success(site_json(*added)) : Answer::failure(added.error());
       }},
      {"remove_site", {{"pin", string}, {"domain", string}}, now,
       [this](const DecodedArgs& a) {
         Answer answer = with_store(
             [&](Store& s) { return sites::remove_site(s, a.text(0), a.text(1), clock_); });
         if (answer.ok || answer.error() == errors::save_failed) notify_sites_changed();
         return answer;
       }},
      {"set_language", {{"pin", string}, {"language", string_or_null}}, now,
       [this](const DecodedArgs& a) {
         return with_store([&](Store& s) -> std::optional<std::string_view> {
           if (auto failed = pin::verify_pin(s, a.text(0), clock_)) return failed;
           const std::optional<std::string>& sent = a.optional_text(1);
           if (sent && !sent->empty() && sent->size() <= kMaxLanguageBytes) {
             s.data.language = *sent;
           } else {
             s.data.language.reset();
           }
           return save_store(s);
         });
       }},
      // The child's own button: no PIN, and the only way a request is made.
      {"ask_parent", {{"url", string}, {"from", string_or_null}}, now,
       [this](const DecodedArgs& a) {
         const std::int64_t asked_at = now_seconds();
         return with_store([&](Store& s) -> std::optional<std::string_view> {
           // A locked list takes no sites from a parent, so nothing to ask for.
           if (!s.policy.local_sites) return errors::list_by_policy;
           const auto asked =
               requests::ask(s.data, a.text(0), a.optional_text(1).value_or(""), asked_at);
           if (!asked) return asked.error();
           if (!asked->recorded) return std::nullopt;
           return save_store(s);
         });
       }},
      {"list_requests", {{"pin", string}}, now,
       [this](const DecodedArgs& a) {
         std::vector<Request> list;
         Answer checked = with_store([&](Store& s) -> std::optional<std::string_view> {
           if (auto failed = pin::verify_pin(s, a.text(0), clock_)) return failed;
           list = requests::newest_first(s.data.requests);
           return std::nullopt;
         });
         if (!checked.ok) return checked;
         Json out = Json::array();
         for (const Request& request : list) out.push_back(request_json(request));
         return Answer::success(std::move(out));
       }},
      {"dismiss_request", {{"pin", string}, {"domain", string}}, now,
       [this](const DecodedArgs& a) {
         return with_store([&](Store& s) -> std::optional<std::string_view> {
           if (auto failed = pin::verify_pin(s, a.text(0), clock_)) return failed;
           requests::dismiss(s.data.requests, a.text(1));
           return save_store(s);
         });
       }},
      {"dismiss_all_requests", {{"pin", string}}, now,
       [this](const DecodedArgs& a) {
         return with_store([&](Store& s) -> std::optional<std::string_view> {
           if (auto failed = pin::verify_pin(s, a.text(0), clock_)) return failed;
           s.data.requests.clear();
           return save_store(s);
         });
       }},
      {"open_site", {{"url", string}}, now,
       [this](const DecodedArgs& a) {
         if (time_is_over()) return Answer::failure(errors::time_over);
         return services_.browser ? services_.browser->open_site(a.text(0))
                                  : unavailable("the browser window");
       }},
      {"prepare_site", {}, now,
       [this](const DecodedArgs&) {
         return services_.browser ? services_.browser->prepare_site()
                                  : unavailable("the browser window");
       }},
      {"set_allowance",
       {{"pin", string}, {"on", boolean}, {"schoolMinutes", whole_number},
        {"weekendMinutes", whole_number}},
       now,
       [this](const DecodedArgs& a) {
         return with_store([&](Store& s) -> std::optional<std::string_view> {
           if (auto failed = pin::verify_pin(s, a.text(0), clock_)) return failed;
           const bool on = a.flag(1);
           if (on && (!allowance::valid_minutes(a.number(2)) ||
                      !allowance::valid_minutes(a.number(3)))) {
             return errors::allowance_invalid;
           }
           std::optional<std::pair<std::uint32_t, std::uint32_t>> minutes;
           if (on) {
             minutes = {static_cast<std::uint32_t>(a.number(2)),
                        static_cast<std::uint32_t>(a.number(3))};
           }
           allowance::set(s.data.allowance, minutes, time().today());
           return save_store(s);
         });
       }},
      // Today only: the next day starts with the parent's plain allowance.
      {"give_time", {{"pin", string}, {"minutes", whole_number}}, now,
       [this](const DecodedArgs& a) {
         return with_store([&](Store& s) -> std::optional<std::string_view> {
           if (auto failed = pin::verify_pin(s, a.text(0), clock_)) return failed;
           if (!s.data.allowance || !allowance::valid_extra(a.number(1))) {
             return errors::allowance_invalid;
           }
           allowance::give(*s.data.allowance, static_cast<std::uint32_t>(a.number(1)),
                           time().today());
           return save_store(s);
         });
       }},
      {"navigate", {{"action", string}}, now,
       [this](const DecodedArgs& a) {
         return services_.browser ? services_.browser->navigate(a.text(0))
                                  : unavailable("the browser window");
       }},
      {"show_interface", {{"full", boolean}}, now,
       [this](const DecodedArgs& a) {
         return services_.browser ? services_.browser->show_interface(a.flag(0))
                                  : unavailable("the browser window");
       }},
      {"answer_dialog", {{"id", whole_number}, {"accept", boolean}, {"text", string_or_null}}, now,
       [this](const DecodedArgs& a) {
         return services_.browser
                    ? services_.browser->answer_dialog(a.number(0), a.flag(1), a.optional_text(2))
                    : unavailable("the browser window");
       }},
      {"focus_content", {}, now,
       [this](const DecodedArgs&) {
         return services_.browser ? services_.browser->focus_content()
                                  : unavailable("the browser window");
       }},
      // The system browser goes anywhere, so only a parent may open it.
      {"open_sandpiper", {{"pin", string}}, now,
       [this](const DecodedArgs& a) {
         return after_pin(a.text(0), [this] {
           return services_.opener ? services_.opener->open_sandpiper()
                                   : unavailable("opening the system browser");
         });
       }},
      // Closing a kiosk window lets the child out.
      {"close_program", {{"pin", string}}, now,
       [this](const DecodedArgs& a) {
         return after_pin(a.text(0), [this] {
           return services_.exit ? services_.exit->end_program()
                                 : unavailable("closing the program");
         });
       }},
      {"check_update", {}, Runs::as_task,
       [this](const DecodedArgs&) {
         return services_.updater ? services_.updater->check_update() : unavailable("updating");
       }},
      {"install_update", {}, Runs::as_task,
       [this](const DecodedArgs&) {
         return services_.updater ? services_.updater->install_update() : unavailable("updating");
       }},
  };
}

Answer CommandLayer::after_pin(std::string_view pin, const std::function<Answer()>& then) {
  Answer checked = with_store([&](Store& s) { return pin::verify_pin(s, pin, clock_); });
  // The lock is released before `then` runs.
  if (!checked.ok) return checked;
  return then();
}

const allowance::Clock& CommandLayer::time() const {
  return services_.time != nullptr ? *services_.time : allowance::system_clock();
}

bool CommandLayer::time_is_over() {
  std::lock_guard hold(shared_.lock);
  const Store& s = shared_.store;
  if (!s.data.allowance) return false;
  return allowance::status(*s.data.allowance, time().today(),
                           allowance::weekend_days(language_in_force(s)))
      .over;
}

std::int64_t CommandLayer::now_seconds() const {
  if (services_.now) return services_.now();
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

void CommandLayer::notify_sites_changed() {
  if (services_.sites_changed) services_.sites_changed();
}

std::vector<std::string_view> CommandLayer::command_names() const {
  std::vector<std::string_view> names;
  for (const Command& c : commands_) names.push_back(c.name);
  return names;
}

void CommandLayer::invoke(std::string_view name, const Json& args, std::string_view caller,
                          const Reply& reply) {
  const Command* command = nullptr;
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
  if (command->runs == Runs::as_task && services_.tasks != nullptr) {
    // The caller check runs at the start of the task.
    services_.tasks->spawn(
        [command, decoded = std::move(*decoded), caller = std::string(caller), reply] {
          if (auto refused = check_caller(caller)) {
            reply(Answer::failure(*refused));
          } else {
            reply(command->body(decoded));
          }
        });
    return;
  }
  if (auto refused = check_caller(caller)) {
    reply(Answer::failure(*refused));
    return;
  }
  reply(command->body(*decoded));
}

}  // namespace brindle
