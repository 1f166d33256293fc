// --check-policy on Linux, over files that root owns or that others can
// write.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/host/admin_tools_run.hpp"
#include "tests/support/temp_dir.hpp"

namespace brindle::host {
namespace {

TEST(AdminTools, CheckPolicyTellsWhatItWouldApplyOrEachFault) {
  if (::geteuid() != 0) GTEST_SKIP() << "the checker refuses files not owned by root: run as root (CI does)";
  testing::TempDir temp;
  ::chmod(temp.path().c_str(), 0755);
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
       {}, {"kiosk: must be true or false", "sites[0].url", "not valid; until it is fixed, Brindle opens no site"}},
      {"not JSON", {"--check-policy", file("broken.json", "{\n  \"sites\": [\n}")}, 1, {}, {"line 3, column 1"}},
      // Valid, but the children's accounts could not read it.
      {"readable by root alone", {"--check-policy", file("private.json", "{}", 0600)}, 0, {": valid"},
       {"warning: other users cannot read it (make it 644); until then Brindle opens no site"}},
      {"writable by others", {"--check-policy", file("open.json", "{}", 0666)}, 1, {},
       {"would be ignored", "can be written by users other than root", "sudo install -o root -g root -m 644"}},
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
