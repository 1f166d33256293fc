// The engine's own permission request types, by the names the content view
// reads from each request: a renamed type would otherwise be refused as
// unknown and never be told apart again.
#include <gtest/gtest.h>
#include <webkit/webkit.h>

#include "host/permissions.hpp"

namespace brindle::host {
namespace {

TEST(PermissionTypes, TheEngineNamesEachKindAsWeRead) {
  const struct {
    GType type;
    Permission kind;
  } cases[] = {
      {WEBKIT_TYPE_GEOLOCATION_PERMISSION_REQUEST, Permission::geolocation},
      {WEBKIT_TYPE_NOTIFICATION_PERMISSION_REQUEST, Permission::notifications},
      {WEBKIT_TYPE_USER_MEDIA_PERMISSION_REQUEST, Permission::camera_or_microphone},
      {WEBKIT_TYPE_DEVICE_INFO_PERMISSION_REQUEST, Permission::device_list},
      {WEBKIT_TYPE_POINTER_LOCK_PERMISSION_REQUEST, Permission::pointer_lock},
      {WEBKIT_TYPE_CLIPBOARD_PERMISSION_REQUEST, Permission::clipboard_read},
      {WEBKIT_TYPE_MEDIA_KEY_SYSTEM_PERMISSION_REQUEST, Permission::media_keys},
      {WEBKIT_TYPE_WEBSITE_DATA_ACCESS_PERMISSION_REQUEST, Permission::storage_access},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(permission_of(g_type_name(c.type), false), c.kind) << g_type_name(c.type);
  }
}

}  // namespace
}  // namespace brindle::host
