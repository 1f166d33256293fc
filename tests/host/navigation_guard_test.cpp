#include "host/navigation_guard.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <tuple>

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

class GuardTest : public ::testing::Test {
 protected:
  GuardTest() {
    shared.store.data.sites = {{"Example", "https://example.com/", "example.com"},
                               {"Home", "http://192.168.0.10/", "192.168.0.10"},
                               {"Local", "http://[::1]/", "[::1]"}};
  }

  SharedStore shared;
  RecordingHost host;
  Layout layout{host};
  HeldTasks tasks;
  NavigationGuard guard{shared, host, layout, tasks};
};

TEST_F(GuardTest, NavigationsAndBlockedReports) {
  // Without a rule list in place every refusal is the decision's own, and
  // reported; with one, the list refuses it and the engine tells (below).
  const std::vector<std::tuple<std::string, Verdict, std::optional<std::string>>> cases = {
      // address, decision, blocked report
      {"https://example.com/a", Verdict::use, std::nullopt},
      {"https://www.example.com/", Verdict::use, std::nullopt},
      {"http://example.com:8080/", Verdict::use, std::nullopt},
      {"https://kids.example.com/", Verdict::use, std::nullopt},
      {"https://www.kids.example.com/", Verdict::use, std::nullopt},
      {"http://192.168.0.10:8080/x", Verdict::use, std::nullopt},
      {"http://[::1]/", Verdict::use, std::nullopt},
      {"about:blank", Verdict::use, std::nullopt},
      {"https://badexample.com/", Verdict::refuse_and_report, "badexample.com"},
      {"https://example.com.example.org/", Verdict::refuse_and_report, "example.com.example.org"},
      {"ftp://example.com/", Verdict::refuse_and_report, "example.com"},
      {"mailto:someone", Verdict::refuse_and_report, "mailto"},
      {"file:///C:/page.html", Verdict::refuse_and_report, "file"},
      {"http://www./", Verdict::refuse_and_report, ""},
      {"http://example.com:pw@other.example/", Verdict::refuse_and_report, "other.example"},
      // Only a frame's: nothing to report.
      {"data:text/html,hi", Verdict::refuse_silently, std::nullopt},
  };
  for (const auto& [address, verdict, report] : cases) {
    EXPECT_EQ(guard.on_content_navigation(address, false), verdict) << address;
    const auto log = host.take_log();
    if (report) {
      // The refused address that goes with it is the next test's.
      ASSERT_EQ(log.size(), 1u) << address;
      EXPECT_TRUE(log[0].starts_with("emit blocked " + Json(*report).dump())) << address;
    } else {
      EXPECT_TRUE(log.empty()) << address;
    }
  }
  // Left to the rule list: the report comes with the engine's failed load,
  // for the page only.
  guard.rule_list().finished(guard.rule_list().begin(shared.store.data.sites));
  EXPECT_EQ(guard.on_content_navigation("https://other.example/", false),
            Verdict::leave_to_rules);
  EXPECT_TRUE(host.take_log().empty());
  guard.on_content_load_failed("https://other.example/", LoadFailure::blocked_by_rules);
  EXPECT_EQ(host.take_log(), std::vector<std::string>{
                                 R"(emit blocked "other.example" {"url":"https://other.example/","shown":"other.example"})"});
  guard.on_content_load_failed("https://example.com/a?b", LoadFailure::unreachable);
  EXPECT_EQ(host.take_log(),
            std::vector<std::string>{
                R"(emit unreachable {"url":"https://example.com/a?b","host":"example.com","shown":"example.com"})"});

  // A redirect the list refused fails under the address the load began with:
  // the report names where the page was sent, once.
  EXPECT_EQ(guard.on_content_navigation("https://example.com/go", false), Verdict::use);
  EXPECT_EQ(guard.on_content_navigation("https://elsewhere.example/x", false),
            Verdict::leave_to_rules);
  guard.on_content_load_failed("https://example.com/go", LoadFailure::blocked_by_rules);
  EXPECT_EQ(host.take_log(),
            std::vector<std::string>{
                R"(emit blocked "elsewhere.example" {"url":"https://elsewhere.example/x","shown":"elsewhere.example"})"});
  guard.on_content_load_failed("https://example.com/go", LoadFailure::blocked_by_rules);
  EXPECT_TRUE(host.take_log().empty());

  shared.store.data.sites.clear();
  guard.rule_list().begin(shared.store.data.sites);  // no list in place until it is compiled
  EXPECT_EQ(guard.on_content_navigation("https://example.com/", false),
            Verdict::refuse_and_report);
  EXPECT_EQ(guard.on_content_navigation("about:blank", false), Verdict::use);
}

TEST_F(GuardTest, APageTheAllowRuleRefusesIsUndoneWhenItCommits) {
  // Whatever let it through (a list that disagrees, about:blank#top in the
  // page itself), the page goes back, "blocked" is told, and neither the
  // toolbar nor the title names it.
  for (const auto& [address, report, detail] :
       std::vector<std::tuple<std::string, std::string, std::string>>{
           {"http://127.0.0.1:8080@127.0.0.2/page", "127.0.0.2",
            R"( {"url":"http://127.0.0.1:8080@127.0.0.2/page","shown":"127.0.0.2"})"},
           {"about:blank#top", "about", ""},
           {"blob:https://example.com/7f1c", "blob", ""}}) {
    guard.on_content_page_load(address, false);
    EXPECT_EQ(host.take_log(),
              (std::vector<std::string>{"undo content", "emit blocked " + Json(report).dump() + detail}))
        << address;
    guard.on_content_page_load(address, true);
    EXPECT_TRUE(host.take_log().empty()) << address;
  }
  EXPECT_EQ(host.title, "Brindle");
}

TEST_F(GuardTest, PageReportsSayWhereBackAndForwardLead) {
  for (const History history : {History{true, false}, History{false, true}, History{true, true}}) {
    host.histories["content"] = history;
    guard.on_content_page_load("https://kids.example.com/", true);
    const std::vector<std::string> log = host.take_log();
    ASSERT_FALSE(log.empty());
    const Json report = Json::parse(log.back().substr(std::string("emit page ").size()));
    EXPECT_EQ(report["canGoBack"], history.back);
    EXPECT_EQ(report["canGoForward"], history.forward);
  }
  // The host as people read it goes with the report.
  EXPECT_EQ(page_report(*url::parse("https://kids.xn--bcher-kva.example/"), false, {})["shown"],
            "kids.b\xC3\xBC" "cher.example");
}

TEST_F(GuardTest, PageReportsAndTitle) {
  guard.on_content_page_load("https://www.example.com/start", false);
  guard.on_content_page_load("https://www.example.com/start", true);
  guard.on_content_page_load("about:blank", false);
  guard.on_content_page_load("about:blank", true);
  EXPECT_EQ(host.take_log(),
            (std::vector<std::string>{
                R"(emit page {"url":"https://www.example.com/start","host":"example.com","loading":true,"shown":"example.com","canGoBack":false,"canGoForward":false})",
                R"(title main example.com · Brindle)",
                R"(emit page {"url":"https://www.example.com/start","host":"example.com","loading":false,"shown":"example.com","canGoBack":false,"canGoForward":false})",
                R"(emit page {"url":"about:blank","host":"","loading":true,"shown":"","canGoBack":false,"canGoForward":false})",
                R"(emit page {"url":"about:blank","host":"","loading":false,"shown":"","canGoBack":false,"canGoForward":false})"}));
  // A title that cannot be set does not stop the report.
  host.failing = {"title"};
  guard.on_content_page_load("https://example.com/", true);
  EXPECT_EQ(host.take_log().back(),
            R"(emit page {"url":"https://example.com/","host":"example.com","loading":false,"shown":"example.com","canGoBack":false,"canGoForward":false})");
}

TEST_F(GuardTest, NewWindowsLoadInTheContentViewLater) {
  EXPECT_FALSE(guard.on_content_new_window("https://example.com/pop"));
  EXPECT_TRUE(host.take_log().empty());  // nothing before the task runs
  tasks.run();
  EXPECT_EQ(host.state["content"].address, "https://example.com/pop");
  host.run_later();  // shown after the wait, as a site opened from its tile
  EXPECT_FALSE(layout.interface_full());
  EXPECT_TRUE(host.state["content"].visible);
  host.take_log();

  EXPECT_FALSE(guard.on_content_new_window("https://other.example/"));
  EXPECT_TRUE(tasks.work.empty());
  EXPECT_EQ(host.take_log(), std::vector<std::string>{
                                 R"(emit blocked "other.example" {"url":"https://other.example/","shown":"other.example"})"});
}

// What goes with "blocked" for the child's "Ask a parent": the refused web
// address, cut as a request keeps it; nothing a child could not ask for.
TEST(BlockedDetail, CarriesTheRefusedWebAddressOnly) {
  const std::string long_path = "https://other.example/" + std::string(3000, 'a');
  const std::vector<std::pair<std::string, Json>> cases{
      {"https://other.example/p?q#f", {{"url", "https://other.example/p?q#f"}, {"shown", "other.example"}}},
      {"http://[::1]:8080/", {{"url", "http://[::1]:8080/"}, {"shown", "[::1]"}}},
      {long_path, {{"url", long_path.substr(0, 2048)}, {"shown", "other.example"}}},
      {"https://www.xn--bcher-kva.example/", {{"url", "https://www.xn--bcher-kva.example/"}, {"shown", "b\xC3\xBC" "cher.example"}}},
      {"ftp://other.example/", nullptr},
      {"mailto:someone", nullptr},
      {"http://www./", nullptr},
      {"data:text/html,hi", nullptr},
  };
  for (const auto& [address, detail] : cases) {
    EXPECT_EQ(blocked_detail(*url::parse(address)), detail) << address;
  }
}

TEST_F(GuardTest, OpenSite) {
  EXPECT_EQ(guard.open_site("example.com").error(), "address_invalid");
  EXPECT_EQ(guard.open_site("https://other.example/").error(), "not_in_list");
  EXPECT_EQ(guard.open_site("about:blank").error(), "not_in_list");
  EXPECT_EQ(guard.open_site("javascript:alert(1)").error(), "not_in_list");
  EXPECT_TRUE(host.take_log().empty());  // no "blocked" event, nothing moved

  // The site loads at once and shows below the toolbar strip once its page
  // commits.
  EXPECT_TRUE(guard.open_site("  https://Kids.Example.com/games ").ok);
  EXPECT_EQ(host.state["content"].address, "https://kids.example.com/games");
  EXPECT_TRUE(layout.interface_full());
  guard.on_content_page_load("https://kids.example.com/games", false);
  EXPECT_TRUE(host.state["content"].visible);
  EXPECT_EQ(host.state["ui"].size.height, kToolbarHeight);
  EXPECT_FALSE(layout.interface_full());
  host.views = {"ui"};
  EXPECT_EQ(guard.open_site("https://example.com/").error(), "webview not found");
  host.views = {"ui", "content"};
  host.failing = {"navigate"};
  EXPECT_EQ(guard.open_site("https://example.com/").error(),
            "failed: navigate content https://example.com/");
}

TEST_F(GuardTest, Navigate) {
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"back", {"back content"}},
      {"forward", {"forward content"}},
      {"reload", {"reload content"}},
      {"Back", {}},
      {"stop", {}},
      {"", {}},
  };
  for (const auto& [action, calls] : cases) {
    EXPECT_TRUE(guard.navigate(action).ok) << action;
    EXPECT_EQ(host.take_log(), calls) << action;
  }
  // Home: the interface covers the window first (the page is no longer the
  // child's to answer for), then the content view forgets the site's
  // session and goes to the empty page, and the title names no site.
  ASSERT_TRUE(guard.open_site("https://example.com/a").ok);
  host.title = "example.com · Brindle";
  host.take_log();
  EXPECT_TRUE(guard.navigate("home").ok);
  const std::vector<std::string> log = host.take_log();
  const auto at = [&](const std::string& line) {
    return std::find(log.begin(), log.end(), line) - log.begin();
  };
  EXPECT_LT(at("hide content"), at("forget_session content"));
  EXPECT_LT(at("forget_session content"), at("navigate content about:blank"));
  EXPECT_LT(at("navigate content about:blank"), static_cast<long>(log.size()));
  EXPECT_EQ(host.state["content"].address, "about:blank");
  EXPECT_FALSE(host.state["content"].visible);
  EXPECT_EQ(host.state["ui"].size, (Size{1100, 760}));
  EXPECT_EQ(host.title, "Brindle");
  EXPECT_TRUE(layout.interface_full());

  // A failed title is the answer, but the site is gone all the same.
  ASSERT_TRUE(guard.open_site("https://example.com/a").ok);
  host.failing = {"title"};
  EXPECT_EQ(guard.navigate("home").error(), "failed: title main Brindle");
  EXPECT_TRUE(layout.interface_full());
  EXPECT_EQ(host.state["content"].address, "about:blank");
  host.failing.clear();

  host.views = {"ui"};
  EXPECT_EQ(guard.navigate("back").error(), "webview not found");
}

TEST_F(GuardTest, PageDialogsAskTheChildOnlyOnThePage) {
  // At Home (the interface covers the window) the page is not the child's
  // to answer: the host answers at once and nothing reaches the interface.
  for (const auto& [kind, route] : std::vector<std::pair<DialogKind, DialogRoute>>{
           {DialogKind::alert, DialogRoute::answer_no},
           {DialogKind::confirm, DialogRoute::answer_no},
           {DialogKind::prompt, DialogRoute::answer_no},
           {DialogKind::leave, DialogRoute::let_leave}}) {
    EXPECT_EQ(guard.on_content_dialog(kind, "https://example.com/", "hi", ""), route);
    EXPECT_EQ(host.take_log(), std::vector<std::string>{});
  }

  ASSERT_TRUE(guard.open_site("https://kids.example.com/quiz").ok);
  guard.on_content_page_load("https://kids.example.com/quiz", false);
  host.take_log();
  const std::string markup = "<b>Hello</b> \xF0\x9F\x90\xA6";
  EXPECT_EQ(guard.on_content_dialog(DialogKind::prompt, "https://kids.example.com/quiz", markup,
                                    "your name"),
            DialogRoute::ask);
  EXPECT_EQ(host.take_log(),
            std::vector<std::string>{
                "emit dialog {\"id\":1,\"kind\":\"prompt\",\"host\":\"kids.example.com\","
                "\"text\":\"<b>Hello</b> \xF0\x9F\x90\xA6\",\"value\":\"your name\",\"repeated\":1}"});
  // A wrong id, or the right one twice, finds nothing waiting.
  EXPECT_EQ(guard.answer_dialog(7, true, "x").error(), "dialog_gone");
  EXPECT_TRUE(guard.answer_dialog(1, true, "Mia").ok);
  EXPECT_EQ(host.take_log(), std::vector<std::string>{"close_dialog content yes Mia"});
  EXPECT_EQ(guard.answer_dialog(1, true, "Mia").error(), "dialog_gone");

  // The count in a row grows until the child opens a site or goes Home;
  // a refused prompt passes no text on.
  guard.on_content_dialog(DialogKind::alert, "https://kids.example.com/quiz", "", "");
  EXPECT_TRUE(guard.answer_dialog(2, false, "ignored").ok);
  EXPECT_EQ(host.take_log().back(), "close_dialog content no");
  guard.on_content_dialog(DialogKind::confirm, "https://kids.example.com/quiz", "", "");
  const std::string third = host.take_log().at(0);
  EXPECT_NE(third.find("\"repeated\":3"), std::string::npos) << third;

  // Home closes the dialog left open, says so, and the page goes.
  EXPECT_TRUE(guard.navigate("home").ok);
  const std::vector<std::string> log = host.take_log();
  ASSERT_GE(log.size(), 3u);
  EXPECT_EQ(std::vector(log.begin(), log.begin() + 2),
            (std::vector<std::string>{"close_dialog content no", "emit dialog_closed {\"id\":3}"}));
  EXPECT_NE(std::find(log.begin(), log.end(), "navigate content about:blank"), log.end());
  EXPECT_EQ(guard.answer_dialog(3, true, std::nullopt).error(), "dialog_gone");

  ASSERT_TRUE(guard.open_site("https://example.com/").ok);
  guard.on_content_page_load("https://example.com/", false);
  host.take_log();
  guard.on_content_dialog(DialogKind::alert, "https://example.com/", "", "");
  EXPECT_NE(host.take_log().at(0).find("\"repeated\":1"), std::string::npos);
}

// Home does not depend on the page letting go: a page that cancels every
// load or navigates itself again and again keeps the empty page out, and
// then its process is ended.
TEST_F(GuardTest, HomeEndsThePageProcessWhenTheEmptyPageDoesNotComeInTime) {
  const auto home = [&] {
    host.take_log();
    EXPECT_TRUE(guard.navigate("home").ok);
    const std::vector<std::string> log = host.take_log();
    EXPECT_NE(std::find(log.begin(), log.end(), "after 400ms"), log.end());
  };
  const std::vector<std::string> ended = {"end_process content", "navigate content about:blank"};
  struct Case {
    const char* name;
    std::function<void()> meanwhile;  // between Home and its wait's end
    std::vector<std::string> then;    // what the end of the wait does
  };
  const std::vector<Case> cases = {
      {"the empty page commits", [&] { guard.on_content_page_load("about:blank", false); }, {}},
      {"the page holds on", [] {}, ended},
      // Its own new pages are not the empty page.
      {"the page navigates itself",
       [&] {
         guard.on_content_page_load("https://example.com/again", false);
         guard.on_content_page_load("https://example.com/again", true);
       },
       ended},
      {"Home again, and the empty page of the second commits",
       [&] {
         EXPECT_TRUE(guard.navigate("home").ok);
         guard.on_content_page_load("about:blank", true);
       },
       {}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(guard.open_site("https://example.com/a").ok);
    home();
    c.meanwhile();
    host.take_log();
    host.run_later();
    EXPECT_EQ(host.take_log(), c.then) << c.name;
  }

  // Meanwhile a load of the page left that ends names nothing: neither the
  // title nor the toolbar.
  ASSERT_TRUE(guard.open_site("https://example.com/a").ok);
  home();
  guard.on_content_page_load("https://example.com/a", true);
  EXPECT_EQ(host.take_log(), std::vector<std::string>{});
  EXPECT_EQ(host.title, "Brindle");
  guard.on_content_page_load("about:blank", false);
  host.run_later();

  // A tile tapped before the empty page has come: the page left is ended
  // first, so it cannot cancel the new site's load too, and the wait's end
  // then leaves the new site alone.
  ASSERT_TRUE(guard.open_site("https://example.com/a").ok);
  home();
  ASSERT_TRUE(guard.open_site("https://example.com/b").ok);
  const std::vector<std::string> log = host.take_log();
  const auto at = [&](const std::string& line) {
    return std::find(log.begin(), log.end(), line) - log.begin();
  };
  EXPECT_LT(at("forget_session content"), at("end_process content"));
  EXPECT_LT(at("end_process content"), at("navigate content https://example.com/b"));
  EXPECT_LT(at("navigate content https://example.com/b"), static_cast<long>(log.size()));
  host.run_later();
  for (const std::string& line : host.take_log()) {
    EXPECT_EQ(line.find("end_process"), std::string::npos) << line;
    EXPECT_EQ(line.find("about:blank"), std::string::npos) << line;
  }
  // With the empty page in, a tap ends nothing.
  home();
  guard.on_content_page_load("about:blank", false);
  ASSERT_TRUE(guard.open_site("https://example.com/c").ok);
  const std::vector<std::string> calm = host.take_log();
  EXPECT_EQ(std::find(calm.begin(), calm.end(), "end_process content"), calm.end());
}

TEST(PageDialogs, TextsAreCutAtCharactersAndMadeValid) {
  PageDialogs dialogs;
  // 999 bytes, then a four-byte character that would cross the limit.
  const std::string long_text = std::string(999, 'a') + "\xF0\x9F\x90\xA6" + "tail";
  const Json cut = dialogs.ask(DialogKind::alert, "h", long_text, "ignored").event;
  EXPECT_EQ(cut["text"], std::string(999, 'a'));
  EXPECT_EQ(cut["value"], "");  // only a prompt has one
  const Json repaired = dialogs.ask(DialogKind::prompt, "h", "bad \xFF byte", "\xC3").event;
  EXPECT_EQ(repaired["text"], "bad \xEF\xBF\xBD byte");
  EXPECT_EQ(repaired["value"], "\xEF\xBF\xBD");
}

TEST_F(GuardTest, AStalledLoadIsStoppedAndToldOnlyForSavedSites) {
  guard.on_content_load_stalled("https://kids.example.com/slow");
  EXPECT_EQ(host.take_log(),
            (std::vector<std::string>{
                "stop content",
                "emit unreachable {\"url\":\"https://kids.example.com/slow\","
                "\"host\":\"kids.example.com\",\"shown\":\"kids.example.com\",\"reason\":\"timeout\"}"}));
  for (const char* other : {"https://elsewhere.example/", "about:blank", "not a url"}) {
    guard.on_content_load_stalled(other);
    EXPECT_EQ(host.take_log(), std::vector<std::string>{"stop content"}) << other;
  }
}

// The engine hands over the address of the load in progress as its own
// text, which names the page being left once the load is stopped: the
// report, and so "Try again", keep the address that did not come.
TEST(StalledLoad, ReportsTheAddressAskedForThoughTheEngineChangesItsTextOnStop) {
  struct Host : RecordingHost {
    std::string engine_text = "https://kids.example.com/slow";
    Status stop_loading(std::string_view view) override {
      engine_text.replace(0, engine_text.size(), "https://kids.example.com/left");
      return RecordingHost::stop_loading(view);
    }
  } host;
  SharedStore shared;
  shared.store.data.sites = {{"Kids", "https://kids.example.com/", "kids.example.com"}};
  Layout layout{host};
  HeldTasks tasks;
  NavigationGuard guard{shared, host, layout, tasks};
  guard.on_content_load_stalled(std::string_view(host.engine_text.data(), 29));
  const std::vector<std::string> log = host.take_log();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_NE(log[1].find("\"url\":\"https://kids.example.com/slow\""), std::string::npos) << log[1];
}

// A site opened from the interface screen: nothing in the window changes
// until its page commits, or until the wait is over (then the toolbar, and
// a report that it loads, so the page draws its toolbar too). Whatever takes
// the window meanwhile (Home, a screen of the interface, a card for a
// refused or unreachable page) ends the wait; on a site already, there is
// none.
TEST_F(GuardTest, ASiteOpenedFromTheInterfaceShowsWhenItCommitsOrAfterTheWait) {
  ASSERT_TRUE(guard.open_site("https://example.com/a").ok);
  EXPECT_EQ(host.take_log(), (std::vector<std::string>{"forget_session content",
                                                       "navigate content https://example.com/a",
                                                       "after 100ms"}));
  EXPECT_TRUE(layout.interface_full());
  host.run_later();
  EXPECT_FALSE(layout.interface_full());
  const std::vector<std::string> log = host.take_log();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(),
            R"(emit page {"url":"https://example.com/a","host":"example.com","loading":true,)"
            R"("shown":"example.com","canGoBack":false,"canGoForward":false})");

  // On a site already: no wait, nothing to show.
  ASSERT_TRUE(guard.open_site("https://example.com/b").ok);
  EXPECT_EQ(host.take_log().back(), "navigate content https://example.com/b");

  const std::vector<std::pair<const char*, std::function<void()>>> takers = {
      {"Home", [&] { guard.navigate("home"); }},
      {"an interface screen", [&] { guard.show_interface(true); }},
      {"the toolbar", [&] { guard.show_interface(false); }},
      {"a refused page", [&] { guard.on_content_navigation("https://other.example/", false); }},
      {"an unreachable page",
       [&] { guard.on_content_load_failed("https://example.com/a", LoadFailure::unreachable); }},
  };
  for (const auto& [what, take] : takers) {
    guard.navigate("home");
    host.run_later();
    ASSERT_TRUE(guard.open_site("https://example.com/a").ok) << what;
    take();
    const bool full = layout.interface_full();
    host.take_log();
    host.run_later();
    EXPECT_EQ(layout.interface_full(), full) << what;
    for (const std::string& line : host.take_log()) {
      EXPECT_EQ(line.find("emit page"), std::string::npos) << what << ": " << line;
    }
  }
}

// The content view's process starts when a tile is about to be used, once;
// a site opened first needs no warm-up after it, and a failure is told and
// tried again the next time.
TEST_F(GuardTest, PrepareSiteStartsTheContentViewOnce) {
  host.failing = {"navigate"};
  EXPECT_EQ(guard.prepare_site().error(), "failed: navigate content about:blank");
  host.failing = {};
  host.take_log();
  EXPECT_TRUE(guard.prepare_site().ok);
  EXPECT_TRUE(guard.prepare_site().ok);
  EXPECT_EQ(host.take_log(), std::vector<std::string>{"navigate content about:blank"});
  EXPECT_TRUE(host.state["ui"].visible);
  EXPECT_TRUE(layout.interface_full());

  RecordingHost other;
  Layout other_layout{other};
  NavigationGuard opened{shared, other, other_layout, tasks};
  ASSERT_TRUE(opened.open_site("https://example.com/").ok);
  other.take_log();
  EXPECT_TRUE(opened.prepare_site().ok);
  EXPECT_TRUE(other.take_log().empty());
}

TEST_F(GuardTest, FocusContentMovesTheKeyboard) {
  EXPECT_TRUE(guard.focus_content().ok);
  EXPECT_EQ(host.take_log(), std::vector<std::string>{"focus content"});
  host.failing = {"focus"};
  EXPECT_EQ(guard.focus_content().error(), "failed: focus content");
}

}  // namespace
}  // namespace brindle::host

namespace brindle::host {
namespace {

// Compiles of the rule list finish in the background, in any order: only
// the newest one's sites count, and none while it is on its way.
TEST(RuleList, OnlyTheNewestCompileCounts) {
  struct Case {
    const char* what;
    unsigned begun;
    std::vector<unsigned> finished;  // in the order the engine reports them
    std::vector<bool> put_in_place;
    std::optional<unsigned> counting;  // the compile whose sites count
  };
  const Case cases[] = {
      {"one compile", 1, {1}, {true}, 1},
      {"none finished yet", 2, {}, {}, std::nullopt},
      {"newest first, the older late", 2, {2, 1}, {true, false}, 2},
      {"in order", 2, {1, 2}, {false, true}, 2},
      {"only the older finished", 3, {1, 2}, {false, false}, std::nullopt},
      {"reported twice", 1, {1, 1}, {true, false}, 1},
      {"a number never given", 1, {7, 0}, {false, false}, std::nullopt},
  };
  for (const Case& c : cases) {
    RuleList list;
    for (unsigned i = 1; i <= c.begun; ++i) {
      EXPECT_EQ(list.begin({{"S", "https://s/", "s" + std::to_string(i) + ".example"}}), i);
    }
    std::vector<bool> put;
    for (const unsigned compile : c.finished) put.push_back(list.finished(compile));
    EXPECT_EQ(put, c.put_in_place) << c.what;
    if (c.counting) {
      ASSERT_NE(list.in_place(), nullptr) << c.what;
      EXPECT_EQ(list.in_place()->at(0).domain, "s" + std::to_string(*c.counting) + ".example")
          << c.what;
    } else {
      EXPECT_EQ(list.in_place(), nullptr) << c.what;
    }
  }
}

// The guard's verdicts as the list changes under it.
TEST_F(GuardTest, VerdictsFollowTheListInPlace) {
  const std::vector<Site> saved = shared.store.data.sites;
  std::vector<Site> with_other = saved;
  with_other.push_back({"Other", "https://other.example/", "other.example"});
  RuleList& list = guard.rule_list();
  const auto go = [&](const char* address) {
    const Verdict verdict = guard.on_content_navigation(address, false);
    host.take_log();
    return verdict;
  };

  // The parent adds other.example; its list is in place.
  shared.store.data.sites = with_other;
  ASSERT_TRUE(list.finished(list.begin(with_other)));
  EXPECT_EQ(go("https://other.example/"), Verdict::use);
  // The parent removes it again: until the new list is in place the old
  // one would let it through, so the decision refuses it itself.
  shared.store.data.sites = saved;
  const unsigned newest = list.begin(saved);
  EXPECT_EQ(go("https://other.example/"), Verdict::refuse_and_report);
  ASSERT_TRUE(list.finished(newest));
  EXPECT_EQ(go("https://other.example/"), Verdict::leave_to_rules);

  // A list replaced while a load is in flight: the redirect the old list
  // refused is still told once, naming where the page was sent...
  EXPECT_EQ(go("https://example.com/go"), Verdict::use);
  EXPECT_EQ(go("https://elsewhere.example/x"), Verdict::leave_to_rules);
  ASSERT_TRUE(list.finished(list.begin(saved)));
  guard.on_content_load_failed("https://example.com/go", LoadFailure::blocked_by_rules);
  EXPECT_EQ(host.take_log(),
            std::vector<std::string>{R"(emit blocked "elsewhere.example" )"
                                     R"({"url":"https://elsewhere.example/x","shown":"elsewhere.example"})"});
  // ...unless the parent has saved that site meanwhile: nothing is blocked.
  EXPECT_EQ(go("https://example.com/go"), Verdict::use);
  EXPECT_EQ(go("https://other.example/y"), Verdict::leave_to_rules);
  shared.store.data.sites = with_other;
  list.begin(with_other);
  guard.on_content_load_failed("https://example.com/go", LoadFailure::blocked_by_rules);
  EXPECT_TRUE(host.take_log().empty());
}

}  // namespace
}  // namespace brindle::host
