#include "core/commands/command_layer.hpp"

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <regex>
#include <set>
#include <stdexcept>
#include <thread>

#include "core/commands/error_codes.hpp"
#include "core/store/settings_file.hpp"
#include "tests/support/command_call.hpp"
#include "tests/support/fake_clock.hpp"
#include "tests/support/temp_dir.hpp"

namespace brindle {
namespace {

using namespace std::chrono_literals;

// An error code is one bare snake_case word, which the page translates; a
// text for people (the bridge's, the platform's) is a sentence.
bool is_error_code(std::string_view text) {
  return !text.empty() && text.find_first_not_of("abcdefghijklmnopqrstuvwxyz_") == text.npos;
}

// The names of the commands the interface page calls: every invoke('...') in
// its bridge module.
std::set<std::string> commands_the_page_calls() {
  const std::string bridge = testing::read_file(BRINDLE_SOURCE_DIR "/ui/src/bridge.js");
  static const std::regex call(R"(invoke\('([a-z_]+)')");
  std::set<std::string> names;
  for (auto it = std::sregex_iterator(bridge.begin(), bridge.end(), call);
       it != std::sregex_iterator(); ++it) {
    names.insert((*it)[1]);
  }
  return names;
}

// Keeps spawned work until the test runs it, as a task pool would later.
struct HeldTasks : TaskPool {
  std::vector<std::function<void()>> work;
  void spawn(std::function<void()> w) override { work.push_back(std::move(w)); }
};

class CommandLayerTest : public ::testing::Test {
 protected:
  CommandLayerTest() { shared.store.path = folder.path() / "brindle.json"; }

  Answer call(std::string_view name, const Json& args = Json::object(),
              std::string_view caller = "ui") {
    return testing::call(layer, name, args, caller);
  }
  void set_pin(const std::string& pin) {
    ASSERT_TRUE(call("set_first_pin", {{"pin", pin}}).ok);
  }

