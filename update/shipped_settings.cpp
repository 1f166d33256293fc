/*
 * Copies the shipped address, key and version into fresh settings; the other fields keep their
 * defaults.
 */
#include "update/shipped_settings.hpp"

#include "update/updater.hpp"

namespace brindle::update {

UpdaterSettings shipped_settings() {
  UpdaterSettings settings;
  settings.endpoint = shipped::kEndpoint;
  settings.public_key = shipped::kPublicKey;
  settings.running_version = shipped::kVersion;
  return settings;
}

}  // namespace brindle::update
