#pragma once
// The bases on Linux, by the XDG base directory rules: $XDG_CONFIG_HOME,
// $XDG_DATA_HOME and $XDG_CACHE_HOME, each with its stand-in under $HOME for
// an unset, empty or relative value.

#include <functional>

#include "core/store/settings_path.hpp"

namespace brindle {

// Looks a variable up in the environment; tests pass their own.
using EnvLookup = std::function<const char*(const char*)>;

// app_folder() with the variables that `env` gives:
//   config: $XDG_CONFIG_HOME, else $HOME/.config
//   data:   $XDG_DATA_HOME, else $HOME/.local/share
//   cache:  $XDG_CACHE_HOME, else $HOME/.cache
std::optional<std::filesystem::path> app_folder(AppBase base, const EnvLookup& env);

}  // namespace brindle
