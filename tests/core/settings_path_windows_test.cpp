// The user's folders on Windows, and names in any script on the way from
// the known folder to the file on disk.

#include "core/store/settings_path_windows.hpp"

#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include "core/store/path_text.hpp"
#include "core/store/settings_file.hpp"
#include "tests/support/temp_dir.hpp"

namespace brindle {
namespace {

namespace fs = std::filesystem;

// A profile named "Zoë 山田".
const std::wstring kProfile = L"Zo\u00eb \u5c71\u7530";
const std::string kProfileText = "Zo\u00eb \u5c71\u7530";

std::optional<fs::path> none(KnownFolder) { return std::nullopt; }

TEST(SettingsPathWindows, SettingsRoamAndTheEnginesDataStaysLocal) {
  const fs::path roaming = L"C:\\Users\\" + kProfile + L"\\AppData\\Roaming";
  const fs::path local = L"C:\\Users\\" + kProfile + L"\\AppData\\Local";
  const KnownFolderLookup lookup = [&](KnownFolder folder) -> std::optional<fs::path> {
    return folder == KnownFolder::roaming_app_data ? roaming : local;
  };
  const auto config = app_folder(AppBase::config, lookup);
  ASSERT_TRUE(config);
  EXPECT_EQ(settings_file_in(*config).native(),
            L"C:\\Users\\" + kProfile + L"\\AppData\\Roaming\\app.sandpiper.Brindle\\brindle.json");
  EXPECT_EQ(path_text(settings_file_in(*config)),
            "C:\\Users\\" + kProfileText + "\\AppData\\Roaming\\app.sandpiper.Brindle\\brindle.json");
  EXPECT_EQ(app_folder(AppBase::data, lookup), local / "app.sandpiper.Brindle");
  EXPECT_EQ(app_folder(AppBase::cache, lookup), local / "app.sandpiper.Brindle");
  // No folder, or one that is not a full path, is none: a relative one would
  // depend on the folder the program was started in.
  EXPECT_EQ(app_folder(AppBase::config, none), std::nullopt);
  for (const wchar_t* partial : {L"AppData\\Roaming", L"\\Users\\x\\AppData\\Roaming", L"C:AppData"}) {
    EXPECT_EQ(app_folder(AppBase::config, [&](KnownFolder) -> std::optional<fs::path> { return fs::path(partial); }),
              std::nullopt)
        << path_text(partial);
  }
}

TEST(SettingsPathWindows, TheSystemsKnownFoldersAreAsked) {
  const auto known = [](const KNOWNFOLDERID& id) {
    PWSTR path = nullptr;
    EXPECT_TRUE(SUCCEEDED(::SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, &path)));
    const fs::path found = path != nullptr ? fs::path(path) : fs::path();
    ::CoTaskMemFree(path);
    return found;
  };
  EXPECT_EQ(app_folder(AppBase::config), known(FOLDERID_RoamingAppData) / "app.sandpiper.Brindle");
  EXPECT_EQ(app_folder(AppBase::data), known(FOLDERID_LocalAppData) / "app.sandpiper.Brindle");
  EXPECT_EQ(settings_folder(), app_folder(AppBase::config));
}

// The whole way in a real folder of that profile's name: saved, found on
// disk under its UTF-16 name, loaded, and named right in a message.
TEST(SettingsPathWindows, AProfileNamedInOtherScriptsSavesAndLoads) {
  testing::TempDir tmp;
  const fs::path roaming = tmp.path() / L"Users" / kProfile / L"AppData" / L"Roaming";
  const auto folder = app_folder(AppBase::config, [&](KnownFolder) { return std::optional(roaming); });
  ASSERT_TRUE(folder);
  const fs::path file = settings_file_in(*folder);
  Data d;
  d.sites = {{"\u5c71\u7530", "https://yamada.example/", "yamada.example"}};
  d.language = "ja";
  ASSERT_TRUE(save_settings(file, d));
  const std::wstring on_disk =
      roaming.native() + L"\\app.sandpiper.Brindle\\brindle.json";
  EXPECT_NE(::GetFileAttributesW(on_disk.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(load_settings(file).data, d);

  fs::remove(file);
  fs::create_directory(file);
  EXPECT_EQ(load_settings(file).unreadable,
            "the settings file " + path_text(tmp.path()) + "\\Users\\" + kProfileText +
                "\\AppData\\Roaming\\app.sandpiper.Brindle\\brindle.json cannot be read (Is a directory)");
}

// Names Windows allows but UTF-16 does not: a lone surrogate is told as
// U+FFFD, and text comes back as the path it names.
TEST(SettingsPathWindows, PathsAndTextConvertBothWays) {
  EXPECT_EQ(path_text(fs::path(std::wstring{L'a', wchar_t(0xD800), L'b'})), "a\uFFFDb");
  EXPECT_EQ(path_text(fs::path(L"\U0001F600")), "\U0001F600");
  EXPECT_EQ(path_from_text("C:\\" + kProfileText).native(), L"C:\\" + kProfile);
  EXPECT_EQ(path_from_text("\U0001F600").native(), L"\U0001F600");
}

}  // namespace
}  // namespace brindle
