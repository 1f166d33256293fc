// Trust in the policy file on Windows: owned by Administrators or SYSTEM,
// changeable by them alone, and no links.

#include <windows.h>
#include <sddl.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <functional>

#include "core/policy/policy_file.hpp"
#include "core/policy/policy_trust_windows.hpp"
#include "core/store/path_text.hpp"
#include "tests/support/links.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/windows_security.hpp"

namespace brindle::policy {
namespace {

namespace fs = std::filesystem;

struct LocalFreer {
  void operator()(void* memory) const { ::LocalFree(memory); }
};

// The judgement alone, over descriptors written in SDDL: every owner and
// every right that lets someone change the file or folder.
TEST(PolicyTrustWindows, OwnerAndAccessListDecide) {
  struct Case {
    const wchar_t* sddl;
    const char* reason;  // a part of the reason, or empty when trusted
  };
  const std::wstring admins = L"(A;;FA;;;BA)(A;;FA;;;SY)";
  const std::wstring installer = L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";
  const std::vector<std::pair<std::wstring, std::string>> cases = {
      {L"O:BAD:P" + admins + L"(A;;FR;;;BU)", ""},
      {L"O:SYD:P" + admins + L"(A;;0x1200a9;;;WD)", ""},
      {L"O:BAD:P", ""},  // an empty list: no one but the owner's own rights
      {L"O:BAD:P" + admins + L"(A;;FA;;;" + installer + L")", ""},
      {L"O:BAD:P" + admins + L"(A;;GRGX;;;BU)", ""},
      {L"O:BAD:P" + admins + L"(D;;FA;;;BU)", ""},  // a deny takes rights away
      // Only for what the folder will hold, not for the folder.
      {L"O:BAD:P" + admins + L"(A;OICIIO;FA;;;BU)", ""},
      {L"O:BUD:P" + admins, "is not owned by Administrators or SYSTEM (its owner is BUILTIN\\Users)"},
      {L"O:" + installer + L"D:P" + admins, "is not owned by Administrators or SYSTEM"},
      {L"O:WDD:P" + admins, "is not owned by Administrators or SYSTEM"},
      {L"D:P" + admins, "is not owned by Administrators or SYSTEM"},
      {L"O:BA", "can be written by users other than Administrators (by anyone"},
      {L"O:BAD:P" + admins + L"(A;;FA;;;BU)", "can be written by users other than Administrators (by BUILTIN\\Users)"},
      {L"O:BAD:P" + admins + L"(A;;0x2;;;BU)", "can be written"},        // write data, add a file
      {L"O:BAD:P" + admins + L"(A;;0x4;;;BU)", "can be written"},        // append, add a folder
      {L"O:BAD:P" + admins + L"(A;;0x10;;;BU)", "can be written"},       // write extended attributes
      {L"O:BAD:P" + admins + L"(A;;0x40;;;BU)", "can be written"},       // delete what a folder holds
      {L"O:BAD:P" + admins + L"(A;;0x100;;;BU)", "can be written"},      // write attributes
      {L"O:BAD:P" + admins + L"(A;;SD;;;BU)", "can be written"},         // delete
      {L"O:BAD:P" + admins + L"(A;;WD;;;BU)", "can be written"},         // change the list
      {L"O:BAD:P" + admins + L"(A;;WO;;;BU)", "can be written"},         // take it over
      {L"O:BAD:P" + admins + L"(A;;GW;;;BU)", "can be written"},
      {L"O:BAD:P" + admins + L"(A;;GA;;;BU)", "can be written"},
      {L"O:BAD:P" + admins + L"(A;;FW;;;WD)", "(by Everyone)"},
      {L"O:BAD:P" + admins + L"(A;;FW;;;AU)", "can be written"},
      {L"O:BAD:P" + admins + L"(A;;FA;;;CO)", "can be written"},  // a stand-in, judged as anyone
      {L"O:BAD:P" + admins + L"(A;;FA;;;" + testing::current_user() + L")", "can be written"},
      // Inherited entries count like any other.
      {L"O:BAD:AI" + admins + L"(A;ID;FW;;;BU)", "can be written"},
      {L"O:BAD:AI" + admins + L"(A;OICIID;FA;;;BU)", "can be written"},
  };
  for (const auto& [sddl, reason] : cases) {
    SCOPED_TRACE(path_text(sddl));
    PSECURITY_DESCRIPTOR made = nullptr;
    ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1,
                                                                       &made, nullptr));
    const std::unique_ptr<void, LocalFreer> descriptor(made);
    const std::optional<std::string> why = untrusted_by(made, "X");
    if (reason.empty()) {
      EXPECT_EQ(why, std::nullopt);
    } else {
      ASSERT_TRUE(why);
      EXPECT_TRUE(why->starts_with("X ")) << *why;
      EXPECT_NE(why->find(reason), std::string::npos) << *why;
    }
  }
  // A descriptor that names no access list at all (a NULL DACL) lets anyone
  // do anything. Made by hand: Wine reads the SDDL for it as an empty list,
  // which lets no one in.
  SECURITY_DESCRIPTOR open{};
  ASSERT_TRUE(::InitializeSecurityDescriptor(&open, SECURITY_DESCRIPTOR_REVISION));
  BYTE administrators[SECURITY_MAX_SID_SIZE];
  DWORD size = sizeof administrators;
  ASSERT_TRUE(::CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, administrators, &size));
  ASSERT_TRUE(::SetSecurityDescriptorOwner(&open, administrators, FALSE));
  ASSERT_TRUE(::SetSecurityDescriptorDacl(&open, TRUE, nullptr, FALSE));
  EXPECT_EQ(untrusted_by(&open, "X"),
            "X can be written by users other than Administrators (by anyone: it has no access list)");
}

