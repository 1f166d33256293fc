// install_update on Windows, from the manifest to the installer's start,
// against the HTTPS test servers, with an MSI stand-in signed at build time
// (make_fixtures.py). The installer's start is recorded instead of run.
#include "update/updater.hpp"

#include <aclapi.h>
#include <gtest/gtest.h>
#include <sddl.h>

#include <iostream>
#include <set>

#include "host/windows/utf16.hpp"
#include "update/installer_windows.hpp"
#include "windows_support.hpp"

namespace brindle::update {
namespace {

using namespace test;

// What the recorded start saw of the package, at the moment the installer
// would have opened it.
struct Started {
  // The handle in here is good only while the start is being called, so what it gives is read at
  // once and kept below.
  InstallerLaunch launch;
  fs::path package;
  std::string content;         // read by name, as the installer reads it
  std::string through_handle;  // read through the handle it inherits
  // Zero is ERROR_SUCCESS and is also what stays here when no path was found in the command line,
  // so a test has to check package or content as well.
  DWORD write_error = 0;       // opening it to write
  DWORD delete_error = 0;      // deleting it
  DWORD read_error = 0;        // opening it to read, sharing reading
};

// The SIDs (as text) and rights of the folder's access list, and whether it
// takes anything from the folder above.
struct Access {
  bool inherits = true;
  // Entries for the same SID are combined into one value.
  std::map<std::string, ACCESS_MASK> allowed;
  // Counts entries of every kind, refusals included. When it equals allowed.size(), each SID has
  // exactly one entry and each entry grants something.
  size_t entries = 0;
};

// Answers nothing if the access list cannot be read, which callers must tell apart from an empty
// list.
std::optional<Access> access_of(const fs::path& folder) {
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetNamedSecurityInfoW(folder.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                            nullptr, &dacl, nullptr, &descriptor) != ERROR_SUCCESS)
    return std::nullopt;
  Access access;
  // Starts at zero so that a folder whose control bits cannot be read counts as inheriting, the
  // answer that makes the tests fail.
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  GetSecurityDescriptorControl(descriptor, &control, &revision);
  // A protected list takes no entries from the folder above, not even when that folder's list is
  // changed later.
  access.inherits = !(control & SE_DACL_PROTECTED);
  // A null list gives everybody full access yet leaves allowed empty here. Comparing with the
  // exact expected map still catches it.
  for (DWORD i = 0; dacl && i < dacl->AceCount; ++i) {
    void* ace = nullptr;
    if (!GetAce(dacl, i, &ace)) continue;
    ++access.entries;
    auto* header = static_cast<ACE_HEADER*>(ace);
    if (header->AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
    auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
    wchar_t* sid = nullptr;
    // SidStart is the first part of a SID stored inside the entry itself, so its address is the
    // address of the SID.
    ConvertSidToStringSidW(&allowed->SidStart, &sid);
    access.allowed[utf8(sid)] |= allowed->Mask;
    LocalFree(sid);
  }
  // dacl and its entries point into this block, so it can be released only after the loop.
  LocalFree(descriptor);
  return access;
}

std::string current_user_sid() {
  HANDLE token = nullptr;
  OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token);
  DWORD size = 0;
  // The first call passes no buffer and only learns the size, because a SID varies in length. The
  // second call fills the buffer.
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<unsigned char> user(size);
  GetTokenInformation(token, TokenUser, user.data(), size, &size);
  CloseHandle(token);
  wchar_t* sid = nullptr;
  // The SID pointer leads into the user buffer, so the text has to be made while that buffer still
  // exists.
  ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid, &sid);
  std::string text = utf8(sid);
  LocalFree(sid);
  return text;
}

// Reads by handle and never by name, so it shows what a process that inherits the handle would
// get.
std::string read_through(PackageFile file) {
  std::string bytes;
  read_each_piece(file, [&bytes](std::span<const std::uint8_t> piece) {
    bytes.append(reinterpret_cast<const char*>(piece.data()), piece.size());
  });
  return bytes;
}

