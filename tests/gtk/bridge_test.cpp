// The bridge in a real web view: who is answered, and how a task's answer
// comes back.
#include "host/gtk/app.hpp"
#include "host/gtk/bridge.hpp"
#include "host/gtk/engine.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <thread>

namespace brindle::host::gtk {
namespace {

class StandInUpdater : public Updater {
 public:
  std::function<Answer()> check;
  std::thread::id ran_on;
  Answer check_update() override {
    ran_on = std::this_thread::get_id();
    return check();
  }
  Answer install_update() override { return Answer::success(nullptr); }
};

class Bridge : public ::testing::Test {
 protected:
  // GTK starts as in the program.
  static void SetUpTestSuite() {
    prefer_software_drawing();
    ASSERT_TRUE(gtk_init_check()) << "no display";
  }

  void SetUp() override {
    WebKitUserContentManager* manager = webkit_user_content_manager_new();
    view = WEBKIT_WEB_VIEW(g_object_ref_sink(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", manager, nullptr)));
    g_object_unref(manager);
    install_bridge(manager, &context);
  }

  void TearDown() override {
    tasks.stop_and_join();
    main_thread.close();
    g_object_unref(view);
  }

  // Loads a page at address that posts message; what the page's call got.
  std::string call_from(const std::string& address, const std::string& message) {
    // Each page's title starts with its own number, so an earlier page's
    // answer is never taken for this one's.
    const std::string page = std::to_string(++pages) + ":";
    const std::string html =
        "<script>window.webkit.messageHandlers.brindle.postMessage(" + message +
        ").then(v => { document.title = '" + page + "ok:' + JSON.stringify(v); },"
        " e => { document.title = '" + page + "err:' + e.message; });</script>";
    webkit_web_view_load_html(view, html.c_str(), address.c_str());
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
      const char* title = webkit_web_view_get_title(view);
      std::string seen = title != nullptr ? title : "";
      if (seen.starts_with(page)) return seen.substr(page.size());
      if (std::chrono::steady_clock::now() > give_up) return "no answer";
      g_main_context_iteration(nullptr, FALSE);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }

  static constexpr const char* kOurs = "brindle://app/index.html";
  static constexpr const char* kCheck = "{kind: 'invoke', command: 'check_update', args: {}}";

  SharedStore shared;
  StandInUpdater updater;
  ThreadTasks tasks;
  MainThread main_thread;
  CommandLayer commands{shared, CommandLayer::Services{nullptr, nullptr, &updater, &tasks, {}, nullptr, {}}};
  WebKitWebView* view = nullptr;
  int pages = 0;
  BridgeContext context{&commands, nullptr, &view, &main_thread};
};

TEST_F(Bridge, APageThatIsNotOursIsRefused) {
  updater.check = [] { return Answer::success(nullptr); };
  for (const char* address : {"http://127.0.0.1/", "https://app/", "brindle://app.example/",
                              "brindle://apps/index.html", "about:blank"}) {
    EXPECT_EQ(call_from(address, kCheck), std::string("err:") + kNotOurPage) << address;
  }
  EXPECT_EQ(updater.ran_on, std::thread::id()) << "a refused call ran its command";
}

TEST_F(Bridge, ATaskAnswersThroughTheMainThread) {
  updater.check = [] { return Answer::success(Json{{"version", "9.9.9"}}); };
  EXPECT_EQ(call_from(kOurs, kCheck), R"(ok:{"version":"9.9.9"})");
  EXPECT_NE(updater.ran_on, std::this_thread::get_id()) << "the command ran as a task";

  updater.check = [] { return Answer::failure("Could not reach the update server: x"); };
  EXPECT_EQ(call_from(kOurs, kCheck), "err:Could not reach the update server: x");
}

TEST_F(Bridge, ATaskThatThrowsIsAnsweredAsFailed) {
  updater.check = []() -> Answer { throw std::runtime_error("inside the updater"); };
  EXPECT_EQ(call_from(kOurs, kCheck), "err:The command ended without an answer");
  // The program goes on: the next call is answered.
  updater.check = [] { return Answer::success(nullptr); };
  EXPECT_EQ(call_from(kOurs, kCheck), "ok:null");
}

TEST(BridgeMessages, ThemeAndTheBackgroundUnderTheViews) {
  struct Row {
    const char* json;
    bool theme;  // else refused
    Theme value;
    std::optional<Colour> background;
  };
  constexpr bool bad = false;
  const Row rows[] = {
      {R"({"kind":"theme","theme":"dark","background":"#121624"})", true, Theme::dark,
       Colour{0x12, 0x16, 0x24}},
      {R"({"kind":"theme","theme":null})", true, Theme::system, std::nullopt},
      {R"({"kind":"theme","theme":"light","background":null})", true, Theme::light, std::nullopt},
      {R"({"kind":"theme","theme":"light","background":"red"})", bad, Theme::light, std::nullopt},
      {R"({"kind":"theme","theme":"light","background":"#12162"})", bad, Theme::light, std::nullopt},
      {R"({"kind":"theme","theme":"light","background":1193508})", bad, Theme::light, std::nullopt},
      {R"({"kind":"theme","theme":"dim","background":"#121624"})", bad, Theme::system, std::nullopt},
  };
  for (const Row& row : rows) {
    const Result<BridgeMessage> message = decode_bridge_message(row.json);
    ASSERT_EQ(message.has_value(), row.theme) << row.json;
    if (row.theme) {
      EXPECT_EQ(message->kind, BridgeMessage::Kind::theme) << row.json;
      EXPECT_EQ(message->theme, row.value) << row.json;
      EXPECT_EQ(message->background, row.background) << row.json;
    } else {
      EXPECT_FALSE(message.error().empty()) << row.json;
    }
  }
}

}  // namespace
}  // namespace brindle::host::gtk
