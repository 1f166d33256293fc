#pragma once
// What a site in the content view may ask of the computer. A child's saved
// site has no need of the camera, the location or the clipboard, and a
// question the child cannot judge is no question to show: every request is
// refused without asking, including kinds the engine adds later.

#include <string_view>

namespace brindle::host {

enum class Permission {
  geolocation,
  notifications,
  camera_or_microphone,
  screen_capture,
  device_list,     // the names of cameras and microphones
  pointer_lock,    // the pointer hidden and held by the page
  clipboard_read,
  media_keys,      // encrypted media's key systems
  storage_access,  // a frame's access to its own site's storage
  other,           // a kind this program does not know
};

// The kind of a request, from the name of the engine's type for it;
// `for_display` tells a screen capture from a camera or microphone, which
// the engine asks for with one type. A name this program does not know is
// `other`.
Permission permission_of(std::string_view engine_type, bool for_display);

bool permission_granted(Permission kind);

}  // namespace brindle::host