// The update-* folders in the folder for packages.
std::set<std::string> package_folders(const fs::path& packages) {
  std::set<std::string> names;
  std::error_code ec;
  // With the error code, a folder that does not exist yet gives an empty set instead of an
  // exception. That matters after installs that fail before making one.
  for (const auto& entry : fs::directory_iterator(packages, ec))
    if (entry.path().filename().string().starts_with("update-"))
      names.insert(entry.path().filename().string());
  return names;
}

class WindowsUpdates : public ::testing::Test {
 protected:
  void SetUp() override {
    // The servers are started outside this program and are not the fixture's own. Their folder
    // does not lie in dir, so each test writes the package and manifest it needs again.
    servers = test_servers();
    // GTEST_SKIP leaves SetUp and the test body does not run, so the tests can use servers without
    // checking it.
    if (!servers) GTEST_SKIP() << "Run through with_https_servers.py, which starts the servers";
    write_file(servers->root / "brindle-0.3.0-windows-x86_64.msi", fixture("package.msi"));
  }

  UpdaterSettings settings() const {
    UpdaterSettings s;
    s.endpoint = servers->url("/latest.json");
    // The key is the whole public key file in Base64, comment line included. Only these three
    // settings are given and the others keep their defaults.
    s.public_key = base64_encode(fixture("first.pub"));
    s.running_version = "0.2.0";
    return s;
  }

  // A manifest offering 0.3.0 with this signature for the Windows package.
  void offer(const std::string& signature,
             const std::string& path = "/brindle-0.3.0-windows-x86_64.msi") {
    // The Linux entry is a decoy with an address that cannot resolve, so choosing the wrong
    // platform fails.
    Json manifest = {
        {"version", "0.3.0"},
        {"platforms",
         {{"linux-x86_64", {{"url", "https://example.invalid/x.tar.gz"}, {"signature", "x"}}},
          {"windows-x86_64", {{"url", servers->url(path)}, {"signature", signature}}}}}};
    write_file(servers->root / "latest.json", manifest.dump());
  }

