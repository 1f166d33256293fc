#pragma once
// Windows only: the pieces of an install through the system's installer,
// open to the tests (see package_install_windows.cpp).

#include <filesystem>
#include <optional>
#include <string>

#include "core/errors/status.hpp"
#include "update/package_install.hpp"

namespace brindle::update::windows {

// msiexec.exe in the system's own folder, never found through the search path.
std::filesystem::path msiexec_path();

// `"<msiexec>" /i "<package>" /passive`, in UTF-8; nullopt when a path
// could not be quoted as one argument (a quote or a control character in
// it) or written exactly (not valid UTF-16).
std::optional<std::string> msiexec_command_line(const std::filesystem::path& msiexec,
                                                const std::filesystem::path& package);

// This user's local application data, Brindle\updates.
std::filesystem::path default_package_folder();

// Starts launch.program with launch.command_line, no shell between; the new
// process inherits the package's handle and no other.
Status start_installer_process(const InstallerLaunch& launch);

}  // namespace brindle::update::windows
