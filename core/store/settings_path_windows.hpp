#pragma once
// The bases on Windows, the user's known folders:
//   config:      RoamingAppData, so that settings follow a roaming user
//   data, cache: LocalAppData, which stays on the computer; the two are one
//                folder, as Windows programs keep their caches there too

#include <functional>

#include "core/store/settings_path.hpp"

namespace brindle {

enum class KnownFolder { roaming_app_data, local_app_data };

// Asks the system for a known folder; tests pass their own.
using KnownFolderLookup = std::function<std::optional<std::filesystem::path>(KnownFolder)>;

// app_folder() with the known folders that `lookup` gives; a folder that is
// not a full path counts as none.
std::optional<std::filesystem::path> app_folder(AppBase base, const KnownFolderLookup& lookup);

}  // namespace brindle
