#pragma once
// Putting a verified update package in place, the platform's way; one file
// per platform beside this one.
//
// Linux (package_install_posix.cpp): the package is a .tar.gz of the
// program's installed files (what `cmake --install` puts under its prefix).
// It is unpacked into a staging folder beside the installed one and swapped
// in with a rename, so a failure at any step leaves the old program whole.
//
// Windows (package_install_windows.cpp): the package is an MSI. It waits in
// a folder only this user can write, and the system's installer (msiexec)
// is started on it once it is verified; the program then ends so that the
// installer can replace it.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/errors/result.hpp"
#include "core/errors/status.hpp"
#include "update/package_file.hpp"

namespace brindle::update {

// A self-updating installation holds this file at the top of its folder, so
// the updater never swaps out a shared prefix such as /usr/local.
inline constexpr std::string_view kInstallMarker = "brindle.install";

// A program that an install starts (the installer on Windows), as it is to
// be started.
struct InstallerLaunch {
  std::filesystem::path program;  // its full path
  std::string command_line;       // UTF-8, the program's name first, quoted
  // The verified package, open so that no one can change or delete it; the
  // program inherits this handle and so keeps the file as it was verified
  // for as long as it runs.
  PackageFile package;
};

// Starts it; nullopt once it runs, else why not.
using StartInstaller = std::function<Status(const InstallerLaunch&)>;

struct InstallLayout {
  std::filesystem::path root;     // the folder holding the installed files
  std::filesystem::path program;  // the program, relative to root
  // Where installing means running the system's installer (Windows): the
  // folder whose own folders hold packages until the installer has read
  // them (empty: this user's local application data, <identifier>\updates), and
  // how the installer is started (empty: the system's way). Tests set both.
  std::filesystem::path package_folder{};
  StartInstaller start_installer{};
};

// What a package may unpack to, checked entry by entry while unpacking. Our
// packages hold the installed tree: about 50 entries and 20 MiB (with the
// window module unstripped). The caps leave more than ten times that for
// growth, while a package that would fill the disk or its inodes (a few MB
// of zeros unpack to gigabytes) stops before it gets far.
inline constexpr std::uintmax_t kMaxUnpackedBytes = std::uintmax_t{256} << 20;
inline constexpr std::size_t kMaxPackageEntries = 10000;

// The running program's full path.
std::filesystem::path running_program();

// The layout of the running program; root is empty when the program is not
// at program_in_root inside some folder.
InstallLayout running_install_layout(const std::filesystem::path& program_in_root);
// The same with this platform's place for the program: bin/brindle on
// Linux; on Windows the program's own name in its folder.
InstallLayout running_install_layout();

class StagedInstall;

// The staged install, or why staging could not begin.
using Staging = Result<std::unique_ptr<StagedInstall>>;

// Begins an install: takes the lock that keeps other installs out, clears
// what earlier installs left, and makes a file, in a folder only this user
// can write, for the package. Linux also checks that the program has a
// folder of its own, and the file has no name, so it goes with the process
// if the process is killed. Whatever is staged goes with the StagedInstall
// unless it was put in place (or, on Windows, handed to the installer).
Staging begin_install(const InstallLayout& layout);

class StagedInstall {
 public:
  ~StagedInstall();
  StagedInstall(const StagedInstall&) = delete;
  StagedInstall& operator=(const StagedInstall&) = delete;

  // Where the package is to be written, from its start.
  PackageFile package_file() const;

  // Ends the writing: from now on the package is read through what this
  // gives, and what is read through it is what install() installs. On
  // Windows no one can write or delete the file from then on. Verify the
  // package through it.
  Result<PackageFile> seal();

  // Installs the sealed package. nullopt when it was done (Linux: the
  // package's files replaced the installed ones; Windows: the installer
  // runs), else why not; then the installed files are as they were and
  // nothing is left staged.
  Status install();

  struct State;  // the platform's

 private:
  friend Staging begin_install(const InstallLayout& layout);
  explicit StagedInstall(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace brindle::update
