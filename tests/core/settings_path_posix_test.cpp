/*
 * Checks how app_folder picks the config, data or cache folder, feeding it made-up environments
 * from a table through a lookup callback, so the real environment plays no part.
 */
#include "core/store/settings_path_posix.hpp"

#include <gtest/gtest.h>

#include <map>

namespace brindle {
namespace {

TEST(SettingsPath, FoldersFromEnvironment) {
  using enum AppBase;
  struct Case {
    AppBase base;
    std::map<std::string, std::string> env;
    std::optional<std::filesystem::path> folder;
  };
  // An empty or relative XDG value counts as unset: XDG_CACHE_HOME "c" with HOME /home/p gives
  // /home/p/.cache/app.sandpiper.Brindle. When HOME is missing or empty too, the result is
  // nullopt.
  const std::vector<Case> cases = {
      {config, {{"XDG_CONFIG_HOME", "/cfg"}, {"HOME", "/home/p"}}, "/cfg/app.sandpiper.Brindle"},
      {config, {{"HOME", "/home/p"}}, "/home/p/.config/app.sandpiper.Brindle"},
      {config, {{"XDG_CONFIG_HOME", ""}, {"HOME", "/home/p"}}, "/home/p/.config/app.sandpiper.Brindle"},
      {config, {{"XDG_CONFIG_HOME", "relative"}, {"HOME", "/home/p"}}, "/home/p/.config/app.sandpiper.Brindle"},
      {config, {{"XDG_CONFIG_HOME", "relative"}}, std::nullopt},
      {config, {{"HOME", ""}}, std::nullopt},
      {config, {}, std::nullopt},
      // Each base has its own variable and its own stand-in; one never
      // stands in for another.
      {data, {{"XDG_DATA_HOME", "/d"}, {"XDG_CONFIG_HOME", "/cfg"}}, "/d/app.sandpiper.Brindle"},
      {data, {{"XDG_CONFIG_HOME", "/cfg"}, {"HOME", "/home/p"}}, "/home/p/.local/share/app.sandpiper.Brindle"},
      {data, {{"XDG_CONFIG_HOME", "/cfg"}}, std::nullopt},
      {cache, {{"XDG_CACHE_HOME", "/c"}}, "/c/app.sandpiper.Brindle"},
      {cache, {{"XDG_CACHE_HOME", "c"}, {"HOME", "/home/p"}}, "/home/p/.cache/app.sandpiper.Brindle"},
  };
  for (const Case& c : cases) {
    const auto folder = app_folder(c.base, [&](const char* name) -> const char* {
      const auto it = c.env.find(name);
      // Null means unset, while a variable set to "" comes back as an empty string, so the table
      // can test both. The pointer refers into the case's own map, which outlives the call.
      return it == c.env.end() ? nullptr : it->second.c_str();
    });
    EXPECT_EQ(folder, c.folder) << static_cast<int>(c.base);
  }
  EXPECT_EQ(settings_file_in("/cfg/x"), "/cfg/x/brindle.json");
}

}  // namespace
}  // namespace brindle
