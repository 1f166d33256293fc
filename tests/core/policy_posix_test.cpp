// Trust in the policy file on Linux: root's own file in root's own folder,
// writable by root alone, and no links.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "core/policy/policy_file.hpp"
#include "tests/support/temp_dir.hpp"

namespace brindle::policy {
namespace {

bool running_as_root() { return ::geteuid() == 0; }

constexpr const char* kGood = R"({"sites": [{"url": "school.example"}]})";

// Nothing of a file that is not applied is used, and each says why: a file
// that no one but root could have written but that is no policy locks what
// a policy could lock; any other leaves the account as it was.
void expect_in_force(const Loaded& loaded) {
  const Policy used = in_force(loaded);
  if (loaded.state == State::applied) {
    EXPECT_FALSE(used.sites.empty());
    EXPECT_FALSE(notice(used));
    return;
  }
  EXPECT_TRUE(used.sites.empty());
  EXPECT_FALSE(used.pin_hash);
  EXPECT_EQ(used.local_sites, loaded.state != State::invalid);
  EXPECT_EQ(used.kiosk, loaded.state == State::invalid ? std::optional<bool>(true) : std::nullopt);
  EXPECT_EQ(notice(used).has_value(), loaded.state != State::absent);
}

struct TrustCase {
  const char* what;
  // Changes a good folder and file into the case.
  std::function<void(const std::filesystem::path& folder, const std::filesystem::path& file)> make;
  State state;
  const char* reason;  // a part of the reason when ignored
};

TEST(PolicyTrust, OnlyARootOwnedRegularFileInARootOwnedFolderWritableByRootIsUsed) {
  if (!running_as_root()) GTEST_SKIP() << "the trust checks need real chown: run as root (CI does)";
  namespace fs = std::filesystem;
  const std::vector<TrustCase> cases = {
      {"good", [](auto&, auto&) {}, State::applied, ""},
      {"missing file", [](auto&, auto& file) { fs::remove(file); }, State::absent, ""},
      {"missing folder", [](auto& folder, auto&) { fs::remove_all(folder); }, State::absent, ""},
      {"file is a link",
       [](auto& folder, auto& file) {
         fs::rename(file, folder / "real.json");
         fs::create_symlink(folder / "real.json", file);
       },
       State::ignored, "is a link"},
      {"folder is a link",
       [](auto& folder, auto&) {
         fs::rename(folder, folder.string() + "-real");
         fs::create_directory_symlink(folder.string() + "-real", folder);
       },
       State::ignored, "is a link"},
      {"file of another owner", [](auto&, auto& file) { ASSERT_EQ(::chown(file.c_str(), 65534, 0), 0); },
       State::ignored, "is not owned by root"},
      {"folder of another owner", [](auto& folder, auto&) { ASSERT_EQ(::chown(folder.c_str(), 65534, 0), 0); },
       State::ignored, "folder"},
      {"group-writable file", [](auto&, auto& file) { ::chmod(file.c_str(), 0664); }, State::ignored,
       "can be written by users other than root"},
      {"world-writable file", [](auto&, auto& file) { ::chmod(file.c_str(), 0646); }, State::ignored,
       "can be written"},
      {"group-writable folder", [](auto& folder, auto&) { ::chmod(folder.c_str(), 0775); }, State::ignored,
       "the folder"},
      {"world-writable folder", [](auto& folder, auto&) { ::chmod(folder.c_str(), 01777); }, State::ignored,
       "the folder"},
      {"a folder in the file's place",
       [](auto&, auto& file) {
         fs::remove(file);
         fs::create_directory(file);
       },
       State::ignored, "not a regular file"},
      {"a pipe in the file's place",
       [](auto&, auto& file) {
         fs::remove(file);
         ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0);
       },
       State::ignored, "not a regular file"},
      {"trusted but of a wrong type",
       [](auto&, auto& file) { testing::write_file(file, R"({"kiosk": 1})"); }, State::invalid, ""},
      {"trusted but not JSON",
       [](auto&, auto& file) { testing::write_file(file, "{\n  \"sites\": [\n}"); }, State::invalid, ""},
      {"trusted but empty", [](auto&, auto& file) { testing::write_file(file, ""); }, State::invalid, ""},
      {"too large",
       [](auto&, auto& file) { testing::write_file(file, std::string(kMaxPolicyBytes + 1, ' ')); },
       State::invalid, ""},
  };
  for (const TrustCase& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TempDir temp;
    const fs::path folder = temp.path() / "brindle";
    const fs::path file = folder / kFileName;
    fs::create_directory(folder);
    ::chmod(folder.c_str(), 0755);
    testing::write_file(file, kGood);
    ::chmod(file.c_str(), 0644);
    c.make(folder, file);
    const Loaded loaded = read_policy(file);
    EXPECT_EQ(loaded.state, c.state) << loaded.reason;
    EXPECT_NE(loaded.reason.find(c.reason), std::string::npos) << loaded.reason;
    expect_in_force(loaded);
  }
}

// Root reads anything, so what a user cannot read is read by another user,
// as a child's account would read it. Root's file that the user cannot read
// is root's mistake, not a way around the policy: it fails closed. A
// folder the user may pass through but not list is enough to read it.
TEST(PolicyTrust, WhatTheUserCannotReadOfRootsFailsClosedAndSaysSo) {
  if (!running_as_root()) GTEST_SKIP() << "needs root to read as another user";
  struct Case {
    const char* what;
    mode_t folder_mode, file_mode;
    uid_t file_owner;
    State state;
    const char* reason;
  };
  const std::vector<Case> cases = {
      {"root's file, readable by root alone", 0755, 0600, 0, State::invalid,
       "policy.json cannot be read (Permission denied)"},
      {"root's folder, open to root alone", 0700, 0644, 0, State::invalid,
       "cannot be read (Permission denied)"},
      {"root's folder that others may pass but not list", 0711, 0644, 0, State::applied, ""},
      {"another user's file that the user cannot read", 0755, 0600, 1234, State::ignored,
       "is not owned by root"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TempDir temp;
    ::chmod(temp.path().c_str(), 0755);
    const std::filesystem::path folder = temp.path() / "brindle";
    std::filesystem::create_directory(folder);
    const std::filesystem::path file = folder / kFileName;
    testing::write_file(file, kGood);
    ASSERT_EQ(::chown(file.c_str(), c.file_owner, 0), 0);
    ::chmod(file.c_str(), c.file_mode);
    ::chmod(folder.c_str(), c.folder_mode);
    int pipe_fds[2];
    ASSERT_EQ(::pipe(pipe_fds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(pipe_fds[0]);
      if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
      const Loaded loaded = read_policy(file);
      const std::string answer = std::to_string(static_cast<int>(loaded.state)) + " " + loaded.reason +
                                 (loaded.parsed.errors.empty() ? "" : loaded.parsed.errors.front());
      (void)!::write(pipe_fds[1], answer.data(), answer.size());
      ::_exit(0);
    }
    ::close(pipe_fds[1]);
    std::string answer;
    char buffer[512];
    for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;) answer.append(buffer, n);
    ::close(pipe_fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(answer.substr(0, 1), std::to_string(static_cast<int>(c.state))) << answer;
    EXPECT_NE(answer.find(c.reason), std::string::npos) << answer;
  }
}

}  // namespace
}  // namespace brindle::policy
