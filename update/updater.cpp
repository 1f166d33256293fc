/*
 * Checks for, downloads, verifies and starts an update. SignedUpdater answers the commands; for
 * each one it builds an UpdateClient from the settings, which refuses bad settings before any
 * request is made. The client fetches the manifest, and an install then streams the offered
 * package into a StagedInstall, seals it and checks its signature and signed comment. Only after
 * these pass is the installer started and the restart hook called. Failures travel back as text in
 * Status or Result and end up in an Answer.
 */
#include "update/updater.hpp"

#include <exception>

#include "core/commands/error_codes.hpp"
#include "core/url/url.hpp"
#include "update/https_get.hpp"

namespace brindle::update {
namespace {

// 1 MiB: the manifest is read from the response body in memory, so it gets a much smaller cap than
// the package.
constexpr size_t kMaxManifestBytes = 1 << 20;
// 512 MiB, or 536,870,912 bytes, written to the staged file.
constexpr size_t kMaxPackageBytes = size_t{512} << 20;

// An address that does not parse, or has no host, counts as not https.
bool is_https(const std::string& address) {
  auto parsed = url::parse(address);
  return parsed && parsed->scheme() == "https" && !parsed->host().empty();
}

constexpr std::string_view kCommentStart = "Brindle ";
constexpr std::string_view kCommentPlatform = " for ";

// The signed comment must name what the manifest offers: an older package
// signed for its own release, offered again under a newer manifest, or a
// package for another platform is refused.
Status check_release_comment(std::string_view comment,
                             std::string_view version,
                             std::string_view platform) {
  // In "Brindle 1.4.0 for linux-x86_64" the split is at 13: the version is the 5 characters from
  // 8, and the platform starts at 18.
  const size_t split = comment.find(kCommentPlatform);
  if (!comment.starts_with(kCommentStart) || split == std::string_view::npos)
    return "The update's signature does not name its version and platform";
  std::string_view signed_version =
      comment.substr(kCommentStart.size(), split - kCommentStart.size());
  std::string_view signed_platform = comment.substr(split + kCommentPlatform.size());
  // Compared as exact text, not by precedence, so "1.4.0+b1" does not match an offered "1.4.0".
  if (signed_version != version)
    return "The update package is signed as version " + std::string(signed_version) +
           ", but version " + std::string(version) + " is offered";
  if (signed_platform != platform)
    return "The update package is signed for " + std::string(signed_platform) + ", not for " +
           std::string(platform);
  return std::nullopt;
}

// Shared by the manifest and the package request, which differ in their size cap. The body file
// and the progress callback are left unset; download adds them.
HttpsOptions transfer(const UpdateClient::Deadline deadline, size_t max_bytes,
                      const std::filesystem::path& ca_file, const TransferLimits& limits,
                      const std::function<bool()>& stopping) {
  HttpsOptions options;
  options.ca_file = ca_file;
  options.max_bytes = max_bytes;
  options.min_bytes_per_second = limits.min_bytes_per_second;
  options.low_speed_window = limits.low_speed_window;
  options.deadline = deadline;
  options.stopping = stopping;
  return options;
}

// A fixed point in time rather than a duration, so several requests can share one limit. The
// steady clock keeps it unaffected by changes to the system time.
UpdateClient::Deadline in(std::chrono::seconds time) {
  return std::chrono::steady_clock::now() + time;
}

// What escaped from inside an update, as the command's answer.
Answer failure_of(std::exception_ptr caught) {
  // Rethrowing is how the type is found out. The pointer must not be null, so call this from a
  // catch block with the current exception.
  try {
    std::rethrow_exception(caught);
  } catch (const std::exception& e) {
    return Answer::failure(std::string("The update failed: ") + e.what());
  } catch (...) {
    return Answer::failure("The update failed for an unknown reason");
  }
}

}  // namespace

// Writes the comment that check_release_comment takes apart. Both use the same two constants, so a
// change to the wording changes both sides, and packages signed with the old wording are then
// refused.
std::string release_comment(std::string_view version, std::string_view platform) {
  return std::string(kCommentStart) + std::string(version) + std::string(kCommentPlatform) +
         std::string(platform);
}

// Chosen when compiling; a target that matches no condition reports "unsupported".
std::string_view this_platform() {
#if defined(__linux__) && defined(__x86_64__)
  return "linux-x86_64";
#elif defined(__linux__) && defined(__aarch64__)
  return "linux-aarch64";
#elif defined(_WIN32) && defined(__x86_64__)
  return "windows-x86_64";
#else
  return "unsupported";
#endif
}

Result<UpdateClient> build_updater(const UpdaterSettings& settings) {
  auto endpoint = url::parse(settings.endpoint);
  // An empty address ends here too, with the general error code instead of a sentence.
  if (!endpoint) return Result<UpdateClient>::failure(std::string(errors::update_failed));
  if (endpoint->scheme() != "https" || endpoint->host().empty())
    return Result<UpdateClient>::failure("The update address is not an https address");
  // Only the path is compared, so the address may carry a query.
  if (endpoint->pathname() != "/latest.json")
    return Result<UpdateClient>::failure("The update address does not name /latest.json");

  // The setting is a whole minisign key file wrapped in base64, so it is decoded first and parsed
  // second. Both failures give the same message.
  const auto key_file = base64_decode(settings.public_key);
  if (!key_file)
    return Result<UpdateClient>::failure("The update key is not a minisign public key");
  const Result<PublicKey> key = parse_public_key_file(*key_file);
  if (!key) return Result<UpdateClient>::failure("The update key is not a minisign public key");
  auto running = parse_version(settings.running_version);
  if (!running)
    return Result<UpdateClient>::failure("The program's version is not a semantic version");

  // Filled in only after each check above has passed, so a client that is returned has a usable
  // address, key and version.
  UpdateClient client;
  client.endpoint_ = endpoint->href();
  client.key_ = *key;
  client.running_ = *running;
  client.platform_ = settings.platform;
  client.ca_file_ = settings.ca_file;
  client.limits_ = settings.limits;
  client.stopping_ = settings.stopping;
  return client;
}

UpdateClient::Check UpdateClient::check(Deadline deadline) const {
  const Result<HttpsResponse> response =
      https_get(endpoint_, transfer(deadline, kMaxManifestBytes, ca_file_, limits_, stopping_));
  if (!response) return Check::failure(response.error());
  if (response->status < 200 || response->status > 299)
    return Check::failure("Update check failed with status: " + status_text(response->status));
  // The running version and platform go along so that the result is an offer for this program, or
  // empty when there is none.
  return read_manifest(response->body, running_, platform_);
}

// An empty Status means the package is complete, sealed and verified. Only then may the caller go
// on to staged.install(), because sealing happens before the signature is checked.
Status UpdateClient::download(const Offer& offer, Deadline deadline, StagedInstall& staged,
                              const ProgressReport& progress) const {
  if (!is_https(offer.url)) return "The update package's address is not an https address";
  // The signature is read first, so a broken one costs no download.
  const auto sig_file = base64_decode(offer.signature);
  if (!sig_file) return "The update manifest's signature is not a minisign signature";
  const Result<Signature> sig = parse_signature_file(*sig_file);
  if (!sig) return "The update manifest's signature is not a minisign signature";
  HttpsOptions options = transfer(deadline, kMaxPackageBytes, ca_file_, limits_, stopping_);
  // The body goes to the file still open for writing; seal() later swaps that handle for a
  // read-only one.
  options.body_file = staged.package_file();
  ProgressThrottle throttle;
  // Without a listener no callback is set, since calling an empty std::function throws.
  if (progress) {
    // Holds references to this call's locals, so the options must not be used after download
    // returns.
    options.progress = [&throttle, &progress](std::uint64_t received, std::uint64_t total) {
      if (auto percent = throttle.next(received, total, ProgressThrottle::Clock::now()))
        progress({InstallProgress::Phase::downloading, *percent});
    };
  }
  const Result<HttpsResponse> response = https_get(offer.url, options);
  if (!response) return response.error();
  if (response->status < 200 || response->status > 299)
    return "Download request failed with status: " + status_text(response->status);
  // What is verified is what will be installed: the package is read back
  // through the sealed file only.
  const Result<PackageFile> sealed = staged.seal();
  if (!sealed) return sealed.error();
  // Checks the bytes through the sealed handle, the same file that install() passes on.
  if (Status mismatch = verify_file_signature(key_, *sig, *sealed)) return mismatch;
  // A good signature alone is not enough: it must also belong to the offered version and to this
  // platform.
  return check_release_comment(sig->trusted_comment, offer.version, platform_);
}

SignedUpdater::SignedUpdater(UpdaterSettings settings, InstallLayout layout, RestartHook restart)
    : settings_(std::move(settings)), layout_(std::move(layout)), restart_(std::move(restart)) {}

// No exception leaves the command; whatever is thrown becomes a failure answer.
Answer SignedUpdater::check_update() {
  try {
    return check();
  } catch (...) {
    return failure_of(std::current_exception());
  }
}

Answer SignedUpdater::install_update() {
  try {
    return install();
  } catch (...) {
    return failure_of(std::current_exception());
  }
}

Answer SignedUpdater::check() {
  // A build without an update address never updates itself: nothing is
  // offered. install_update still fails in build_updater ("update_failed").
  if (settings_.endpoint.empty()) return Answer::success(nullptr);
  const Result<UpdateClient> client = build_updater(settings_);
  if (!client) return Answer::failure(client.error());
  const UpdateClient::Check check = client->check(in(settings_.limits.check));
  if (!check) return Answer::failure(check.error());
  const std::optional<Offer>& offer = *check;
  // Success with null tells the caller there is nothing newer, as opposed to a failed check.
  if (!offer) return Answer::success(nullptr);
  return Answer::success(Json{{"version", offer->version}});
}

Answer SignedUpdater::install() {
  const Result<UpdateClient> client = build_updater(settings_);
  if (!client) return Answer::failure(client.error());
  // One deadline covers the manifest and the package, so a slow check, or waiting for the mutex
  // below, leaves less time for the download.
  const UpdateClient::Deadline deadline = in(settings_.limits.install);
  // The manifest is fetched afresh instead of reusing an earlier check_update, so the offer
  // installed may be newer than the one shown.
  const UpdateClient::Check check = client->check(deadline);
  if (!check) return Answer::failure(check.error());
  const std::optional<Offer>& offer = *check;
  if (!offer) return Answer::success(nullptr);

  // The package goes straight to a file in the staging folder, so the
  // program's memory does not grow with what the server sends.
  std::lock_guard lock(install_mutex_);
  // From here on, an early return destroys the staging, which cleans up after itself.
  Staging staging = begin_install(layout_);
  if (!staging) return Answer::failure(staging.error());
  std::unique_ptr<StagedInstall>& staged = *staging;
  if (Status failed = client->download(*offer, deadline, *staged, settings_.progress))
    return Answer::failure(*failed);
  // Sent directly, past the throttle, so this change of phase is not held back.
  if (settings_.progress) settings_.progress({InstallProgress::Phase::installing, 100});
  if (Status failed = staged->install()) return Answer::failure(*failed);
  // Released before the restart, because a hook that replaces the process, as restart_by_exec
  // does, runs no destructors on success.
  staged.reset();
  // Returns only when the new program could not be started.
  return Answer::failure(restart_(layout_.root / layout_.program));
}

// Adds the two callbacks to the shipped settings. The install layout is worked out once, here,
// from the running program, before this updater can install anything.
std::unique_ptr<SignedUpdater> make_shipped_updater(std::function<bool()> stopping,
                                                    RestartHook restart,
                                                    ProgressReport progress) {
  UpdaterSettings settings = shipped_settings();
  settings.stopping = std::move(stopping);
  settings.progress = std::move(progress);
  return std::make_unique<SignedUpdater>(std::move(settings), running_install_layout(),
                                         std::move(restart));
}

}  // namespace brindle::update
