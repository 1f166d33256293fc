#include "host/permissions.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "host/colour.hpp"
#include "tests/support/temp_dir.hpp"

namespace brindle::host {
namespace {

TEST(Permissions, EveryRequestIsRefused) {
  for (const Permission kind :
       {Permission::geolocation, Permission::notifications, Permission::camera_or_microphone,
        Permission::screen_capture, Permission::device_list, Permission::pointer_lock,
        Permission::clipboard_read, Permission::media_keys, Permission::storage_access,
        Permission::other}) {
    EXPECT_FALSE(permission_granted(kind)) << static_cast<int>(kind);
  }
}

TEST(Colour, OnlySixHexDigitsAfterAHash) {
  EXPECT_EQ(parse_colour("#12aBfF"), (Colour{0x12, 0xAB, 0xFF}));
  EXPECT_EQ(colour_text(Colour{0x12, 0xAB, 0xFF}), "#12abff");
  for (const char* bad : {"", "#", "#fff", "12abff0", "#12abfg", "#12abff ", " #12abff", "red"}) {
    EXPECT_EQ(parse_colour(bad), std::nullopt) << bad;
  }
}

// The frame's text stands out on every background the page can send: the
// themes' own, each skin's strongest colours, and the middle greys where
// the choice turns.
TEST(Colour, FrameTextStandsOutOnItsBackground) {
  const struct {
    Colour background, text;
  } cases[] = {
      {kLightBackground, kDarkBackground}, {kDarkBackground, kLightBackground},
      {{0xFF, 0xFF, 0xFF}, kDarkBackground}, {{0x00, 0x00, 0x00}, kLightBackground},
      {{0x40, 0x51, 0x8A}, kLightBackground}, {{0xC9, 0x8A, 0x36}, kDarkBackground},
      {{0x60, 0x60, 0x60}, kLightBackground}, {{0x90, 0x90, 0x90}, kDarkBackground},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(frame_text(c.background), c.text) << colour_text(c.background);
  }
}

// The next start's first frames: the colour kept, else the desktop's
// preference; a damaged or missing file is never worse than no file.
TEST(Colour, KeptBackgroundForTheNextStart) {
  testing::TempDir tmp;
  const auto cache = tmp.path() / "cache" / "app";
  EXPECT_EQ(first_background(cache, true), kDarkBackground);
  EXPECT_EQ(first_background(cache, false), kLightBackground);
  keep_background(cache, Colour{1, 2, 3});
  EXPECT_EQ(first_background(cache, false), (Colour{1, 2, 3}));
#ifndef _WIN32
  // On Windows the folder takes the access list of the user's own
  // LocalAppData; mode bits say nothing there.
  EXPECT_EQ(std::filesystem::status(cache).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all);
#endif
  for (const char* damaged : {"", "#12345", "garbage\n#010203", "\xff\xfe"}) {
    std::ofstream(cache / "background", std::ios::trunc) << damaged;
    EXPECT_EQ(first_background(cache, true), kDarkBackground) << damaged;
  }
}

}  // namespace
}  // namespace brindle::host
