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

struct BaseRule {
  const char* variable;
  const char* under_home;
};

BaseRule rule_for(XdgBase base) {
  switch (base) {
    case XdgBase::config: return {"XDG_CONFIG_HOME", ".config"};
    case XdgBase::data: return {"XDG_DATA_HOME", ".local/share"};
    case XdgBase::cache: return {"XDG_CACHE_HOME", ".cache"};
  }
  return {"XDG_CONFIG_HOME", ".config"};
}

}  // namespace

std::optional<std::filesystem::path> app_folder(XdgBase base, const EnvLookup& env) {
  const BaseRule rule = rule_for(base);
  if (auto set = usable_dir(env(rule.variable))) return *set / kAppIdentifier;
  if (auto home = usable_dir(env("HOME"))) return *home / rule.under_home / kAppIdentifier;
  return std::nullopt;
}

std::optional<std::filesystem::path> app_folder(XdgBase base) {
  return app_folder(base, [](const char* name) { return std::getenv(name); });
}

std::filesystem::path settings_file_in(const std::filesystem::path& folder) {
  return folder / kSettingsFileName;
}

}  // namespace brindle
