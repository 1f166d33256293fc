#include "update/updater.hpp"

#include <exception>

#include "core/commands/error_codes.hpp"
#include "core/url/url.hpp"
#include "update/https_get.hpp"

namespace brindle::update {
namespace {

constexpr size_t kMaxManifestBytes = 1 << 20;
constexpr size_t kMaxPackageBytes = size_t{512} << 20;

bool is_https(const std::string& address) {
  auto parsed = url::parse(address);
  return parsed && parsed->scheme() == "https" && !parsed->host().empty();
}

constexpr std::string_view kCommentStart = "Brindle ";
constexpr std::string_view kCommentPlatform = " for ";

// The signed comment must name what the manifest offers: an older package
// signed for its own release, offered again under a newer manifest, or a
// package for another platform is refused.
std::optional<std::string> check_release_comment(std::string_view comment,
                                                  std::string_view version,
                                                  std::string_view platform) {
  const size_t split = comment.find(kCommentPlatform);
  if (!comment.starts_with(kCommentStart) || split == std::string_view::npos)
    return "The update's signature does not name its version and platform";
  std::string_view signed_version =
      comment.substr(kCommentStart.size(), split - kCommentStart.size());
  std::string_view signed_platform = comment.substr(split + kCommentPlatform.size());
  if (signed_version != version)
    return "The update package is signed as version " + std::string(signed_version) +
           ", but version " + std::string(version) + " is offered";
  if (signed_platform != platform)
    return "The update package is signed for " + std::string(signed_platform) + ", not for " +
           std::string(platform);
  return std::nullopt;
}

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

UpdateClient::Deadline in(std::chrono::seconds time) {
  return std::chrono::steady_clock::now() + time;
}

// What escaped from inside an update, as the command's answer.
Answer failure_of(std::exception_ptr caught) {
  try {
    std::rethrow_exception(caught);
  } catch (const std::exception& e) {
    return Answer::failure(std::string("The update failed: ") + e.what());
  } catch (...) {
    return Answer::failure("The update failed for an unknown reason");
  }
}

}  // namespace

std::string release_comment(std::string_view version, std::string_view platform) {
  return std::string(kCommentStart) + std::string(version) + std::string(kCommentPlatform) +
         std::string(platform);
}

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

BuildUpdater build_updater(const UpdaterSettings& settings) {
  auto endpoint = url::parse(settings.endpoint);
  if (!endpoint) return {std::nullopt, std::string(errors::update_failed)};
  if (endpoint->scheme() != "https" || endpoint->host().empty())
    return {std::nullopt, "The update address is not an https address"};
  if (endpoint->pathname() != "/latest.json")
    return {std::nullopt, "The update address does not name /latest.json"};

  const auto key_file = base64_decode(settings.public_key);
  if (!key_file) return {std::nullopt, "The update key is not a minisign public key"};
  const Result<PublicKey> key = parse_public_key_file(*key_file);
  if (!key) return {std::nullopt, "The update key is not a minisign public key"};
  auto running = parse_version(settings.running_version);
  if (!running) return {std::nullopt, "The program's version is not a semantic version"};

  UpdateClient client;
  client.endpoint_ = endpoint->href();
  client.key_ = *key;
  client.running_ = *running;
  client.platform_ = settings.platform;
  client.ca_file_ = settings.ca_file;
  client.limits_ = settings.limits;
  client.stopping_ = settings.stopping;
  return {std::move(client), {}};
}

UpdateClient::Check UpdateClient::check(Deadline deadline) const {
  std::string error;
  auto response = https_get(
      endpoint_, transfer(deadline, kMaxManifestBytes, ca_file_, limits_, stopping_), error);
  if (!response) return {error, std::nullopt};
  if (response->status < 200 || response->status > 299)
    return {"Update check failed with status: " + status_text(response->status), std::nullopt};
  ManifestReading reading = read_manifest(response->body, running_, platform_);
  return {reading.error, reading.offer};
}

std::optional<std::string> UpdateClient::download(const Offer& offer, Deadline deadline,
                                                  StagedInstall& staged,
                                                  const ProgressReport& progress) const {
  if (!is_https(offer.url)) return "The update package's address is not an https address";
  // The signature is read first, so a broken one costs no download.
  const auto sig_file = base64_decode(offer.signature);
  if (!sig_file) return "The update manifest's signature is not a minisign signature";
  const Result<Signature> sig = parse_signature_file(*sig_file);
  if (!sig) return "The update manifest's signature is not a minisign signature";
  HttpsOptions options = transfer(deadline, kMaxPackageBytes, ca_file_, limits_, stopping_);
  options.body_file = staged.package_file();
  ProgressThrottle throttle;
  if (progress) {
    options.progress = [&throttle, &progress](std::uint64_t received, std::uint64_t total) {
      if (auto percent = throttle.next(received, total, ProgressThrottle::Clock::now()))
        progress({InstallProgress::Phase::downloading, *percent});
    };
  }
  std::string error;
  auto response = https_get(offer.url, options, error);
  if (!response) return error;
  if (response->status < 200 || response->status > 299)
    return "Download request failed with status: " + status_text(response->status);
  // What is verified is what will be installed: the package is read back
  // through the sealed file only.
  PackageFile sealed;
  if (auto failed = staged.seal(sealed)) return failed;
  if (auto mismatch = verify_file_signature(key_, *sig, sealed)) return mismatch;
  return check_release_comment(sig->trusted_comment, offer.version, platform_);
}

SignedUpdater::SignedUpdater(UpdaterSettings settings, InstallLayout layout, RestartHook restart)
    : settings_(std::move(settings)), layout_(std::move(layout)), restart_(std::move(restart)) {}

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
  BuildUpdater built = build_updater(settings_);
  if (!built.client) return Answer::failure(built.error);
  UpdateClient::Check check = built.client->check(in(settings_.limits.check));
  if (!check.error.empty()) return Answer::failure(check.error);
  if (!check.offer) return Answer::success(nullptr);
  return Answer::success(Json{{"version", check.offer->version}});
}

Answer SignedUpdater::install() {
  BuildUpdater built = build_updater(settings_);
  if (!built.client) return Answer::failure(built.error);
  const UpdateClient::Deadline deadline = in(settings_.limits.install);
  UpdateClient::Check check = built.client->check(deadline);
  if (!check.error.empty()) return Answer::failure(check.error);
  if (!check.offer) return Answer::success(nullptr);

  // The package goes straight to a file in the staging folder, so the
  // program's memory does not grow with what the server sends.
  std::lock_guard lock(install_mutex_);
  Staging staging = begin_install(layout_);
  if (!staging.install) return Answer::failure(staging.error);
  if (auto failed = built.client->download(*check.offer, deadline, *staging.install,
                                           settings_.progress))
    return Answer::failure(*failed);
  if (settings_.progress) settings_.progress({InstallProgress::Phase::installing, 100});
  if (auto failed = staging.install->install()) return Answer::failure(*failed);
  staging.install.reset();
  // Returns only when the new program could not be started.
  return Answer::failure(restart_(layout_.root / layout_.program));
}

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