constexpr const char* kGood = R"({"sites": [{"url": "school.example"}]})";
// The folder as the checker's advice makes it: the administrators' own,
// readable by users, and handing that down to the file.
const std::wstring kTrustedFolder =
    L"O:BAD:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;0x1200a9;;;BU)";

struct TrustCase {
  const char* what;
  std::function<void(const fs::path& folder, const fs::path& file)> make;
  State state;
  std::string reason;  // a part of the reason when ignored
};

// Nothing of a file that is not applied is used, and each says why: the
// administrators' file that is no policy locks what a policy could lock;
// any other leaves the account as it was.
void expect_used_only_when_applied(const Loaded& loaded, State state) {
  const Policy used = in_force(loaded);
  if (state == State::applied) {
    EXPECT_EQ(used.sites.size(), 1u);
    EXPECT_FALSE(notice(used));
  } else {
    EXPECT_TRUE(used.sites.empty());
    EXPECT_EQ(used.local_sites, state != State::invalid);
    EXPECT_EQ(used.kiosk, state == State::invalid ? std::optional<bool>(true) : std::nullopt);
    EXPECT_FALSE(used.pin_hash);
    EXPECT_EQ(notice(used).has_value(), state != State::absent);
  }
}

TEST(PolicyTrustWindows, OnlyTheAdministratorsFileInTheirFolderIsUsed) {
  {
    testing::TempDir probe;
    if (auto why = testing::cannot_give_to_administrators(probe.path())) GTEST_SKIP() << *why;
  }
  const std::wstring user = testing::current_user();
  const std::vector<TrustCase> cases = {
      {"trusted", [](auto&, auto&) {}, State::applied, ""},
      {"a file writable by Users",
       [](auto&, auto& file) {
         testing::set_security(file, L"D:P(A;;FA;;;BA)(A;;FA;;;SY)(A;;FW;;;BU)");
       },
       State::ignored, "can be written by users other than Administrators (by BUILTIN\\Users)"},
      {"a file that inherits Users' writing from its folder",
       [](auto& folder, auto&) {
         testing::set_security(folder, L"D:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OIIO;FW;;;BU)");
       },
       State::ignored, "policy.json can be written by users other than Administrators"},
      {"a file owned by a user",
       [&](auto&, auto& file) { testing::set_security(file, L"O:" + user); }, State::ignored,
       "policy.json is not owned by Administrators or SYSTEM"},
      {"a file with no access list",
       [](auto&, auto& file) { testing::set_security(file, L"D:NO_ACCESS_CONTROL"); },
       State::ignored, "(by anyone: it has no access list)"},
      {"a folder writable by Users",
       [](auto& folder, auto&) {
         testing::set_security(folder, L"D:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;;0x2;;;BU)");
       },
       State::ignored, "the folder"},
      {"a folder owned by a user",
       [&](auto& folder, auto&) { testing::set_security(folder, L"O:" + user); }, State::ignored,
       "is not owned by Administrators or SYSTEM"},
      {"a folder in the file's place",
       [](auto&, auto& file) {
         fs::remove(file);
         fs::create_directory(file);
       },
       State::ignored, "is not a regular file"},
      {"trusted but not valid",
       [](auto&, auto& file) { testing::write_file(file, R"({"kiosk": 1})"); }, State::invalid, ""},
      {"too large",
       [](auto&, auto& file) { testing::write_file(file, std::string(kMaxPolicyBytes + 1, ' ')); },
       State::invalid, ""},
      {"missing file", [](auto&, auto& file) { fs::remove(file); }, State::absent, ""},
      {"missing folder", [](auto& folder, auto&) { fs::remove_all(folder); }, State::absent, ""},
  };
  for (const TrustCase& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TempDir temp;
    const fs::path folder = temp.path() / "Brindle";
    const fs::path file = folder / kFileName;
    fs::create_directory(folder);
    testing::set_security(folder, kTrustedFolder);
    testing::write_file(file, kGood);
    testing::set_security(file, L"O:BA");
    c.make(folder, file);
    const Loaded loaded = read_policy(file);
    EXPECT_EQ(loaded.state, c.state) << loaded.reason;
    EXPECT_NE(loaded.reason.find(c.reason), std::string::npos) << loaded.reason;
    if (c.reason.starts_with("the folder")) {
      EXPECT_TRUE(loaded.reason.starts_with("the folder " + path_text(folder))) << loaded.reason;
    }
    expect_used_only_when_applied(loaded, c.state);
  }
}

