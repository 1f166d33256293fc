#include "host/navigation_guard.hpp"

#include <gtest/gtest.h>

#include "host/layout.hpp"
#include "host/recording_host.hpp"

namespace brindle::host {
namespace {

struct HeldTasks : TaskPool {
  std::vector<std::function<void()>> work;
  void spawn(std::function<void()> w) override { work.push_back(std::move(w)); }
  void run() {
    auto now = std::move(work);
    for (auto& w : now) w();
  }
};

url::Url parse(const std::string& address) {
  auto parsed = url::parse(address);
  EXPECT_TRUE(parsed) << address;
  return *parsed;
}

class GuardTest : public ::testing::Test {
 protected:
  GuardTest() {
    shared.store.data.sites = {{"Example", "https://example.com/", "example.com"},
                               {"Home", "http://192.168.0.10/", "192.168.0.10"},
                               {"Local", "http://[::1]/", "[::1]"}};
    interface_full().store(true);
  }
  ~GuardTest() override { interface_full().store(true); }

  SharedStore shared;
  RecordingHost host;
  HeldTasks tasks;
  NavigationGuard guard{shared, host, tasks};
};

TEST_F(GuardTest, NavigationsAndBlockedReports) {
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      // address, blocked report (nothing when allowed)
      {"https://example.com/a", std::nullopt},
      {"https://www.example.com/", std::nullopt},
      {"http://example.com:8080/", std::nullopt},
      {"https://kids.example.com/", std::nullopt},
      {"https://www.kids.example.com/", std::nullopt},
      {"http://192.168.0.10:8080/x", std::nullopt},
      {"http://[::1]/", std::nullopt},
      {"about:blank", std::nullopt},
      {"https://badexample.com/", "badexample.com"},
      {"https://example.com.example.org/", "example.com.example.org"},
      {"ftp://example.com/", "example.com"},
      {"mailto:someone", "mailto"},
      {"data:text/html,hi", "data"},
      {"file:///C:/page.html", "file"},
      {"about:blank#top", "about"},
      {"http://www./", ""},
  };
  for (const auto& [address, report] : cases) {
    EXPECT_EQ(guard.on_content_navigation(parse(address)), !report) << address;
    const auto log = host.take_log();
    if (report) {
      EXPECT_EQ(log, std::vector<std::string>{"emit blocked " + Json(*report).dump()}) << address;
    } else {
      EXPECT_TRUE(log.empty()) << address;
    }
  }
  shared.store.data.sites.clear();
  EXPECT_FALSE(guard.on_content_navigation(parse("https://example.com/")));
  EXPECT_TRUE(guard.on_content_navigation(parse("about:blank")));
}

TEST_F(GuardTest, PageReportsAndTitle) {
  guard.on_content_page_load(parse("https://www.example.com/start"), false);
  guard.on_content_page_load(parse("https://www.example.com/start"), true);
  guard.on_content_page_load(parse("about:blank"), false);
  guard.on_content_page_load(parse("about:blank"), true);
  EXPECT_EQ(host.take_log(),
            (std::vector<std::string>{
                R"(emit page {"url":"https://www.example.com/start","host":"example.com","loading":true})",
                R"(title main example.com · Brindle)",
                R"(emit page {"url":"https://www.example.com/start","host":"example.com","loading":false})",
                R"(emit page {"url":"about:blank","host":"","loading":true})",
                R"(emit page {"url":"about:blank","host":"","loading":false})"}));
  // A title that cannot be set does not stop the report.
  host.failing = {"title"};
  guard.on_content_page_load(parse("https://example.com/"), true);
  EXPECT_EQ(host.take_log().back(),
            R"(emit page {"url":"https://example.com/","host":"example.com","loading":false})");
}

TEST_F(GuardTest, NewWindowsLoadInTheContentViewLater) {
  EXPECT_FALSE(guard.on_content_new_window(parse("https://example.com/pop")));
  EXPECT_TRUE(host.take_log().empty());  // nothing before the task runs
  tasks.run();
  EXPECT_EQ(host.state["content"].address, "https://example.com/pop");
  EXPECT_FALSE(interface_full().load());
  EXPECT_TRUE(host.state["content"].visible);
  host.take_log();

  EXPECT_FALSE(guard.on_content_new_window(parse("https://other.example/")));
  EXPECT_TRUE(tasks.work.empty());
  EXPECT_EQ(host.take_log(), std::vector<std::string>{R"(emit blocked "other.example")"});
}

TEST_F(GuardTest, OpenSite) {
  EXPECT_EQ(guard.open_site("example.com").error(), "address_invalid");
  EXPECT_EQ(guard.open_site("https://other.example/").error(), "not_in_list");
  EXPECT_EQ(guard.open_site("about:blank").error(), "not_in_list");
  EXPECT_EQ(guard.open_site("javascript:alert(1)").error(), "not_in_list");
  EXPECT_TRUE(host.take_log().empty());  // no "blocked" event, nothing moved

  EXPECT_TRUE(guard.open_site("  https://Kids.Example.com/games ").ok);
  EXPECT_EQ(host.take_log(),
            (std::vector<std::string>{"navigate content https://kids.example.com/games",
                                      "inner_size main", "position ui 0,0", "size ui 1100x56",
                                      "position content 0,56", "size content 1100x704",
                                      "show content"}));
  host.views = {"ui"};
  EXPECT_EQ(guard.open_site("https://example.com/").error(), "webview not found");
  host.views = {"ui", "content"};
  host.failing = {"navigate"};
  EXPECT_EQ(guard.open_site("https://example.com/").error(),
            "failed: navigate content https://example.com/");
}

TEST_F(GuardTest, Navigate) {
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"back", {"script content history.back()"}},
      {"forward", {"script content history.forward()"}},
      {"reload", {"script content location.reload()"}},
      {"Back", {}},
      {"stop", {}},
      {"", {}},
  };
  for (const auto& [action, calls] : cases) {
    EXPECT_TRUE(guard.navigate(action).ok) << action;
    EXPECT_EQ(host.take_log(), calls) << action;
  }
  interface_full().store(false);
  host.title = "example.com · Brindle";
  EXPECT_TRUE(guard.navigate("home").ok);
  EXPECT_EQ(host.take_log(),
            (std::vector<std::string>{"navigate content about:blank", "title main Brindle",
                                      "inner_size main", "position ui 0,0", "size ui 1100x760",
                                      "position content 0,56", "size content 1100x704",
                                      "hide content"}));
  EXPECT_TRUE(interface_full().load());

  // A failed title leaves the flag and the layout alone.
  interface_full().store(false);
  host.failing = {"title"};
  EXPECT_EQ(guard.navigate("home").error(), "failed: title main Brindle");
  EXPECT_FALSE(interface_full().load());

  host.views = {"ui"};
  EXPECT_EQ(guard.navigate("back").error(), "webview not found");
}

TEST(Downloads, AlwaysRefused) { EXPECT_FALSE(on_content_download()); }

}  // namespace
}  // namespace brindle::host
