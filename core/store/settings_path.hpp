#pragma once
// The program's own folders: one for its settings, one for the engine's data
// and one for what can be made again, each the program's identifier inside
// a folder of the user's that the system names (settings_path_posix.hpp and
// settings_path_windows.hpp say which). The settings file lives in the
// first.

#include <filesystem>
#include <optional>
#include <string_view>

#include "core/store/app_identity.hpp"

namespace brindle {

inline constexpr std::string_view kSettingsFileName = "brindle.json";

enum class AppBase {
  config,  // settings
  data,    // the engine's cookies and site storage
  cache,   // what can be made again
};

// The program's folder under a base, or nothing when the system names no
// usable one.
std::optional<std::filesystem::path> app_folder(AppBase base);

// The settings folder: the program's folder under the config base.
inline std::optional<std::filesystem::path> settings_folder() {
  return app_folder(AppBase::config);
}

// The settings file inside a settings folder.
std::filesystem::path settings_file_in(const std::filesystem::path& folder);

}  // namespace brindle
