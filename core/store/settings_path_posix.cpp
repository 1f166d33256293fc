/*
 * Turns a base into the program's folder by reading the environment. The one-argument app_folder
 * passes std::getenv to the two-argument one, which tries the base's own variable, then $HOME.
 * Nothing here looks at the disk, so the folder returned may not exist yet.
 */
#include "core/store/settings_path_posix.hpp"

#include <cstdlib>

namespace brindle {

namespace {

// The base directory rules treat an empty or relative value as unset.
std::optional<std::filesystem::path> usable_dir(const char* value) {
  // The null test must come first: getenv gives null for an unset variable.
  if (value == nullptr || *value == '\0') return std::nullopt;
  std::filesystem::path p(value);
  if (!p.is_absolute()) return std::nullopt;
  return p;
}

struct BaseRule {
  const char* variable;
  const char* under_home;
};

BaseRule rule_for(AppBase base) {
  switch (base) {
    case AppBase::config: return {"XDG_CONFIG_HOME", ".config"};
    case AppBase::data: return {"XDG_DATA_HOME", ".local/share"};
    case AppBase::cache: return {"XDG_CACHE_HOME", ".cache"};
  }
  return {"XDG_CONFIG_HOME", ".config"};
}

}  // namespace

std::optional<std::filesystem::path> app_folder(AppBase base, const EnvLookup& env) {
  const BaseRule rule = rule_for(base);
  // With XDG_DATA_HOME="data" and HOME="/home/u", the relative value is dropped and the result is
  // /home/u/.local/share/ plus the identifier.
  if (auto set = usable_dir(env(rule.variable))) return *set / kAppIdentifier;
  if (auto home = usable_dir(env("HOME"))) return *home / rule.under_home / kAppIdentifier;
  return std::nullopt;
}

std::optional<std::filesystem::path> app_folder(AppBase base) {
  return app_folder(base, [](const char* name) { return std::getenv(name); });
}

}  // namespace brindle
