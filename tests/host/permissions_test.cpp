#include "host/permissions.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "host/colour.hpp"
#include "tests/support/temp_dir.hpp"

namespace brindle::host {
namespace {

// Each of the engine's requests is known by its kind and refused; so is a
// kind the engine adds later, or a name that is not quite one of its own.
TEST(Permissions, EveryRequestOfTheEngineIsRefused) {
  const struct {
    std::string_view type;
    bool for_display;
    Permission kind;
  } cases[] = {
      {"WebKitGeolocationPermissionRequest", false, Permission::geolocation},
      {"WebKitNotificationPermissionRequest", false, Permission::notifications},
      {"WebKitUserMediaPermissionRequest", false, Permission::camera_or_microphone},
      {"WebKitUserMediaPermissionRequest", true, Permission::screen_capture},
      {"WebKitDeviceInfoPermissionRequest", false, Permission::device_list},
      {"WebKitPointerLockPermissionRequest", false, Permission::pointer_lock},
      {"WebKitClipboardPermissionRequest", false, Permission::clipboard_read},
      {"WebKitMediaKeySystemPermissionRequest", false, Permission::media_keys},
      {"WebKitWebsiteDataAccessPermissionRequest", false, Permission::storage_access},
      {"WebKitGeolocationPermissionRequest", true, Permission::geolocation},
      {"WebKitFutureThingPermissionRequest", false, Permission::other},
      {"webkitgeolocationpermissionrequest", false, Permission::other},
      {"", false, Permission::other},
  };
  for (const auto& c : cases) {
    const Permission kind = permission_of(c.type, c.for_display);
    EXPECT_EQ(kind, c.kind) << c.type << " " << c.for_display;
    EXPECT_FALSE(permission_granted(kind)) << c.type;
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
