#include "host/close_guard.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

#include "host/recording_host.hpp"

namespace brindle::host {
namespace {

TEST(CloseGuard, WhenClosingTheWindowEndsTheProgram) {
  struct Case {
    bool kiosk;
    bool has_pin;
    bool closes;
    std::vector<std::string> sent;
  };
  const Case cases[] = {
      {false, false, true, {}},
      {false, true, true, {}},
      // Before the first PIN there is nothing to guard and no way to prove
      // one is the parent.
      {true, false, true, {}},
      // The prompt gets the keyboard from whichever view had it.
      {true, true, false, {"focus ui", "emit close_requested null"}},
  };
  for (const Case& c : cases) {
    SharedStore shared;
    if (c.has_pin) shared.store.data.pin_hash = "$argon2id$...";
    RecordingHost host;
    int ended = 0;
    CloseGuard guard(shared, host, c.kiosk, [&] { ++ended; });
    EXPECT_EQ(guard.allow_close(), c.closes) << c.kiosk << c.has_pin;
    EXPECT_EQ(host.take_log(), c.sent);
    // Asked again (Ctrl+Q pressed twice): asked again, still open.
    EXPECT_EQ(guard.allow_close(), c.closes);
    EXPECT_EQ(ended, 0);
    EXPECT_TRUE(guard.end_program().ok);
    EXPECT_EQ(ended, 1);
  }
}

// A page that cannot hear the request does not let the child out.
TEST(CloseGuard, KioskStaysWhenTheInterfaceCannotBeTold) {
  SharedStore shared;
  shared.store.data.pin_hash = "$argon2id$...";
  RecordingHost host;
  host.failing = {"emit"};
  CloseGuard guard(shared, host, true, [] {});
  EXPECT_FALSE(guard.allow_close());
}

// A close that throws on the way (GTK cannot take an exception) keeps a
// kiosk window and lets any other window close.
TEST(CloseGuard, AFailureKeepsOnlyTheKioskWindow) {
  struct ThrowingHost : RecordingHost {
    Status emit_to_interface(std::string_view, const Json&, const Json&) override {
      throw std::runtime_error("the page is gone");
    }
  };
  for (const bool kiosk : {true, false}) {
    SharedStore shared;
    shared.store.data.pin_hash = "$argon2id$...";
    ThrowingHost host;
    CloseGuard guard(shared, host, kiosk, [] {});
    EXPECT_EQ(guard.allow_close(), !kiosk) << kiosk;
  }
}

}  // namespace
}  // namespace brindle::host
