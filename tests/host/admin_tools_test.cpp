#include "host/admin_tools.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "core/pin/pin_lock.hpp"
#include "core/policy/policy_file.hpp"
#include "core/store/path_text.hpp"
#include "tests/host/admin_tools_run.hpp"
#include "tests/support/temp_dir.hpp"

namespace brindle::host {
namespace {

TEST(AdminTools, HashPinReadsStandardInputAndPrintsAHashThatMatches) {
  struct Case {
    std::vector<std::string> arguments;
    std::string input;
    int code;
    std::string err;  // a part of it
  };
  const std::vector<Case> cases = {
      {{"--hash-pin"}, "2468\n", 0, ""},
      {{"--hash-pin"}, "2468\r\n", 0, ""},  // typed on another system
      {{"--hash-pin"}, "12345678", 0, ""},
      {{"--hash-pin"}, "123\n", 1, "4 to 8 digits"},
      {{"--hash-pin"}, "123456789\n", 1, "4 to 8 digits"},
      {{"--hash-pin"}, "12a4\n", 1, "4 to 8 digits"},
      {{"--hash-pin"}, " 2468\n", 1, "4 to 8 digits"},
      {{"--hash-pin"}, "", 1, "no PIN"},
      {{"--hash-pin", "2468"}, "", 2, "usage"},  // a PIN on the command line shows in ps
      {{"--kiosk", "--hash-pin"}, "2468\n", 2, "usage"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.back() + " <<" + c.input);
    const Ran r = run(c.arguments, c.input);
    EXPECT_EQ(r.code, c.code);
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    if (c.code == 0) {
      ASSERT_FALSE(r.out.empty());
      const std::string phc = r.out.substr(0, r.out.size() - 1);
      EXPECT_TRUE(pin::matches(phc, c.input.substr(0, c.input.find_first_of("\r\n"))));
      // What it prints is what the checker takes.
      EXPECT_TRUE(policy::parse_policy("{\"pin_hash\": \"" + phc + "\"}").errors.empty());
    } else {
      EXPECT_EQ(r.out, "");
    }
  }
}

TEST(AdminTools, OtherCommandLinesAreLeftToTheProgram) {
  EXPECT_EQ(run({}).code, -1);
  EXPECT_EQ(run({"--kiosk"}).code, -1);
  EXPECT_EQ(run({"--help"}).code, -1);
}

// What needs no policy file the program would trust: the command lines it
// refuses and a file that is not there.
TEST(AdminTools, CheckPolicyRefusesOtherCommandLinesAndTellsAMissingFile) {
  testing::TempDir temp;
  const std::string missing = path_text(temp.path() / "none.json");
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    int code;
    std::string err;  // a part of it
  };
  const std::vector<Case> cases = {
      {"missing", {"--check-policy", missing}, 1, missing + ": no such file"},
      {"two files", {"--check-policy", missing, missing}, 2, "usage: brindle --check-policy [FILE]"},
      {"an option for a file", {"--check-policy", "--kiosk"}, 2, "usage"},
      {"after another option", {"--kiosk", "--check-policy"}, 2, "usage"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Ran r = run(c.arguments);
    EXPECT_EQ(r.code, c.code) << r.err;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

}  // namespace
}  // namespace brindle::host
