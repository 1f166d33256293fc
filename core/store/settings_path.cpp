/*
 * Appends the settings file's fixed name to a given folder, purely as path arithmetic.
 */
#include "core/store/settings_path.hpp"

namespace brindle {

std::filesystem::path settings_file_in(const std::filesystem::path& folder) {
  return folder / kSettingsFileName;
}

}  // namespace brindle
