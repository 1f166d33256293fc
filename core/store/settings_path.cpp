#include "core/store/settings_path.hpp"

#include <cstdlib>

namespace brindle {

namespace {

// The base directory rules treat an empty or relative value as unset.
std::optional<std::filesystem::path> usable_dir(const char* value) {
  if (value == nullptr || *value == '\0') return std::nullopt;
  std::filesystem::path p(value);
  if (!p.is_absolute()) return std::nullopt;
  return p;
}

}  // namespace

std::optional<std::filesystem::path> settings_folder(const EnvLookup& env) {
  if (auto config = usable_dir(env("XDG_CONFIG_HOME"))) {
    return *config / kAppIdentifier;
  }
  if (auto home = usable_dir(env("HOME"))) {
    return *home / ".config" / kAppIdentifier;
  }
  return std::nullopt;
}

std::optional<std::filesystem::path> settings_folder() {
  return settings_folder([](const char* name) { return std::getenv(name); });
}

std::filesystem::path settings_file_in(const std::filesystem::path& folder) {
  return folder / kSettingsFileName;
}

}  // namespace brindle
