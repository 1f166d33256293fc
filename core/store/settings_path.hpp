#pragma once
// The program's own folders by the XDG base directory rules:
// $XDG_CONFIG_HOME, $XDG_DATA_HOME and $XDG_CACHE_HOME, each with its
// stand-in under $HOME for an unset, empty or relative value, and the
// program's identifier below. The settings file lives in the first.

#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

#include "core/store/app_identity.hpp"

namespace brindle {

inline constexpr std::string_view kSettingsFileName = "brindle.json";

// Looks a variable up in the environment; tests pass their own.
using EnvLookup = std::function<const char*(const char*)>;

enum class XdgBase {
  config,  // settings: $XDG_CONFIG_HOME, else $HOME/.config
  data,    // the engine's cookies and site storage: $XDG_DATA_HOME, else $HOME/.local/share
  cache,   // what can be made again: $XDG_CACHE_HOME, else $HOME/.cache
};

// The program's folder under a base, or nothing when neither variable gives
// a usable one.
std::optional<std::filesystem::path> app_folder(XdgBase base, const EnvLookup& env);
std::optional<std::filesystem::path> app_folder(XdgBase base);

// The settings folder: the program's folder under the config base.
inline std::optional<std::filesystem::path> settings_folder(const EnvLookup& env) {
  return app_folder(XdgBase::config, env);
}
inline std::optional<std::filesystem::path> settings_folder() {
  return app_folder(XdgBase::config);
}

// The settings file inside a settings folder.
std::filesystem::path settings_file_in(const std::filesystem::path& folder);

}  // namespace brindle
