/*
 * Reads the update manifest's JSON into one of three results: a failure with its reason, nullopt
 * when the offered version is not above the running one, or the Offer for the platform.
 */
#include "update/manifest.hpp"

#include <nlohmann/json.hpp>

namespace brindle::update {
namespace {

ManifestReading failed(std::string text) { return ManifestReading::failure(std::move(text)); }

// Null when the member is missing or not a string, so a version of 2 counts as absent; the pointer
// aims into object and must not outlive it.
const nlohmann::json* string_member(const nlohmann::json& object, const char* name) {
  auto it = object.find(name);
  return it != object.end() && it->is_string() ? &*it : nullptr;
}

}  // namespace

ManifestReading read_manifest(std::string_view body, const Version& running,
                              std::string_view platform) {
  // With exceptions off, malformed text yields a discarded value, tested next.
  nlohmann::json manifest = nlohmann::json::parse(body, nullptr, false);
  if (manifest.is_discarded() || !manifest.is_object())
    return failed("The update manifest is not a JSON object");

  const nlohmann::json* version_text = string_member(manifest, "version");
  if (!version_text) return failed("The update manifest has no version");
  auto offered = parse_version(version_text->get<std::string>());
  if (!offered) return failed("The update manifest's version is not a semantic version");
  auto platforms = manifest.find("platforms");
  if (platforms == manifest.end() || !platforms->is_object())
    return failed("The update manifest has no platforms");

  // Decided before the platform's entry is looked up, so a program that is up to date gets no
  // error when that entry is missing or incomplete.
  if (compare_precedence(*offered, running) <= 0) return std::nullopt;

  auto entry = platforms->find(std::string(platform));
  if (entry == platforms->end() || !entry->is_object())
    return failed("The update manifest offers no package for " + std::string(platform));
  const nlohmann::json* url = string_member(*entry, "url");
  const nlohmann::json* signature = string_member(*entry, "signature");
  if (!url || !signature)
    return failed("The update manifest's entry for " + std::string(platform) +
                  " lacks its url or signature");
  return Offer{version_text->get<std::string>(), url->get<std::string>(),
               signature->get<std::string>()};
}

}  // namespace brindle::update
