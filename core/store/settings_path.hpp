#pragma once
// Where the settings file lives: $XDG_CONFIG_HOME/<identifier>/brindle.json,
// with $HOME/.config standing in for an unset XDG_CONFIG_HOME.

#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

namespace brindle {

inline constexpr std::string_view kAppIdentifier = "app.sandpiper.Brindle";
inline constexpr std::string_view kSettingsFileName = "brindle.json";

// Looks a variable up in the environment; tests pass their own.
using EnvLookup = std::function<const char*(const char*)>;

// The settings folder, or nothing when neither variable gives a usable one.
std::optional<std::filesystem::path> settings_folder(const EnvLookup& env);
std::optional<std::filesystem::path> settings_folder();

// The settings file inside a settings folder.
std::filesystem::path settings_file_in(const std::filesystem::path& folder);

}  // namespace brindle