// Refused before anyone's rights are read: a link sends the reader
// elsewhere, wherever it points.
TEST(PolicyTrustWindows, ALinkInPlaceOfTheFileOrFolderIsIgnored) {
  testing::TempDir temp;
  const fs::path real_folder = temp.path() / "real";
  testing::write_file(real_folder / kFileName, kGood);
  const fs::path file_link = temp.path() / "files" / kFileName;
  fs::create_directory(file_link.parent_path());
  if (auto why = testing::make_link(real_folder / kFileName, file_link, false)) GTEST_SKIP() << *why;
  const Loaded through_file = read_policy(file_link);
  EXPECT_EQ(through_file.state, State::ignored);
  EXPECT_EQ(through_file.reason, path_text(file_link) + " is a link");
  const fs::path folder_link = temp.path() / "Brindle";
  ASSERT_EQ(testing::make_link(real_folder, folder_link, true), std::nullopt);
  const Loaded through_folder = read_policy(folder_link / kFileName);
  EXPECT_EQ(through_folder.state, State::ignored);
  EXPECT_EQ(through_folder.reason, path_text(folder_link) + " is a link");
}

// The administrators' file that the user may not read is their mistake, not
// a way around the policy: it locks what a policy could lock.
TEST(PolicyTrustWindows, TheAdministratorsFileTheUserCannotReadFailsClosedAndSaysSo) {
  testing::TempDir temp;
  if (auto why = testing::deny_not_enforced(temp.path() / "probe")) GTEST_SKIP() << *why;
  if (auto why = testing::cannot_give_to_administrators(temp.path())) GTEST_SKIP() << *why;
  const fs::path folder = temp.path() / "Brindle";
  const fs::path file = folder / kFileName;
  fs::create_directory(folder);
  testing::set_security(folder, kTrustedFolder);
  testing::write_file(file, kGood);
  const std::wstring user = testing::current_user();
  testing::set_security(file, L"O:BAD:P(D;;0x1;;;" + user + L")(A;;FA;;;BA)(A;;FA;;;SY)(A;;0x1200a9;;;BU)");
  const Loaded loaded = read_policy(file);
  EXPECT_EQ(loaded.state, State::invalid) << loaded.reason;
  ASSERT_EQ(loaded.parsed.errors.size(), 1u);
  EXPECT_EQ(loaded.parsed.errors.front(), path_text(file) + " cannot be read (Permission denied)");
  expect_used_only_when_applied(loaded, State::invalid);
}

TEST(PolicyTrustWindows, TheSystemPolicyIsInProgramData) {
  PWSTR program_data = nullptr;
  ASSERT_TRUE(SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_ProgramData, KF_FLAG_DONT_VERIFY, nullptr,
                                               &program_data)));
  const fs::path expected = fs::path(program_data) / "Brindle" / "policy.json";
  ::CoTaskMemFree(program_data);
  EXPECT_EQ(system_policy_file(), expected);
  // Where no folder can be named the policy is not used, and that is told.
  const Loaded unknown = read_policy({});
  EXPECT_EQ(unknown.state, State::ignored);
  EXPECT_EQ(unknown.reason, "the folder of the system policy cannot be determined");
}

}  // namespace
}  // namespace brindle::policy
