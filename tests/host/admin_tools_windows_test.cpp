// --check-policy and --hash-pin on Windows: the owners they name, and the
// console's echo while a PIN is typed.

#include <windows.h>

#include <gtest/gtest.h>

#include <streambuf>

#include "core/policy/policy_file.hpp"
#include "core/store/path_text.hpp"
#include "tests/host/admin_tools_run.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/windows_security.hpp"

namespace brindle::host {
namespace {

namespace fs = std::filesystem;

TEST(AdminToolsWindows, CheckPolicyNamesTheWindowsOwnersAndHowToMakeThemSo) {
  testing::TempDir temp;
  const fs::path folder = temp.path() / "Brindle";
  const fs::path file = folder / "policy.json";
  testing::write_file(file, "{}");
  // Anyone may own their own files; a user's folder is not trusted.
  testing::set_security(folder, L"O:" + testing::current_user());
  testing::set_security(file, L"O:" + testing::current_user());
  const Ran r = run({"--check-policy", path_text(file)});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "");
  for (const char* part :
       {": would be ignored: the folder ", "is not owned by Administrators or SYSTEM",
        "must be owned by Administrators or SYSTEM", "icacls \"%ProgramData%\\Brindle\" /setowner *S-1-5-32-544",
        "copy FILE \"%ProgramData%\\Brindle\\policy.json\""}) {
    EXPECT_NE(r.err.find(part), std::string::npos) << part << "\n" << r.err;
  }
  EXPECT_EQ(r.err.find("sudo"), std::string::npos) << r.err;
}

TEST(AdminToolsWindows, CheckPolicyTellsWhatItWouldApplyOrEachFault) {
  testing::TempDir temp;
  if (auto why = testing::cannot_give_to_administrators(temp.path())) GTEST_SKIP() << *why;
  const fs::path folder = temp.path() / "Brindle";
  fs::create_directory(folder);
  testing::set_security(folder, L"O:BAD:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;0x1200a9;;;BU)");
  const auto file = [&](const std::string& name, const std::string& text, const wchar_t* sddl) {
    const fs::path path = folder / name;
    testing::write_file(path, text);
    testing::set_security(path, sddl);
    return path_text(path);
  };
  const std::string valid =
      file("valid.json", R"({"sites": [{"name": "School", "url": "school.example"}], "kiosk": true})", L"O:BA");
  const std::string open = file("open.json", "{}", L"O:BAD:P(A;;FA;;;BA)(A;;FA;;;SY)(A;;FW;;;BU)");
  const std::string bad = file("bad.json", "{\"kiosk\": 1}", L"O:BA");
  Ran r = run({"--check-policy", valid});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("  school.example  School  https://school.example/"), std::string::npos) << r.out;
  r = run({"--check-policy", open});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("can be written by users other than Administrators (by BUILTIN\\Users)"),
            std::string::npos)
      << r.err;
  r = run({"--check-policy", bad});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("kiosk: must be true or false"), std::string::npos) << r.err;
}

// Gives one line per read, noting each time whether the console would
// show what is typed.
class WatchedConsole : public std::streambuf {
 public:
  WatchedConsole(HANDLE console, std::vector<std::string> lines)
      : console_(console), lines_(std::move(lines)) {}
  std::vector<bool> echoed;  // at each read

 protected:
  int_type underflow() override {
    if (next_ == lines_.size()) return traits_type::eof();
    DWORD mode = 0;
    ::GetConsoleMode(console_, &mode);
    echoed.push_back((mode & ENABLE_ECHO_INPUT) != 0);
    std::string& line = lines_[next_++];
    setg(line.data(), line.data(), line.data() + line.size());
    return traits_type::to_int_type(line.front());
  }

 private:
  HANDLE console_;
  std::vector<std::string> lines_;
  std::size_t next_ = 0;
};

TEST(AdminToolsWindows, HashPinTypedOnTheConsoleIsNotEchoed) {
  const HANDLE standard_input = ::GetStdHandle(STD_INPUT_HANDLE);
  HANDLE console = standard_input;
  DWORD mode = 0;
  if (!::GetConsoleMode(console, &mode)) {
    ::AllocConsole();
    console = ::CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_EXISTING, 0, nullptr);
    if (console == INVALID_HANDLE_VALUE || !::GetConsoleMode(console, &mode)) {
      GTEST_SKIP() << "standard input is no console and none could be made (Wine makes one only "
                      "for a program started on a terminal)";
    }
    ::SetStdHandle(STD_INPUT_HANDLE, console);
  }
  const DWORD typing = ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_PROCESSED_INPUT;
  ASSERT_TRUE(::SetConsoleMode(console, typing));
  WatchedConsole typed(console, {"2468\n", "2468\n"});
  std::istream in(&typed);
  std::ostringstream out, err;
  const std::optional<int> code = run_admin_tool({"--hash-pin"}, PinInput{in, true}, out, err);
  DWORD after = 0;
  ::GetConsoleMode(console, &after);
  ::SetConsoleMode(console, mode);
  if (console != standard_input) {
    ::SetStdHandle(STD_INPUT_HANDLE, standard_input);
    ::CloseHandle(console);
  }
  EXPECT_EQ(code, 0) << err.str();
  EXPECT_EQ(typed.echoed, (std::vector<bool>{false, false}));
  EXPECT_EQ(after, typing);  // as it was
  EXPECT_EQ(err.str(), "PIN (4 to 8 digits): \nThe same PIN again: \n");
  EXPECT_TRUE(out.str().starts_with("$argon2id$")) << out.str();
}

}  // namespace
}  // namespace brindle::host