  testing::TempDir folder;
  testing::FakeClock clock;
  SharedStore shared;
  HeldTasks tasks;
  CommandLayer layer{shared, {nullptr, nullptr, nullptr, &tasks, {}, nullptr}, clock};
};

// The page and the table agree: nothing the page calls is unknown here, and
// the table holds no command the page has no way to call.
TEST_F(CommandLayerTest, TableHoldsExactlyTheCommandsThePageCalls) {
  const auto names = layer.command_names();
  const std::set<std::string> table(names.begin(), names.end());
  const std::set<std::string> page = commands_the_page_calls();
  ASSERT_FALSE(page.empty());
  EXPECT_EQ(table, page);
  for (const std::string& name : page) {
    const Answer a = call(name, {{"pin", "0000"}});
    EXPECT_EQ(a.error().find("unknown command"), std::string::npos) << name << ": " << a.error();
  }
}

TEST_F(CommandLayerTest, FirstStartSnapshot) {
  const Answer a = call("get_state");
  ASSERT_TRUE(a.ok);
  EXPECT_EQ(a.value.dump(), R"({"sites":[],"hasPin":false,"language":null,"lockedSeconds":0,"requestCount":0,"kioskOnDesktop":false,"pinTriesLeft":5,"policy":null,"allowance":null,"weekendDays":[0,6]})");
}

TEST_F(CommandLayerTest, OnlyTheInterfaceViewMayCall) {
  for (const char* caller : {"content", "UI", "Ui", "ui ", "uii", "u", ""}) {
    EXPECT_EQ(call("set_first_pin", {{"pin", "1234"}}, caller).error(), "not_allowed") << caller;
    EXPECT_EQ(call("get_state", Json::object(), caller).error(), "not_allowed") << caller;
  }
  EXPECT_FALSE(shared.store.data.pin_hash);
  EXPECT_FALSE(std::filesystem::exists(shared.store.path));
}

TEST_F(CommandLayerTest, BadArgumentsGetTheBridgeTextAndChangeNothing) {
  set_pin("1234");
  const std::vector<std::pair<std::string, Json>> calls = {
      {"check_pin", {{"pin", 1234}}},
      {"check_pin", Json::object()},
      {"check_pin", Json::array({"1234"})},
      {"change_pin", {{"pin", "0000"}}},
      {"set_language", {{"pin", "0000"}, {"language", 7}}},
      {"show_interface", {{"full", "true"}}},
      {"add_site", {{"pin", "0000"}, {"name", nullptr}, {"address", "a.example"}}},
      {"answer_dialog", {{"id", -1}, {"accept", true}}},
      {"answer_dialog", {{"id", "1"}, {"accept", true}}},
      {"answer_dialog", {{"id", 1.5}, {"accept", true}}},
      {"answer_dialog", {{"id", 1}, {"accept", true}, {"text", 5}}},
  };
  for (const auto& [name, args] : calls) {
    const std::string text = call(name, args).error();
    EXPECT_NE(text.find(name), std::string::npos) << text;
    EXPECT_FALSE(is_error_code(text)) << text;
  }
  EXPECT_NE(call("check_pin", {{"pin", 1234}}).error().find("'pin'"), std::string::npos);
  EXPECT_EQ(shared.store.failed_attempts, 0u);
  // Decoding comes before the caller check.
  EXPECT_NE(call("check_pin", Json::object(), "content").error(), "not_allowed");
  const std::string unknown = call("delete_everything").error();
  EXPECT_NE(unknown.find("delete_everything"), std::string::npos);
}

// Handlers read their arguments by key. A key the command does not declare,
// or a read as another type, is a fault in the handler: it throws instead of
// handing over some other argument.
TEST(DecodedArgs, ReadsByKeyAndRefusesUndeclaredKeysAndOtherTypes) {
  using enum ArgType;
  const Result<DecodedArgs> decoded = decode_args(
      "t", {{"pin", string}, {"on", boolean}, {"n", whole_number}, {"from", string_or_null}},
      {{"n", 7}, {"on", true}, {"pin", "1234"}});
  ASSERT_TRUE(decoded) << decoded.error();
  const DecodedArgs& a = *decoded;
  EXPECT_EQ(a.text("pin"), "1234");
  EXPECT_TRUE(a.flag("on"));
  EXPECT_EQ(a.number("n"), 7u);
  EXPECT_EQ(a.optional_text("from"), std::nullopt);
  EXPECT_THROW((void)a.text("newPin"), std::logic_error);
  EXPECT_THROW((void)a.text("on"), std::logic_error);
  EXPECT_THROW((void)a.number("pin"), std::logic_error);
}

TEST_F(CommandLayerTest, SetLanguageValues) {
  set_pin("1234");
  const std::vector<std::pair<Json, Json>> cases = {
      {"de", "de"},
      {"xx", "xx"},
      {" De-at ", " De-at "},
      {"", nullptr},
      {std::string(16, 'a'), std::string(16, 'a')},
      {std::string(17, 'a'), nullptr},
      {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"},  // 16 bytes, 8 letters
      {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", nullptr},  // 18 bytes, 9 letters
      {nullptr, nullptr},
  };
  for (const auto& [sent, stored] : cases) {
    ASSERT_TRUE(call("set_language", {{"pin", "1234"}, {"language", sent}}).ok);
    EXPECT_EQ(call("get_state").value["language"], stored) << sent;
    EXPECT_EQ(parse_settings(testing::read_file(shared.store.path)).language,
              stored.is_null() ? std::nullopt : std::optional<std::string>(stored));
  }
  ASSERT_TRUE(call("set_language", {{"pin", "1234"}, {"language", "fr"}}).ok);
  EXPECT_TRUE(call("set_language", {{"pin", "1234"}}).ok);  // a missing key counts as null
  EXPECT_EQ(call("get_state").value["language"], nullptr);
  call("set_language", {{"pin", "1234"}, {"language", "fr"}});
  EXPECT_EQ(call("set_language", {{"pin", "9999"}, {"language", "de"}}).error(), "pin_wrong");
  EXPECT_EQ(call("get_state").value["language"], "fr");
  EXPECT_EQ(shared.store.failed_attempts, 1u);
}

TEST_F(CommandLayerTest, SnapshotReportsTheLockOut) {
  set_pin("1234");
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(call("check_pin", {{"pin", "0000"}}).error(), "pin_wrong");
    EXPECT_EQ(call("get_state").value["pinTriesLeft"], 4 - i);  // 1 before the last try
  }
  EXPECT_EQ(call("check_pin", {{"pin", "0000"}}).error(), "pin_locked");
  EXPECT_EQ(call("get_state").value["lockedSeconds"], 60);
  EXPECT_EQ(call("get_state").value["pinTriesLeft"], 5);  // the count starts again after the wait
  EXPECT_EQ(call("set_language", {{"pin", "1234"}, {"language", "de"}}).error(), "pin_locked");
  clock.advance(60s);
  EXPECT_EQ(call("get_state").value["lockedSeconds"], 0);
  EXPECT_TRUE(call("check_pin", {{"pin", "1234"}}).ok);
  EXPECT_EQ(call("get_state").value["hasPin"], true);
}

// A burst of guarded commands from many threads: the lock makes the count
// exact, so four answer "pin_wrong" and every other one "pin_locked".
TEST_F(CommandLayerTest, LockOutHoldsUnderConcurrentCalls) {
  set_pin("1234");
  std::mutex answers_lock;
  std::map<std::string, int> answers;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 5; ++i) {
        layer.invoke("check_pin", {{"pin", "0000"}}, "ui", [&](Answer a) {
          std::lock_guard hold(answers_lock);
          ++answers[a.error()];
        });
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(answers, (std::map<std::string, int>{{"pin_locked", 16}, {"pin_wrong", 4}}));
  EXPECT_EQ(call("check_pin", {{"pin", "1234"}}).error(), "pin_locked");
}

TEST_F(CommandLayerTest, FailedSaveAnswersSaveFailedAndKeepsTheChange) {
  set_pin("1234");
  const std::string before = testing::read_file(shared.store.path);
  // Text larger than the loader reads is never written.
  shared.store.data.sites.push_back({std::string(kMaxSettingsBytes, 'n'), "u", "d.example"});
  EXPECT_EQ(call("set_language", {{"pin", "1234"}, {"language", "it"}}).error(), "save_failed");
  EXPECT_EQ(call("get_state").value["language"], "it");
  EXPECT_EQ(testing::read_file(shared.store.path), before);
}

TEST_F(CommandLayerTest, UpdateCommandsRunAsTasksAndCheckTheCallerThere) {
  std::vector<Answer> answers;
  layer.invoke("check_update", Json::object(), "content", [&](Answer a) { answers.push_back(a); });
  layer.invoke("install_update", Json::object(), "ui", [&](Answer a) { answers.push_back(a); });
  EXPECT_TRUE(answers.empty());  // nothing answered before the tasks run
  ASSERT_EQ(tasks.work.size(), 2u);
  for (auto& w : tasks.work) w();
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[0].error(), "not_allowed");
  EXPECT_FALSE(answers[1].ok);
  EXPECT_FALSE(is_error_code(answers[1].error()));
}

TEST_F(CommandLayerTest, CommandsWithoutABodyYetAnswerPlainText) {
  set_pin("1234");
  for (const auto& [name, args] : std::vector<std::pair<std::string, Json>>{
           {"open_site", {{"url", "https://a.example/"}}},
           {"navigate", {{"action", "home"}}},
           {"show_interface", {{"full", true}}},
           {"open_sandpiper", {{"pin", "1234"}}},
           {"close_program", {{"pin", "1234"}}}}) {
    const Answer a = call(name, args);
    EXPECT_FALSE(a.ok) << name;
    EXPECT_FALSE(is_error_code(a.error())) << a.error();
  }
}

// Stand in for the system browser and for the end of the program; count
// what they were asked to do.
struct RecordingOpener : UrlOpener {
  int done = 0;
  std::string failure;  // answered instead of opening when set
  Answer open_sandpiper() override {
    if (!failure.empty()) return Answer::failure(failure);
    ++done;
    return Answer::success();
  }
};
struct RecordingExit : ProgramExit {
  int done = 0;
  std::string failure;
  Answer end_program() override {
    if (!failure.empty()) return Answer::failure(failure);
    ++done;
    return Answer::success();
  }
};

// The maker's page opens in an unrestricted browser, and closing a kiosk
// window lets the child out: the PIN comes first, with the same counting and
// lock-out as every other guarded command.
TEST_F(CommandLayerTest, OpenSandpiperAndCloseProgramNeedThePin) {
  for (const std::string command : {"open_sandpiper", "close_program"}) {
    SCOPED_TRACE(command);
    shared.store = Store{shared.store.path, {}, 0, std::nullopt};
    clock.advance(600s);
    RecordingOpener opener;
    RecordingExit ender;
    CommandLayer guarded{shared, {nullptr, &opener, nullptr, &tasks, {}, &ender}, clock};
    int& done = command == "open_sandpiper" ? opener.done : ender.done;
    std::string& failure = command == "open_sandpiper" ? opener.failure : ender.failure;
    const auto run = [&](const Json& args, std::string_view caller = "ui") {
      Answer out{false, "no reply"};
      guarded.invoke(command, args, caller, [&](Answer a) { out = std::move(a); });
      return out;
    };

    EXPECT_EQ(run({{"pin", "1234"}}).error(), "pin_not_set");
    set_pin("1234");
    EXPECT_EQ(run({{"pin", "1234"}}, "content").error(), "not_allowed");
    EXPECT_FALSE(is_error_code(run(Json::object()).error()));  // the bridge's text
    EXPECT_FALSE(is_error_code(run({{"pin", 1234}}).error()));
    EXPECT_EQ(shared.store.failed_attempts, 0u);
    EXPECT_EQ(done, 0);

    EXPECT_TRUE(run({{"pin", "1234"}}).ok);
    EXPECT_EQ(done, 1);

    // Wrong PINs here and at check_pin add up to one lock-out.
    EXPECT_EQ(run({{"pin", "0000"}}).error(), "pin_wrong");
    EXPECT_EQ(shared.store.failed_attempts, 1u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(call("check_pin", {{"pin", "0000"}}).error(), "pin_wrong");
    EXPECT_EQ(run({{"pin", "0000"}}).error(), "pin_locked");
    EXPECT_EQ(run({{"pin", "1234"}}).error(), "pin_locked");
    EXPECT_EQ(call("get_state").value["lockedSeconds"], 60);
    EXPECT_EQ(done, 1);

    clock.advance(60s);
    failure = "it failed";
    EXPECT_EQ(run({{"pin", "1234"}}).error(), "it failed");
    failure.clear();
    EXPECT_TRUE(run({{"pin", "1234"}}).ok);
    EXPECT_EQ(done, 2);
    EXPECT_EQ(shared.store.failed_attempts, 0u);
  }
}

}  // namespace
}  // namespace brindle

namespace brindle {
namespace {

// The child's requests: asking needs no PIN; seeing and dismissing them are
// the parent's, with the same counting as every guarded command.
TEST_F(CommandLayerTest, RequestCommandsFollowThePinRules) {
  const Json ask{{"url", "https://other.example/"}, {"from", nullptr}};
  const Json list{{"pin", "1234"}};
  const Json dismiss{{"pin", "1234"}, {"domain", "other.example"}};
  // Before a PIN exists, a child can ask and nobody can look.
  EXPECT_TRUE(call("ask_parent", ask).ok);
  for (const auto& [name, args] : std::vector<std::pair<std::string, Json>>{
           {"list_requests", list}, {"dismiss_request", dismiss}, {"dismiss_all_requests", list}}) {
    EXPECT_EQ(call(name, args).error(), "pin_not_set") << name;
  }
  set_pin("1234");
  struct Case {
    std::string name;
    Json args;
    std::string error;  // "bridge" for the bridge's own text
  };
  const std::vector<Case> cases{
      {"ask_parent", {{"url", 5}}, "bridge"},
      {"ask_parent", Json::object(), "bridge"},
      {"ask_parent", {{"url", "https://a.example/"}, {"from", 3}}, "bridge"},
      {"ask_parent", {{"url", "example"}}, "address_invalid"},
      {"ask_parent", {{"url", "ftp://a.example/"}}, "address_not_web"},
      {"list_requests", Json::object(), "bridge"},
      {"dismiss_request", {{"pin", "1234"}}, "bridge"},
      {"dismiss_request", {{"pin", "1234"}, {"domain", nullptr}}, "bridge"},
      {"list_requests", {{"pin", "0000"}}, "pin_wrong"},
      {"dismiss_request", {{"pin", "0000"}, {"domain", "other.example"}}, "pin_wrong"},
      {"dismiss_all_requests", {{"pin", "0000"}}, "pin_wrong"},
  };
  for (const Case& c : cases) {
    const std::string error = call(c.name, c.args).error();
    if (c.error == "bridge") {
      EXPECT_FALSE(is_error_code(error)) << c.name << " " << c.args.dump() << ": " << error;
    } else {
      EXPECT_EQ(error, c.error) << c.name << " " << c.args.dump();
    }
    EXPECT_EQ(call(c.name, c.args, "content").ok, false);
  }
  EXPECT_EQ(call("ask_parent", ask, "content").error(), "not_allowed");
  EXPECT_EQ(shared.store.failed_attempts, 3u);  // the three wrong PINs above
  EXPECT_EQ(shared.store.data.requests.size(), 1u);
  EXPECT_EQ(call("list_requests", {{"pin", "0000"}}).error(), "pin_wrong");
  EXPECT_EQ(call("list_requests", {{"pin", "0000"}}).error(), "pin_locked");
  EXPECT_EQ(call("dismiss_all_requests", list).error(), "pin_locked");
  EXPECT_EQ(shared.store.data.requests.size(), 1u);
}

TEST_F(CommandLayerTest, AChildAsksAndAParentSeesAddsAndDismisses) {
  clock.wall = std::chrono::seconds(1000);
  const auto run = [&](std::string_view name, const Json& args) { return call(name, args); };
  set_pin("1234");
  ASSERT_TRUE(run("add_site", {{"pin", "1234"}, {"name", ""}, {"address", "games.example"}}).ok);
  ASSERT_TRUE(run("ask_parent", {{"url", "https://kids.xn--bcher-kva.example/a"}, {"from", "www.games.example"}}).ok);
  clock.advance(1000s);
  ASSERT_TRUE(run("ask_parent", {{"url", "https://other.example/"}}).ok);
  ASSERT_TRUE(run("ask_parent", {{"url", "https://kids.xn--bcher-kva.example/b"}, {"from", nullptr}}).ok);
  EXPECT_EQ(run("get_state", Json::object()).value["requestCount"], 2);
  EXPECT_EQ(run("list_requests", {{"pin", "1234"}}).value.dump(),
            Json::array({
                {{"domain", "kids.xn--bcher-kva.example"}, {"shown", "kids.b\xC3\xBC" "cher.example"}, {"coded", false},
                 {"url", "https://kids.xn--bcher-kva.example/b"}, {"from", nullptr}, {"count", 2},
                 {"first", 1000}, {"last", 2000}},
                {{"domain", "other.example"}, {"shown", "other.example"}, {"coded", false}, {"url", "https://other.example/"},
                 {"from", nullptr}, {"count", 1}, {"first", 2000}, {"last", 2000}},
            }).dump());
  // The file has them, after the other keys.
  EXPECT_EQ(load_settings(shared.store.path).data, shared.store.data);

  // Adding the parent domain answers the request; the other one waits.
  ASSERT_TRUE(run("add_site", {{"pin", "1234"}, {"name", ""}, {"address", "xn--bcher-kva.example"}}).ok);
  EXPECT_EQ(run("get_state", Json::object()).value["requestCount"], 1);
  EXPECT_EQ(load_settings(shared.store.path).data.requests.size(), 1u);
  // Asking for what is allowed now records nothing.
  EXPECT_TRUE(run("ask_parent", {{"url", "https://kids.xn--bcher-kva.example/"}}).ok);
  EXPECT_EQ(shared.store.data.requests.size(), 1u);

  EXPECT_TRUE(run("dismiss_request", {{"pin", "1234"}, {"domain", "Other.example"}}).ok);  // exact only
  EXPECT_EQ(shared.store.data.requests.size(), 1u);
  EXPECT_TRUE(run("dismiss_request", {{"pin", "1234"}, {"domain", "other.example"}}).ok);
  EXPECT_TRUE(shared.store.data.requests.empty());
  ASSERT_TRUE(run("ask_parent", {{"url", "https://a.example/"}}).ok);
  ASSERT_TRUE(run("ask_parent", {{"url", "https://b.example/"}}).ok);
  EXPECT_TRUE(run("dismiss_all_requests", {{"pin", "1234"}}).ok);
  EXPECT_TRUE(load_settings(shared.store.path).data.requests.empty());
  EXPECT_EQ(run("list_requests", {{"pin", "1234"}}).value, Json::array());
}

}  // namespace
}  // namespace brindle