  InstallLayout layout() {
    InstallLayout l{dir.path() / "Brindle", "brindle.exe", packages, {}};
    // Called by install_update in place of the real start. All the looking is done in here,
    // because the updater still holds the package at this moment and lets go of it later.
    l.start_installer = [this](const InstallerLaunch& launch) -> std::optional<std::string> {
      Started seen;
      seen.launch = launch;
      seen.through_handle = read_through(launch.package);
      // The package is the command line's second quoted argument.
      const std::string& line = launch.command_line;
      // The searched text is five characters long, so the path begins at open + 5 and has close -
      // open - 5 characters. In "m.exe" /i "C:\p.msi" /passive, open is 7 and close is 20, which
      // gives the 8 characters from position 12.
      const size_t open = line.find(" /i \"");
      const size_t close = line.rfind("\" /passive");
      if (open != std::string::npos && close != std::string::npos && close > open + 5) {
        seen.package = utf16(line.substr(open + 5, close - open - 5));
        seen.content = read_file(seen.package);
        // Shares everything on its own side, so a refusal can come only from how the others have
        // the file open.
        seen.write_error = open_error(seen.package, GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
        // This is a real attempt. Were it to succeed, the package would be gone and the later
        // reads in the tests would show it.
        seen.delete_error = DeleteFileW(seen.package.c_str()) ? ERROR_SUCCESS : GetLastError();
        // Does not share writing, so it succeeds only if nobody has the file open to write. It
        // therefore shows that the updater's own handle is for reading too.
        seen.read_error = open_error(seen.package, GENERIC_READ, FILE_SHARE_READ);
      }
      started.push_back(seen);
      // No value means that the installer started, and a text is the reason why it did not.
      return start_answer;
    };
    return l;
  }

  std::unique_ptr<SignedUpdater> updater(UpdaterSettings s) {
    return std::make_unique<SignedUpdater>(std::move(s), layout(), [this](const fs::path& program) {
      restarted.push_back(program);
      return std::string("restart hook ran");
    });
  }

  std::optional<TestServers> servers;
  TempDir dir;
  fs::path packages = dir.path() / "updates";
  std::vector<Started> started;
  std::optional<std::string> start_answer;  // what the recorded start answers
  std::vector<fs::path> restarted;
};

TEST_F(WindowsUpdates, TheVerifiedPackageGoesToMsiexec) {
  offer(base64_encode(fixture("package.msi.minisig")));
  std::vector<InstallProgress> told;
  UpdaterSettings s = settings();
  s.progress = [&told](const InstallProgress& step) { told.push_back(step); };
  EXPECT_EQ(updater(s)->install_update().error(), "restart hook ran");
  // Stops the test here if there was no start, as the next line takes the first element.
  ASSERT_EQ(started.size(), 1u);
  const Started& seen = started[0];

  // msiexec from the system's folder, by its full path, on our own file.
  const fs::path msiexec = windows::msiexec_path();
  EXPECT_EQ(seen.launch.program, msiexec);
  EXPECT_TRUE(msiexec.is_absolute());
  EXPECT_EQ(msiexec.filename(), "msiexec.exe");
  wchar_t system[MAX_PATH];
  GetSystemDirectoryW(system, MAX_PATH);
  EXPECT_EQ(msiexec.parent_path(), fs::path(system));
  // The package lies two levels down, in an update-* folder of its own inside the folder for
  // packages.
  EXPECT_EQ(seen.package.parent_path().parent_path(), packages);
  EXPECT_TRUE(seen.package.parent_path().filename().string().starts_with("update-"));
  EXPECT_EQ(seen.package.filename(), "brindle-update.msi");
  EXPECT_EQ(seen.launch.command_line, "\"" + utf8(msiexec.native()) + "\" /i \"" +
                                          utf8(seen.package.native()) + "\" /passive");
  // The version is in the manifest and in the served file's name, so its absence shows that
  // neither reached the command line.
  EXPECT_EQ(seen.launch.command_line.find("0.3.0"), std::string::npos)
      << "nothing from the manifest but our own file";

  // The bytes verified are the bytes installed: nobody writes or deletes
  // the file while the installer reads it, which it still can.
  EXPECT_EQ(seen.content, fixture("package.msi"));
  EXPECT_EQ(seen.through_handle, fixture("package.msi"));
  EXPECT_EQ(seen.write_error, static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  // Any refusal will do here, so no particular error code is asked for.
  EXPECT_NE(seen.delete_error, static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(seen.read_error, static_cast<DWORD>(ERROR_SUCCESS));

  // The installer still has its package; the program ends for it to work.
  EXPECT_EQ(read_file(seen.package), fixture("package.msi"));
  EXPECT_EQ(restarted, std::vector<fs::path>{dir.path() / "Brindle" / "brindle.exe"});
  ASSERT_FALSE(told.empty());
  // The last two steps are checked from the end, since the number of download steps before them is
  // not fixed by this test.
  EXPECT_EQ(progress_payload(told.back()), (Json{{"phase", "installing"}, {"percent", 100}}));
  EXPECT_EQ(progress_payload(told[told.size() - 2]),
            (Json{{"phase", "downloading"}, {"percent", 100}}));
}

// Whether this system keeps the access list a folder is made with; Wine
// may store none and report one made from the Unix permissions instead.
bool keeps_access_lists(const fs::path& scratch) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  // Describes a protected list with one entry: full file access for the current user, passed on to
  // files and folders made inside.
  const std::wstring sddl = L"D:P(A;OICI;FA;;;" + utf16(current_user_sid()) + L")";
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1,
                                                            &descriptor, nullptr))
    return false;
  // The list is given with the creation itself, so the folder never exists with another one.
  SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
  const bool made = CreateDirectoryW(scratch.c_str(), &attributes);
  LocalFree(descriptor);
  const auto access = made ? access_of(scratch) : std::nullopt;
  // Asks for exactly what was put in. A list that inherits, or that names another SID as well,
  // means the system reported something else.
  return access && !access->inherits && access->allowed.size() == 1;
}

