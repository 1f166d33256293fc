#include "update/updater.hpp"

#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <span>
#include <system_error>
#include <vector>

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

}  // namespace

std::string_view this_platform() {
#if defined(__linux__) && defined(__x86_64__)
  return "linux-x86_64";
#elif defined(__linux__) && defined(__aarch64__)
  return "linux-aarch64";
#else
  return "unsupported";
#endif
}

std::string restart_by_exec(const std::filesystem::path& program) {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string cmdline((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> args;
  for (size_t start = 0; start < cmdline.size();) {
    size_t end = cmdline.find('\0', start);
    if (end == std::string::npos) end = cmdline.size();
    args.emplace_back(cmdline, start, end - start);
    start = end + 1;
  }
  if (args.empty()) args.push_back(program.string());
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  ::execv(program.c_str(), argv.data());
  return "The update was installed, but the program could not be restarted: " +
         std::generic_category().message(errno);
}

BuildUpdater build_updater(const UpdaterSettings& settings) {
  auto endpoint = url::parse(settings.endpoint);
  if (!endpoint) return {std::nullopt, std::string(errors::update_failed)};
  if (endpoint->scheme() != "https" || endpoint->host().empty())
    return {std::nullopt, "The update address is not an https address"};
  if (endpoint->pathname() != "/latest.json")
    return {std::nullopt, "The update address does not name /latest.json"};

  std::string error;
  auto key_file = base64_decode(settings.public_key);
  auto key = key_file ? parse_public_key_file(*key_file, error) : std::nullopt;
  if (!key) return {std::nullopt, "The update key is not a minisign public key"};
  auto running = parse_version(settings.running_version);
  if (!running) return {std::nullopt, "The program's version is not a semantic version"};

  UpdateClient client;
  client.endpoint_ = endpoint->href();
  client.key_ = *key;
  client.running_ = *running;
  client.platform_ = settings.platform;
  client.ca_file_ = settings.ca_file;
  return {std::move(client), {}};
}

UpdateClient::Check UpdateClient::check() const {
  std::string error;
  auto response = https_get(endpoint_, {ca_file_, kMaxManifestBytes}, error);
  if (!response) return {error, std::nullopt};
  if (response->status < 200 || response->status > 299)
    return {"Update check failed with status: " + status_text(response->status), std::nullopt};
  ManifestReading reading = read_manifest(response->body, running_, platform_);
  return {reading.error, reading.offer};
}

std::optional<std::string> UpdateClient::download(const Offer& offer, std::string& error) const {
  if (!is_https(offer.url)) {
    error = "The update package's address is not an https address";
    return std::nullopt;
  }
  // The signature is read first, so a broken one costs no download.
  auto sig_file = base64_decode(offer.signature);
  auto sig = sig_file ? parse_signature_file(*sig_file, error) : std::nullopt;
  if (!sig) {
    error = "The update manifest's signature is not a minisign signature";
    return std::nullopt;
  }
  auto response = https_get(offer.url, {ca_file_, kMaxPackageBytes}, error);
  if (!response) return std::nullopt;
  if (response->status < 200 || response->status > 299) {
    error = "Download request failed with status: " + status_text(response->status);
    return std::nullopt;
  }
  auto bytes = std::as_bytes(std::span(response->body));
  std::span<const uint8_t> message(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  if (auto mismatch = verify_signature(key_, *sig, message)) {
    error = *mismatch;
    return std::nullopt;
  }
  return std::move(response->body);
}

SignedUpdater::SignedUpdater(UpdaterSettings settings, InstallLayout layout, RestartHook restart)
    : settings_(std::move(settings)), layout_(std::move(layout)), restart_(std::move(restart)) {}

Answer SignedUpdater::check_update() {
  BuildUpdater built = build_updater(settings_);
  if (!built.client) return Answer::failure(built.error);
  UpdateClient::Check check = built.client->check();
  if (!check.error.empty()) return Answer::failure(check.error);
  if (!check.offer) return Answer::success(nullptr);
  return Answer::success(Json{{"version", check.offer->version}});
}

Answer SignedUpdater::install_update() {
  BuildUpdater built = build_updater(settings_);
  if (!built.client) return Answer::failure(built.error);
  UpdateClient::Check check = built.client->check();
  if (!check.error.empty()) return Answer::failure(check.error);
  if (!check.offer) return Answer::success(nullptr);

  std::string error;
  auto package = built.client->download(*check.offer, error);
  if (!package) return Answer::failure(error);

  std::lock_guard lock(install_mutex_);
  if (auto failed = install_package(*package, layout_)) return Answer::failure(*failed);
  // Returns only when the new program could not be started.
  return Answer::failure(restart_(layout_.root / layout_.program));
}

std::unique_ptr<SignedUpdater> make_shipped_updater() {
  return std::make_unique<SignedUpdater>(shipped_settings(), running_install_layout());
}

}  // namespace brindle::update
