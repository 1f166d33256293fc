#include "host/permissions.hpp"

#include <array>
#include <utility>

namespace brindle::host {

Permission permission_of(std::string_view engine_type, bool for_display) {
  static constexpr std::array<std::pair<std::string_view, Permission>, 8> kKinds{{
      {"WebKitGeolocationPermissionRequest", Permission::geolocation},
      {"WebKitNotificationPermissionRequest", Permission::notifications},
      {"WebKitUserMediaPermissionRequest", Permission::camera_or_microphone},
      {"WebKitDeviceInfoPermissionRequest", Permission::device_list},
      {"WebKitPointerLockPermissionRequest", Permission::pointer_lock},
      {"WebKitClipboardPermissionRequest", Permission::clipboard_read},
      {"WebKitMediaKeySystemPermissionRequest", Permission::media_keys},
      {"WebKitWebsiteDataAccessPermissionRequest", Permission::storage_access},
  }};
  for (const auto& [name, kind] : kKinds) {
    if (name != engine_type) continue;
    return kind == Permission::camera_or_microphone && for_display ? Permission::screen_capture
                                                                   : kind;
  }
  return Permission::other;
}

bool permission_granted(Permission kind) {
  switch (kind) {
    // Each would let a page watch, locate, notify or hold the child, or read
    // what another program copied.
    case Permission::geolocation:
    case Permission::notifications:
    case Permission::camera_or_microphone:
    case Permission::screen_capture:
    case Permission::device_list:
    case Permission::clipboard_read:
    // A held pointer cannot reach Home until Escape, which a child may not
    // know.
    case Permission::pointer_lock:
    // No key system is installed for the engine; saying yes would only
    // start one.
    case Permission::media_keys:
    // Frames of other sites are refused by the rule list anyway.
    case Permission::storage_access:
    case Permission::other:
      return false;
  }
  return false;
}

}  // namespace brindle::host