TEST_F(WindowsUpdates, TheFolderIsThisUsersAlone) {
  if (!keeps_access_lists(dir.path() / "scratch"))
    GTEST_SKIP() << "This system does not keep the access list a folder is made with: Wine 8 as "
                    "built here stores none with a file and reports one made from the Unix "
                    "permissions";
  offer(base64_encode(fixture("package.msi.minisig")));
  EXPECT_EQ(updater(settings())->install_update().error(), "restart hook ran");
  ASSERT_EQ(started.size(), 1u);
  // The folder above is checked as well as the package's own, since rights on it would allow the
  // inner one to be renamed or replaced.
  for (const fs::path& folder : {started[0].package.parent_path(), packages}) {
    const auto access = access_of(folder);
    ASSERT_TRUE(access);
    EXPECT_FALSE(access->inherits) << "nothing from the folder above";
    // The whole map must match, so a further account or a single extra right fails the test.
    const std::map<std::string, ACCESS_MASK> expected = {
        {current_user_sid(), FILE_ALL_ACCESS},
        {"S-1-5-18", FILE_GENERIC_READ | FILE_GENERIC_EXECUTE},  // the system account, reading
    };
    EXPECT_EQ(access->allowed, expected);
    // The map alone would hide a refusing entry or two entries for one SID, and the count brings
    // those out.
    EXPECT_EQ(access->entries, access->allowed.size());
  }
}

TEST_F(WindowsUpdates, AnUnverifiedPackageIsNeverStartedAndIsRemoved) {
  std::string tampered = fixture("package.msi");
  // Flips one bit and keeps the length, so nothing but the signature can give the change away.
  tampered[tampered.size() / 2] ^= 0x20;
  write_file(servers->root / "tampered.msi", tampered);
  const std::string good = base64_encode(fixture("package.msi.minisig"));
  struct Case {
    std::string name, signature, path, error;
  };
  // Each case spoils one thing and leaves the rest usable, so the message names the check that
  // stopped it. The Linux case is refused for the platform its signature names, and the case that
  // is not Base64 passes the signature text on without encoding it.
  const Case cases[] = {
      {"signed with another key", base64_encode(fixture("package.msi.second.minisig")),
       "/brindle-0.3.0-windows-x86_64.msi", "The update was signed with another key"},
      {"tampered package", good, "/tampered.msi",
       "The update package does not match its signature"},
      {"signed for Linux", base64_encode(fixture("package.msi.linux.minisig")),
       "/brindle-0.3.0-windows-x86_64.msi",
       "The update package is signed for linux-x86_64, not for windows-x86_64"},
      {"missing package", good, "/missing.msi",
       "Download request failed with status: 404 Not Found"},
      {"signature not Base64", fixture("package.msi.minisig"), "/brindle-0.3.0-windows-x86_64.msi",
       "The update manifest's signature is not a minisign signature"},
      {"redirect to http", good, "/to-http/brindle-0.3.0-windows-x86_64.msi",
       "The update server redirected to an address that is not https"},
  };
  for (const Case& c : cases) {
    offer(c.signature, c.path);
    const Answer answer = updater(settings())->install_update();
    EXPECT_FALSE(answer.ok) << c.name;
    EXPECT_TRUE(answer.error().starts_with(c.error)) << c.name << ": " << answer.error();
    EXPECT_TRUE(started.empty()) << c.name;
    EXPECT_TRUE(restarted.empty()) << c.name;
    // Looked at after every case, so a folder left by one cannot be blamed on the next. It holds
    // for the failures before the download and for those after it.
    EXPECT_EQ(package_folders(packages), std::set<std::string>{}) << c.name << ": nothing left";
  }
}

