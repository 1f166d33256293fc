#pragma once
// Putting a verified update package in place. The package is a .tar.gz of the
// program's installed files (what `cmake --install` puts under its prefix).
// It is unpacked into a staging folder beside the installed one and swapped in
// with a rename, so a failure at any step leaves the old program whole.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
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

// What a package may unpack to, checked entry by entry while unpacking. Our
// packages hold the installed tree: about 50 entries and 20 MiB (with the
// window module unstripped). The caps leave more than ten times that for
// growth, while a package that would fill the disk or its inodes (a few MB
// of zeros unpack to gigabytes) stops before it gets far.
inline constexpr std::uintmax_t kMaxUnpackedBytes = std::uintmax_t{256} << 20;
inline constexpr std::size_t kMaxPackageEntries = 10000;

// The layout of the running program, found from /proc/self/exe; root is
// empty when the program is not at program_in_root inside some folder.
InstallLayout running_install_layout(const std::filesystem::path& program_in_root = "bin/brindle");

class StagedInstall;

struct Staging {
  std::unique_ptr<StagedInstall> install;  // null when staging could not begin
  std::string error;                       // why not
};

// Begins an install: checks that the program has a folder of its own, takes
// the lock that keeps other installs out, clears what killed installs left,
// and makes the staging folder with an owner-only file in it, without a
// name, for the package. Whatever is staged goes with the StagedInstall
// unless put in place, and with the process if it is killed.
Staging begin_install(const InstallLayout& layout);

class StagedInstall {
 public:
  ~StagedInstall();
  StagedInstall(const StagedInstall&) = delete;
  StagedInstall& operator=(const StagedInstall&) = delete;

  // Where the package is to be written, from its start.
  int package_fd() const { return package_fd_; }

  // Unpacks the package file into the staging folder, checks that it holds
  // the program and swaps it in. nullopt when the package's files replaced
  // the installed ones, else why not (and then the installed files are as
  // they were and nothing is left staged).
  std::optional<std::string> install();

 private:
  friend Staging begin_install(const InstallLayout& layout);
  StagedInstall() = default;

  InstallLayout layout_;
  std::filesystem::path root_;     // canonical
  unsigned root_mode_ = 0;         // the installed folder's permissions
  int parent_fd_ = -1;             // locked while the install lasts
  std::filesystem::path staging_;  // removed unless swapped in
  int package_fd_ = -1;
};

}  // namespace brindle::update
