#pragma once
// The updater behind check_update and install_update: reads the manifest over
// HTTPS, offers only a higher version, downloads the package for this
// platform, checks its minisign signature, puts it in place (see
// package_install.hpp) and restarts.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "core/commands/services.hpp"
#include "core/errors/status.hpp"
#include "update/manifest.hpp"
#include "update/minisign.hpp"
#include "update/package_install.hpp"
#include "update/progress.hpp"
#include "update/semver.hpp"

namespace brindle::update {

// The name of this build's entry under "platforms" in the manifest.
std::string_view this_platform();

// How long a check or an install may wait for the network. A server that
// sends less than the floor for a whole window, or an operation that is not
// done in its time, fails with a message saying so.
struct TransferLimits {
  long min_bytes_per_second = 1024;
  std::chrono::seconds low_speed_window{30};
  std::chrono::seconds check{90};     // reading the manifest
  std::chrono::seconds install{1800};  // reading the manifest and the package
};

struct UpdaterSettings {
  std::string endpoint;         // an https URL whose path is "/latest.json"
  std::string public_key;       // Base64 of the two-line minisign public-key file
  std::string running_version;  // the semantic version of this program
  std::string platform = std::string(this_platform());
  std::filesystem::path ca_file;  // trusted certificates; empty: the system's
  TransferLimits limits{};
  // True once the program is closing: a transfer under way then stops.
  std::function<bool()> stopping{};
  // Told how far an install has come, on the updater's thread.
  ProgressReport progress{};
};

// The trusted comment that the release tool signs with each package.
std::string release_comment(std::string_view version, std::string_view platform);

// The settings compiled into this build; nothing at run time changes them.
UpdaterSettings shipped_settings();

// Starts the installed program in place of this one, at once or once the
// program has closed; on Windows, where the installer still has to replace
// the program, it has the program end. What it returns becomes
// install_update's answer, which the page no longer receives when the
// program restarts.
using RestartHook = std::function<std::string(const std::filesystem::path& program)>;

// Executes program with this process's arguments (read from /proc). Linux
// only: on Windows the installer replaces the program once it has ended.
std::string restart_by_exec(const std::filesystem::path& program);

// One check or install; every command makes a fresh one with build_updater.
class UpdateClient {
 public:
  // The offer (nullopt: no update offered), or why there is no answer.
  using Check = ManifestReading;
  using Deadline = std::chrono::steady_clock::time_point;
  Check check(Deadline deadline) const;

  // Downloads the package into the staged install's file, seals it and
  // verifies what is sealed: its signature, and its signed comment naming
  // the offered version and this platform. nullopt when it holds, else why
  // not. progress, when set, is told the share downloaded (see
  // ProgressThrottle).
  Status download(const Offer& offer, Deadline deadline, StagedInstall& staged,
                  const ProgressReport& progress = {}) const;

 private:
  friend Result<UpdateClient> build_updater(const UpdaterSettings& settings);
  UpdateClient() = default;

  std::string endpoint_;
  PublicKey key_;
  Version running_;
  std::string platform_;
  std::filesystem::path ca_file_;
  TransferLimits limits_;
  std::function<bool()> stopping_;
};

// The first step of both commands: "update_failed" when the endpoint does not
// parse (an empty one included), else an updater or the reason there is none.
Result<UpdateClient> build_updater(const UpdaterSettings& settings);

class SignedUpdater final : public Updater {
 public:
  SignedUpdater(UpdaterSettings settings, InstallLayout layout,
                RestartHook restart = restart_by_exec);

  // Neither lets an exception out: a failure inside becomes the answer.
  Answer check_update() override;
  Answer install_update() override;

 private:
  Answer check();
  Answer install();

  UpdaterSettings settings_;
  InstallLayout layout_;
  RestartHook restart_;
  std::mutex install_mutex_;  // one swap at a time
};

// The updater of the shipped program: compiled-in settings, the running
// program's own folder; stopping, restart and progress come from the program.
std::unique_ptr<SignedUpdater> make_shipped_updater(std::function<bool()> stopping,
                                                    RestartHook restart,
                                                    ProgressReport progress = {});

}  // namespace brindle::update
