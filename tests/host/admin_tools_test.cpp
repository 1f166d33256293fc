#include "host/admin_tools.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "core/pin/pin_lock.hpp"
#include "core/policy/policy_file.hpp"
#include "tests/support/temp_dir.hpp"

namespace brindle::host {
namespace {

struct Ran {
  int code;
  std::string out, err;
};

Ran run(const std::vector<std::string>& arguments, const std::string& input = "") {
  std::istringstream in(input);
  std::ostringstream out, err;
  const std::optional<int> code = run_admin_tool(arguments, PinInput{in, false}, out, err);
  return {code.value_or(-1), out.str(), err.str()};
}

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

TEST(AdminTools, CheckPolicyTellsWhatItWouldApplyOrEachFault) {
  if (::geteuid() != 0) GTEST_SKIP() << "the checker refuses files not owned by root: run as root (CI does)";
  testing::TempDir temp;
  const auto file = [&](const std::string& name, const std::string& text, mode_t mode = 0644) {
    const std::filesystem::path path = temp.path() / name;
    testing::write_file(path, text);
    ::chmod(path.c_str(), mode);
    return path.string();
  };
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    int code;
    std::vector<std::string> out;  // parts of stdout
    std::vector<std::string> err;  // parts of stderr
  };
  const std::string valid = file("valid.json", R"({"sites": [{"name": "School", "url": "school.example"}],
      "local_sites": false, "kiosk": true, "colours": "ocean", "allowance": 1})");
  const std::vector<Case> cases = {
      {"valid", {"--check-policy", valid}, 0,
       {": valid", "sites: 1 (the list is locked)", "  school.example  School  https://school.example/",
        "pin: not set", "kiosk: true", "colours: ocean", "theme: not set"},
       {"warning: \"allowance\": unknown key"}},
      {"faults with places", {"--check-policy", file("bad.json", "{\"kiosk\": 1,\n \"sites\": [{\"url\": \"ftp://x.example\"}]}")}, 1,
       {}, {"kiosk: must be true or false", "sites[0].url", "not valid; Brindle would use none of it"}},
      {"not JSON", {"--check-policy", file("broken.json", "{\n  \"sites\": [\n}")}, 1, {}, {"line 3, column 1"}},
      {"writable by others", {"--check-policy", file("open.json", "{}", 0666)}, 1, {},
       {"would be ignored", "can be written by users other than root", "sudo install -o root -g root -m 644"}},
      {"missing", {"--check-policy", (temp.path() / "none.json").string()}, 1, {}, {"no such file"}},
      {"two files", {"--check-policy", valid, valid}, 2, {}, {"usage: brindle --check-policy [FILE]"}},
      {"an option for a file", {"--check-policy", "--kiosk"}, 2, {}, {"usage"}},
      {"after another option", {"--kiosk", "--check-policy"}, 2, {}, {"usage"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Ran r = run(c.arguments);
    EXPECT_EQ(r.code, c.code) << r.err;
    for (const std::string& part : c.out) EXPECT_NE(r.out.find(part), std::string::npos) << part << "\n" << r.out;
    for (const std::string& part : c.err) EXPECT_NE(r.err.find(part), std::string::npos) << part << "\n" << r.err;
    if (c.code != 0) EXPECT_EQ(r.out, "");
  }
}

}  // namespace
}  // namespace brindle::host
