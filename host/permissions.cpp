#include "host/permissions.hpp"

namespace brindle::host {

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
