/*
 * Runs settings_folder on a table of made-up environments, so the outcome does not depend on the
 * variables of the machine running it.
 */
#include "core/store/settings_path.hpp"

#include <gtest/gtest.h>

#include <map>

namespace brindle {
namespace {

TEST(SettingsPath, FolderFromEnvironment) {
  struct Case {
    std::map<std::string, std::string> env;
    std::optional<std::filesystem::path> folder;
  };
  // An absolute XDG_CONFIG_HOME wins over HOME; "relative" or "" falls back to /home/p/.config,
  // and without a usable HOME there is no folder.
  const std::vector<Case> cases = {
      {{{"XDG_CONFIG_HOME", "/cfg"}, {"HOME", "/home/p"}}, "/cfg/app.sandpiper.Brindle"},
      {{{"HOME", "/home/p"}}, "/home/p/.config/app.sandpiper.Brindle"},
      {{{"XDG_CONFIG_HOME", ""}, {"HOME", "/home/p"}}, "/home/p/.config/app.sandpiper.Brindle"},
      {{{"XDG_CONFIG_HOME", "relative"}, {"HOME", "/home/p"}}, "/home/p/.config/app.sandpiper.Brindle"},
      {{{"XDG_CONFIG_HOME", "relative"}}, std::nullopt},
      {{{"HOME", ""}}, std::nullopt},
      {{}, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto folder = settings_folder([&](const char* name) -> const char* {
      // Uses find because the map is const and an absent name must give null.
      const auto it = c.env.find(name);
      return it == c.env.end() ? nullptr : it->second.c_str();
    });
    EXPECT_EQ(folder, c.folder);
  }
  EXPECT_EQ(settings_file_in("/cfg/x"), "/cfg/x/brindle.json");
}

}  // namespace
}  // namespace brindle
