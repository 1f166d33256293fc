/*
 * Derives the install root from where the running program lies.
 */
#include "update/package_install.hpp"

namespace brindle::update {

InstallLayout running_install_layout(const std::filesystem::path& program_in_root) {
  const std::filesystem::path exe = running_program();
  if (exe.empty()) return {};
  std::filesystem::path root = exe;
  for (auto it = program_in_root.begin(); it != program_in_root.end(); ++it)
    root = root.parent_path();
  // For bin/app, /opt/x/bin/app climbs twice to /opt/x; a mismatch on rejoining leaves the root
  // empty.
  if (root.empty() || root / program_in_root != exe) return {{}, program_in_root, {}, {}};
  return {root, program_in_root, {}, {}};
}

}  // namespace brindle::update
