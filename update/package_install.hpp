#pragma once
// Putting a verified update package in place. The package is a .tar.gz of the
// program's installed files (what `cmake --install` puts under its prefix).
// It is unpacked into a staging folder beside the installed one and swapped in
// with a rename, so a failure at any step leaves the old program whole.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace brindle::update {

// A self-updating installation holds this file at the top of its folder, so
// the updater never swaps out a shared prefix such as /usr/local.
inline constexpr std::string_view kInstallMarker = "brindle.install";

struct InstallLayout {
  std::filesystem::path root;     // the folder holding the installed files
  std::filesystem::path program;  // the program, relative to root
};

// The layout of the running program, found from /proc/self/exe; root is
// empty when the program is not at program_in_root inside some folder.
InstallLayout running_install_layout(const std::filesystem::path& program_in_root = "bin/brindle");

// nullopt when the package's files replaced the installed ones, else why not
// (and then the installed files are as they were).
std::optional<std::string> install_package(std::string_view archive, const InstallLayout& layout);

}  // namespace brindle::update
