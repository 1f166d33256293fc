/*
 * Asks the shell for one of two known folders and puts the program's identifier below it. The
 * one-argument app_folder passes system_known_folder as the lookup, and the two-argument one
 * checks what comes back. A failed lookup and a relative path both end as nullopt.
 */
#include "core/store/settings_path_windows.hpp"

#include <windows.h>
#include <shlobj.h>

namespace brindle {

namespace {

KnownFolder known_folder_of(AppBase base) {
  switch (base) {
    case AppBase::config: return KnownFolder::roaming_app_data;
    case AppBase::data:
    // Data and cache share one folder, so clearing the cache by deleting the whole folder would
    // take the engine's data with it.
    case AppBase::cache: return KnownFolder::local_app_data;
  }
  return KnownFolder::roaming_app_data;
}

std::optional<std::filesystem::path> system_known_folder(KnownFolder folder) {
  const KNOWNFOLDERID& id =
      folder == KnownFolder::roaming_app_data ? FOLDERID_RoamingAppData : FOLDERID_LocalAppData;
  PWSTR path = nullptr;
  // Not verified: a missing folder is made by the first save.
  const HRESULT result = ::SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, &path);
  std::optional<std::filesystem::path> found;
  // The path copies the characters, so the shell's buffer can be freed straight after; it has to
  // be freed on failure too, and CoTaskMemFree accepts null.
  if (SUCCEEDED(result) && path != nullptr) found = std::filesystem::path(path);
  ::CoTaskMemFree(path);
  return found;
}

}  // namespace

std::optional<std::filesystem::path> app_folder(AppBase base, const KnownFolderLookup& lookup) {
  const std::optional<std::filesystem::path> known = lookup(known_folder_of(base));
  if (!known || !known->is_absolute()) return std::nullopt;
  return *known / kAppIdentifier;
}

std::optional<std::filesystem::path> app_folder(AppBase base) {
  return app_folder(base, system_known_folder);
}

}  // namespace brindle