TEST_F(WindowsUpdates, AnInstallerThatCannotStartLeavesNothing) {
  offer(base64_encode(fixture("package.msi.minisig")));
  // The package is good and verified, so only the start fails. Its text must come back unchanged,
  // the program must not restart, and the package must be removed, because no installer is left to
  // need it.
  start_answer = "Could not start the installer: stand-in";
  EXPECT_EQ(updater(settings())->install_update().error(),
            "Could not start the installer: stand-in");
  EXPECT_TRUE(restarted.empty());
  EXPECT_EQ(package_folders(packages), std::set<std::string>{});
}

TEST_F(WindowsUpdates, LeftoversAreClearedAndOneInstallRunsAtATime) {
  offer(base64_encode(fixture("package.msi.minisig")));
  // What earlier installs left: a package the installer has finished with,
  // and one it still reads (open, so it stays). Look-alikes stay too.
  write_file(packages / "update-Done0001" / "brindle-update.msi", "installed already");
  write_file(packages / "update-Busy0002" / "brindle-update.msi", "being installed");
  write_file(packages / "update-short" / "file", "not ours");
  write_file(packages / "elsewhere" / "file", "not ours");
  // Opened without sharing deletion, as by an installer still reading it. The file cannot be
  // deleted, so its folder cannot be removed either.
  HANDLE busy = CreateFileW((packages / "update-Busy0002" / "brindle-update.msi").c_str(),
                            GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(busy, INVALID_HANDLE_VALUE);

  // Another copy of the program installing holds the lock.
  {
    // A share mode of zero shuts out every other open while this handle lives. OPEN_ALWAYS creates
    // the file, as no install has run here yet.
    HANDLE lock = CreateFileW((packages / "lock").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                              OPEN_ALWAYS, 0, nullptr);
    ASSERT_NE(lock, INVALID_HANDLE_VALUE);
    EXPECT_EQ(updater(settings())->install_update().error(),
              "Another copy of Brindle is installing an update");
    // The lock lasts as long as the handle, so closing it is what lets the install below go ahead.
    // The file itself may stay.
    CloseHandle(lock);
    EXPECT_TRUE(started.empty());
  }

  EXPECT_EQ(updater(settings())->install_update().error(), "restart hook ran");
  // Held until the install is over, so that the file is in use during the clear-out.
  CloseHandle(busy);
  ASSERT_EQ(started.size(), 1u);
  const std::string installing = started[0].package.parent_path().filename().string();
  // Done0001 is gone. The busy folder, the look-alike and the package now being installed remain.
  EXPECT_EQ(package_folders(packages),
            (std::set<std::string>{"update-Busy0002", "update-short", installing}));
  // package_folders lists only names that begin with update-, so this one has to be checked by
  // itself.
  EXPECT_TRUE(fs::exists(packages / "elsewhere" / "file"));
}

// The installer's own process keeps the package sealed after this program
// has closed its handle, for as long as it runs. A stand-in program that
// waits a few seconds takes msiexec's place.
TEST_F(WindowsUpdates, TheStartedInstallerHoldsThePackage) {
  offer(base64_encode(fixture("package.msi.minisig")));
  InstallLayout l = layout();
  l.start_installer = [this](const InstallerLaunch& launch) {
    started.push_back({launch, {}, {}, {}, 0, 0, 0});
    InstallerLaunch stand_in = launch;
    stand_in.program = windows::msiexec_path().parent_path() / "cmd.exe";
    stand_in.command_line =
        "\"" + utf8(stand_in.program.native()) + "\" /c ping -n 4 127.0.0.1 >nul";
    // This time the real start function is used, since handing the handle to the new process is
    // what the test is about.
    return windows::start_installer_process(stand_in);
  };
  // Built directly, because updater() would take a new layout() with the recording start.
  SignedUpdater signed_updater(settings(), l, [](const fs::path&) { return std::string("ended"); });
  EXPECT_EQ(signed_updater.install_update().error(), "ended");
  ASSERT_EQ(started.size(), 1u);
  const std::string& line = started[0].launch.command_line;
  const fs::path package = utf16(
      line.substr(line.find(" /i \"") + 5, line.rfind("\" /passive") - line.find(" /i \"") - 5));

  // This program holds no handle to it now; the stand-in does.
  EXPECT_EQ(
      open_error(package, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE),
      static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  EXPECT_EQ(open_error(package, GENERIC_READ, FILE_SHARE_READ), static_cast<DWORD>(ERROR_SUCCESS));
  // Once the stand-in has ended, the file is free again.
  DWORD error = ERROR_SHARING_VIOLATION;
  // Waits for at most 300 times 100 milliseconds, or 30 seconds, and stops at the first answer
  // that is not a sharing violation, so a slow machine does not fail the test.
  for (int i = 0; i < 300 && error == ERROR_SHARING_VIOLATION; ++i) {
    Sleep(100);
    error = open_error(package, GENERIC_WRITE, FILE_SHARE_READ);
  }
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_SUCCESS));
  // Holding and releasing the package has left its bytes as they were.
  EXPECT_EQ(read_file(package), fixture("package.msi"));
}

