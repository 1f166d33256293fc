// What the settings file is on Windows: readable and writable by the user
// and SYSTEM alone, refused when the user cannot read it, and never torn by
// saves and loads at once.

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "core/store/path_text.hpp"
#include "core/store/settings_file.hpp"
#include "tests/core/racing_states.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/windows_security.hpp"

namespace brindle {
namespace {

using testing::TempDir;

struct LocalFreer {
  void operator()(void* memory) const { ::LocalFree(memory); }
};

// An allow entry as the test reads it back.
struct Entry {
  std::wstring sid;
  ACCESS_MASK mask;
  bool inherited;
  bool operator==(const Entry&) const = default;
  friend void PrintTo(const Entry& entry, std::ostream* out) {
    *out << path_text(entry.sid) << " 0x" << std::hex << entry.mask << std::dec
         << (entry.inherited ? " inherited" : "");
  }
};

struct Security {
  std::wstring owner;
  bool is_protected = false;
  std::vector<Entry> allowed;
  int other_entries = 0;  // denies and anything else
};

std::wstring sid_text(PSID sid) {
  LPWSTR text = nullptr;
  if (!::ConvertSidToStringSidW(sid, &text)) return L"?";
  const std::unique_ptr<wchar_t, LocalFreer> owned(text);
  return text;
}

Security security_of(const std::filesystem::path& path) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  PSID owner = nullptr;
  PACL list = nullptr;
  Security out;
  EXPECT_EQ(::GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT,
                                    OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner,
                                    nullptr, &list, nullptr, &descriptor),
            static_cast<DWORD>(ERROR_SUCCESS));
  const std::unique_ptr<void, LocalFreer> owned(descriptor);
  if (descriptor == nullptr) return out;
  out.owner = sid_text(owner);
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  ::GetSecurityDescriptorControl(descriptor, &control, &revision);
  out.is_protected = (control & SE_DACL_PROTECTED) != 0;
  for (DWORD i = 0; list != nullptr && i < list->AceCount; ++i) {
    void* ace = nullptr;
    ::GetAce(list, i, &ace);
    const auto* header = static_cast<ACE_HEADER*>(ace);
    if (header->AceType != ACCESS_ALLOWED_ACE_TYPE) {
      ++out.other_entries;
      continue;
    }
    auto* allow = static_cast<ACCESS_ALLOWED_ACE*>(ace);
    out.allowed.push_back({sid_text(&allow->SidStart), allow->Mask,
                           (header->AceFlags & INHERITED_ACE) != 0});
  }
  return out;
}

// Whether this system keeps an access list's protection from inheritance,
// tried on `probe`.
bool keeps_protection(const std::filesystem::path& probe) {
  testing::write_file(probe, "probe");
  testing::set_security(probe, L"D:P(A;;FA;;;SY)(A;;FA;;;" + testing::current_user() + L")");
  return security_of(probe).is_protected;
}

// Saved into a folder that hands full control to every user, the file still
// lets only its user and SYSTEM in: its own protected list, set when the
// temporary file is made, takes nothing from the folder.
TEST(SettingsFileWindows, ASavedFileIsTheUsersAndSystemsAlone) {
  TempDir tmp;
  const auto folder = tmp.path() / "settings";
  std::filesystem::create_directory(folder);
  testing::set_security(folder, L"D:(A;OICI;FA;;;BU)(A;OICI;FA;;;WD)");
  const auto path = folder / "brindle.json";
  Data d;
  d.pin_hash = "h";
  bool all_protected = true;
  for (int save = 0; save < 2; ++save) {  // made, then replaced
    ASSERT_TRUE(save_settings(path, d));
    const Security security = security_of(path);
    const std::wstring user = testing::current_user();
    EXPECT_EQ(security.owner, user);
    EXPECT_EQ(security.other_entries, 0);
    std::vector<Entry> allowed = security.allowed;
    std::vector<Entry> expected = {{user, FILE_ALL_ACCESS, false}, {L"S-1-5-18", FILE_ALL_ACCESS, false}};
    const auto by_sid = [](const Entry& a, const Entry& b) { return a.sid < b.sid; };
    std::sort(allowed.begin(), allowed.end(), by_sid);
    std::sort(expected.begin(), expected.end(), by_sid);
    EXPECT_EQ(allowed, expected) << path_text(testing::security_of(path));
    all_protected = all_protected && security.is_protected;
  }
  if (!all_protected && !HasFailure()) {
    if (keeps_protection(tmp.path() / "probe")) {
      ADD_FAILURE() << "the saved file's access list is not protected from inheritance";
    } else {
      GTEST_SKIP() << "the entries are right; whether the list is protected cannot be seen here: "
                      "this system does not keep an access list's protection (Wine makes the "
                      "list up from the file's mode)";
    }
  }
}

// A file there that the user cannot read stops the start, as on Linux.
TEST(SettingsFileWindows, AFileTheUserCannotReadFailsClosed) {
  TempDir tmp;
  if (auto why = testing::deny_not_enforced(tmp.path() / "probe")) GTEST_SKIP() << *why;
  const auto path = tmp.path() / "brindle.json";
  Data d;
  d.pin_hash = "h";
  ASSERT_TRUE(save_settings(path, d));
  const std::wstring user = testing::current_user();
  testing::set_security(path, L"D:P(D;;0x1;;;" + user + L")(A;;FA;;;" + user + L")(A;;FA;;;SY)");
  const LoadedSettings loaded = load_settings(path);
  EXPECT_EQ(loaded.data, Data{});
  EXPECT_EQ(loaded.unreadable,
            "the settings file " + path_text(path) + " cannot be read (Permission denied)");
}

// Two threads saving the same file while a third loads it again and again:
// every load finds one complete state, and a load never makes a save fail.
TEST(SettingsFileWindows, SavesAndLoadsAtOnceNeverTearTheFile) {
  TempDir tmp;
  const auto path = tmp.path() / "brindle.json";
  const std::array<Data, 2> states = testing::racing_states();
  ASSERT_TRUE(save_settings(path, states[0]));
  constexpr int kSaves = 100;
  std::atomic<int> saving{2};
  std::atomic<int> failed[2] = {0, 0};
  std::vector<std::thread> savers;
  for (int copy = 0; copy < 2; ++copy) {
    savers.emplace_back([&, copy] {
      for (int i = 0; i < kSaves; ++i) {
        if (!save_settings(path, states[copy])) ++failed[copy];
      }
      --saving;
    });
  }
  int loads = 0, torn = 0, seen[2] = {0, 0};
  while (saving > 0) {
    const Data loaded = load_settings(path).data;
    ++loads;
    if (loaded == states[0]) {
      ++seen[0];
    } else if (loaded == states[1]) {
      ++seen[1];
    } else {
      ++torn;
    }
  }
  for (std::thread& saver : savers) saver.join();
  EXPECT_EQ(torn, 0) << "of " << loads << " loads";
  EXPECT_EQ(failed[0], 0);
  EXPECT_EQ(failed[1], 0);
  EXPECT_GT(seen[0] + seen[1], 0);
  const Data last = load_settings(path).data;
  EXPECT_TRUE(last == states[0] || last == states[1]);
  EXPECT_EQ(testing::names_in(tmp.path()), std::set<std::string>{"brindle.json"});
}

}  // namespace
}  // namespace brindle
