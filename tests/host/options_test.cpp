#include "host/options.hpp"

#include <gtest/gtest.h>

#include <regex>

namespace brindle::host {
namespace {

TEST(Options, CommandLines) {
  struct Case {
    std::vector<std::string> arguments;
    bool starts;
    bool kiosk;
    int exit_code;
    std::string text_has;
  };
  const Case cases[] = {
      {{}, true, false, 0, ""},
      {{"--kiosk"}, true, true, 0, ""},
      {{"--kiosk", "--kiosk"}, true, true, 0, ""},
      {{"--help"}, false, false, 0, "usage: brindle [--kiosk]"},
      {{"-h"}, false, false, 0, "--kiosk "},
      {{"--kiosk", "--help"}, false, false, 0, "usage:"},
      {{"--version"}, false, false, 0, "Brindle "},
      // Mistakes: a usage line and exit code 2, whatever came before.
      {{"--kiosk", "--kisok"}, false, false, 2, "unknown option '--kisok'\nusage: brindle"},
      {{"--kiosk=yes"}, false, false, 2, "unknown option"},
      {{"-k"}, false, false, 2, "unknown option '-k'"},
      {{"--"}, false, false, 2, "unknown option"},
      {{"https://example.org/"}, false, false, 2, "unexpected argument 'https://example.org/'"},
      {{""}, false, false, 2, "unexpected argument ''"},
      {{"--help", "--bogus"}, false, false, 0, "usage:"},
  };
  for (const Case& c : cases) {
    const ParsedOptions parsed = parse_options(c.arguments);
    const std::string line = testing::PrintToString(c.arguments);
    EXPECT_EQ(parsed.start.has_value(), c.starts) << line;
    if (parsed.start) EXPECT_EQ(parsed.start->kiosk, c.kiosk) << line;
    EXPECT_EQ(parsed.exit_code, c.exit_code) << line;
    EXPECT_NE(parsed.text.find(c.text_has), std::string::npos) << line << ": " << parsed.text;
  }
  // The version is the project's, filled in when the program was configured:
  // a semantic version on a line of its own.
  const std::string version = parse_options(std::vector<std::string>{"--version"}).text;
  EXPECT_TRUE(std::regex_match(version, std::regex(R"(Brindle \d+\.\d+\.\d+(-[0-9A-Za-z.-]+)?\n)")))
      << version;
}

}  // namespace
}  // namespace brindle::host
