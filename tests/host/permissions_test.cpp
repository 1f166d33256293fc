#include "host/permissions.hpp"

#include <gtest/gtest.h>

#include "host/colour.hpp"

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

}  // namespace
}  // namespace brindle::host
