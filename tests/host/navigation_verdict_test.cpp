#include "host/navigation_verdict.hpp"
#include "host/interface_page.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brindle::host {
namespace {

const std::vector<Site> kSaved = {{"Example", "https://example.com/", "example.com"},
                                  {"Local", "http://127.0.0.1:8000/", "127.0.0.1"}};
// A list in place that was made before other.example was removed.
const std::vector<Site> kStale = {{"Example", "https://example.com/", "example.com"},
                                  {"Other", "https://other.example/", "other.example"}};

enum class List { none, current, stale };

struct Row {
  std::string address;
  bool history;
  List list;
  Verdict verdict;
};

TEST(NavigationVerdict, Decisions) {
  using enum Verdict;
  const std::vector<Row> rows = {
      // Allowed addresses load, whatever the list and history.
      {"https://example.com/a", false, List::none, use},
      {"https://www.kids.example.com/", true, List::current, use},
      {"http://127.0.0.1:8080/x", false, List::current, use},
      {"about:blank", false, List::none, use},
      // Refused web addresses: the list refuses them in their frame and tells
      // the page's own refusal; with no list yet, they are cancelled here.
      {"https://other.example/", false, List::current, leave_to_rules},
      {"https://other.example/", false, List::none, refuse_and_report},
      // A site removed while the old list is still in place.
      {"https://other.example/", false, List::stale, refuse_and_report},
      // History may be served from the page cache without the list.
      {"https://other.example/", true, List::current, refuse_and_report},
      // User information that reads like the saved host and a port.
      {"http://127.0.0.1:8080@127.0.0.2/page", false, List::current, leave_to_rules},
      {"http://example.com:443@other.example/", false, List::none, refuse_and_report},
      // Other schemes are refused by the list too (a page's odd frames stay
      // silent); data: reaches the decision only from a frame.
      {"blob:https://example.com/7f1c", false, List::current, leave_to_rules},
      {"tel:123", false, List::current, leave_to_rules},
      {"brindle://app/index.html", false, List::current, leave_to_rules},
      {"mailto:someone", false, List::none, refuse_and_report},
      {"data:text/html,hi", false, List::current, refuse_silently},
      {"data:text/html,hi", false, List::none, refuse_silently},
      // Empty and inline documents; a page sent there is undone on commit.
      {"about:blank#top", false, List::current, use},
      {"about:srcdoc", false, List::none, use},
      // The engine's PDF viewer frame.
      {"webkit-pdfjs-viewer://pdfjs/web/viewer.html", false, List::current, use},
      // What no parser accepts.
      {"http://exa mple.com/", false, List::current, refuse_silently},
      {"", false, List::current, refuse_silently},
  };
  for (const Row& row : rows) {
    const std::vector<Site>* list = row.list == List::none      ? nullptr
                                    : row.list == List::current ? &kSaved
                                                                : &kStale;
    EXPECT_EQ(navigation_verdict(row.address, row.history, kSaved, list), row.verdict)
        << row.address << " history " << row.history << " list " << static_cast<int>(row.list);
  }
}

TEST(NavigationVerdict, PagesThatMayStay) {
  const std::vector<std::pair<std::string, bool>> rows = {
      {"https://example.com/", true},
      {"about:blank", true},
      {"http://127.0.0.1:8080@127.0.0.2/page", false},
      {"https://other.example/", false},
      {"about:blank#top", false},
      {"about:srcdoc", false},
      {"blob:https://example.com/7f1c", false},
      {"webkit-pdfjs-viewer://pdfjs/web/viewer.html", false},
      {"not an address", false},
  };
  for (const auto& [address, stays] : rows) {
    EXPECT_EQ(page_may_stay(address, kSaved), stays) << address;
  }
}

TEST(NavigationVerdict, WhatAFailedLoadReports) {
  using R = FailureReport;
  const struct {
    const char* address;
    LoadFailure cause;
    R report;
  } rows[] = {
      {"https://other.example/", LoadFailure::blocked_by_rules, R::blocked},
      {"tel:123", LoadFailure::blocked_by_rules, R::blocked},
      // Allowed by now: the list was being renewed when it refused.
      {"https://example.com/", LoadFailure::blocked_by_rules, R::none},
      // A saved site that cannot be reached gets the calm card, never the
      // engine's error page; an address outside never got so far.
      {"https://example.com/a", LoadFailure::unreachable, R::unreachable},
      {"https://www.example.com:8443/a", LoadFailure::unreachable, R::unreachable},
      {"https://other.example/", LoadFailure::unreachable, R::none},
      {"about:blank", LoadFailure::unreachable, R::none},
      {"https://example.com/", LoadFailure::other, R::none},
      {"https://other.example/", LoadFailure::other, R::none},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(failure_report(row.address, row.cause, kSaved), row.report) << row.address;
  }
}

TEST(NavigationVerdict, TheRuleListModel) {
  EXPECT_TRUE(rules_refuse("https://other.example/", kSaved));
  EXPECT_TRUE(rules_refuse("http://127.0.0.1:pw@127.0.0.2/", kSaved));
  EXPECT_FALSE(rules_refuse("https://www.example.com/x", kSaved));
  EXPECT_FALSE(rules_refuse("about:blank#x", kSaved));
  EXPECT_FALSE(rules_refuse("webkit-pdfjs-viewer://pdfjs/web/viewer.html", {}));
  EXPECT_TRUE(rules_refuse("webkit-pdfjs-viewer://other/web/viewer.html", {}));
  EXPECT_TRUE(rules_refuse("https://example.com/", {}));
}

TEST(NavigationVerdict, TheInterfaceViewShowsOurPageOnly) {
  const std::vector<std::pair<std::string, bool>> rows = {
      {"brindle://app/index.html", true},
      {"brindle://app/index.html#manage", true},
      {"brindle://app/assets/app.js", true},
      {"BRINDLE://app/index.html", true},
      {"brindle://other/index.html", false},
      {"brindle://app:1/index.html", false},
      {"brindle://x@app/index.html", false},
      {"http://127.0.0.2/", false},
      {"file:///etc/hostname", false},
      {"about:blank", false},
      {"data:text/html,hi", false},
      {"", false},
  };
  for (const auto& [address, shows] : rows) {
    EXPECT_EQ(is_our_page(address), shows) << address;
  }
}

// The menus the engine builds, in its order, with what it offers that we
// have no name for as `other`: only allowed items stay, and a separator only
// between two of them.
TEST(ContextMenu, OnlyAllowedItemsStay) {
  using enum MenuItem;
  struct Case {
    const char* where;
    std::vector<MenuItem> offered;
    std::vector<MenuItem> shown;
  };
  const std::vector<Case> cases = {
      {"page", {back, forward, reload, separator, other}, {back, forward, reload}},
      {"page while loading", {back, forward, stop}, {back, forward, stop}},
      // open in new window, download, copy link address
      {"link", {open_link, other, other, copy_link_address}, {open_link, copy_link_address}},
      // open in new window, download, copy image, copy image address
      {"image", {other, other, other, copy_image_address}, {copy_image_address}},
      {"linked image",
       {open_link, other, other, copy_link_address, separator, other, other, other,
        copy_image_address},
       {open_link, copy_link_address, separator, copy_image_address}},
      // the frame's own "open in new window" comes last
      {"frame", {back, forward, reload, separator, other}, {back, forward, reload}},
      // cut, delete, input methods, emoji, paste as plain text
      {"text field",
       {other, copy, paste, other, separator, select_all, separator, other, other, other},
       {copy, paste, separator, select_all}},
      {"misspelt word", {other, other, separator, other, separator, copy, paste},
       {copy, paste}},
      // controls, loop, full screen, new window, copy address, download
      {"video",
       {media_play, media_mute, other, other, other, separator, other, other, other},
       {media_play, media_mute}},
      {"playing video", {media_pause, media_mute, separator, separator, copy},
       {media_pause, media_mute, separator, copy}},
      {"nothing allowed", {other, separator, other}, {}},
  };
  for (const Case& c : cases) {
    const std::vector<bool> kept = kept_menu_items(c.offered);
    ASSERT_EQ(kept.size(), c.offered.size()) << c.where;
    std::vector<MenuItem> shown;
    for (std::size_t i = 0; i < kept.size(); ++i)
      if (kept[i]) shown.push_back(c.offered[i]);
    EXPECT_EQ(shown, c.shown) << c.where;
  }
}

}  // namespace
}  // namespace brindle::host