// Works on text alone, so none of these paths need to exist on the machine.
TEST(WindowsInstaller, CommandLineQuotesOnlyWhatItCan) {
  const fs::path msiexec = L"C:\\Windows\\system32\\msiexec.exe";
  struct Case {
    std::wstring package;
    std::optional<std::string> line;
  };
  const Case cases[] = {
      {L"C:\\Users\\Sam\\AppData\\Local\\Brindle\\updates\\update-a1B2c3D4\\brindle-update.msi",
       "\"C:\\Windows\\system32\\msiexec.exe\" /i "
       "\"C:\\Users\\Sam\\AppData\\Local\\Brindle\\updates"
       "\\update-a1B2c3D4\\brindle-update.msi\" /passive"},
      {L"C:\\Users\\Zo\u00eb Smith\\p.msi",
       "\"C:\\Windows\\system32\\msiexec.exe\" /i \"C:\\Users\\Zo\xc3\xab Smith\\p.msi\" /passive"},
      {L"C:\\Users\\\u5c71\u7530\\p.msi",
       "\"C:\\Windows\\system32\\msiexec.exe\" /i \"C:\\Users\\\xe5\xb1\xb1\xe7\x94\xb0\\p.msi\" "
       "/passive"},
      // Text that would end the quoted argument or start another is refused.
      {L"C:\\a\" /quiet TARGETDIR=\"C:\\x\\p.msi", std::nullopt},
      {L"C:\\a\nb\\p.msi", std::nullopt},
      {std::wstring(L"C:\\a") + wchar_t(0xD800) + L"\\p.msi", std::nullopt},  // half a pair
      {L"", std::nullopt},
  };
  // The path with half a pair has no UTF-8 form, so the message needs a text to fall back on.
  for (const Case& c : cases)
    EXPECT_EQ(windows::msiexec_command_line(msiexec, c.package), c.line)
        << brindle::windows::to_utf8(c.package).value_or("(not UTF-16)");
}

TEST(WindowsInstaller, KnowsTheRunningProgram) {
  const fs::path exe = running_program();
  EXPECT_TRUE(exe.is_absolute()) << exe.string();
  EXPECT_EQ(exe.extension(), ".exe");
  const InstallLayout here = running_install_layout();
  // Folder and program are kept apart in the layout, and joining them must give the running
  // program's path again, or the restart would look for it elsewhere.
  EXPECT_EQ(here.root / here.program, exe);
  EXPECT_EQ(windows::default_package_folder().filename(), "updates");
  EXPECT_EQ(windows::default_package_folder().parent_path().filename(), "app.sandpiper.Brindle");
}

}  // namespace
}  // namespace brindle::update
