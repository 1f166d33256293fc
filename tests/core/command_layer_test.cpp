#include "core/commands/command_layer.hpp"

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "core/commands/error_codes.hpp"
#include "core/store/settings_file.hpp"
#include "test_support.hpp"

namespace brindle {
namespace {

using namespace std::chrono_literals;

const std::set<std::string> kErrorCodes = {
    "not_allowed",     "pin_locked",     "pin_not_set",     "pin_wrong",         "pin_format",
    "pin_already_set", "address_empty",  "address_invalid", "address_not_web",   "address_too_broad",
    "site_exists",     "too_many_sites", "not_in_list",     "save_failed",       "update_failed"};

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
    Answer out{false, "no reply"};
    layer.invoke(name, args, caller, [&](Answer a) { out = std::move(a); });
    return out;
  }
  void set_pin(const std::string& pin) {
    ASSERT_TRUE(call("set_first_pin", {{"pin", pin}}).ok);
  }

  testing::TempFolder folder;
  testing::FakeClock clock;
  SharedStore shared;
  HeldTasks tasks;
  CommandLayer layer{shared, {nullptr, nullptr, nullptr, &tasks, {}}, clock.clock()};
};

TEST_F(CommandLayerTest, TableHoldsTheThirteenCommands) {
  const auto names = layer.command_names();
  EXPECT_EQ(std::vector<std::string>(names.begin(), names.end()),
            (std::vector<std::string>{"get_state", "set_first_pin", "check_pin", "change_pin",
                                      "add_site", "remove_site", "set_language", "open_site",
                                      "navigate", "show_interface", "open_sandpiper",
                                      "check_update", "install_update"}));
}

TEST_F(CommandLayerTest, FirstStartSnapshot) {
  const Answer a = call("get_state");
  ASSERT_TRUE(a.ok);
  EXPECT_EQ(a.value.dump(), R"({"sites":[],"hasPin":false,"language":null,"lockedSeconds":0})");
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
  };
  for (const auto& [name, args] : calls) {
    const std::string text = call(name, args).error();
    EXPECT_NE(text.find(name), std::string::npos) << text;
    EXPECT_EQ(kErrorCodes.count(text), 0u) << text;
  }
  EXPECT_NE(call("check_pin", {{"pin", 1234}}).error().find("'pin'"), std::string::npos);
  EXPECT_EQ(shared.store.failed_attempts, 0u);
  // Decoding comes before the caller check.
  EXPECT_NE(call("check_pin", Json::object(), "content").error(), "not_allowed");
  const std::string unknown = call("delete_everything").error();
  EXPECT_NE(unknown.find("delete_everything"), std::string::npos);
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
  for (int i = 0; i < 4; ++i) EXPECT_EQ(call("check_pin", {{"pin", "0000"}}).error(), "pin_wrong");
  EXPECT_EQ(call("check_pin", {{"pin", "0000"}}).error(), "pin_locked");
  EXPECT_EQ(call("get_state").value["lockedSeconds"], 60);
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
  std::filesystem::create_directory(temporary_path(shared.store.path));  // blocks brindle.tmp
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
  EXPECT_EQ(kErrorCodes.count(answers[1].error()), 0u);
}

TEST_F(CommandLayerTest, CommandsWithoutABodyYetAnswerPlainText) {
  for (const auto& [name, args] : std::vector<std::pair<std::string, Json>>{
           {"open_site", {{"url", "https://a.example/"}}},
           {"navigate", {{"action", "home"}}},
           {"show_interface", {{"full", true}}},
           {"open_sandpiper", Json::object()}}) {
    const Answer a = call(name, args);
    EXPECT_FALSE(a.ok) << name;
    EXPECT_EQ(kErrorCodes.count(a.error()), 0u) << a.error();
  }
}

}  // namespace
}  // namespace brindle
