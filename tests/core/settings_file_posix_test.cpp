// What the settings file is on Linux: its mode, its owner when root saves,
// a pipe in its place, and two processes saving at once.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/store/settings_file.hpp"
#include "tests/core/racing_states.hpp"
#include "tests/support/temp_dir.hpp"

namespace brindle {
namespace {

using testing::TempDir;

TEST(SettingsFile, ASavedFileIsTheOwnersAlone) {
  TempDir tmp;
  const auto path = tmp.path() / "brindle.json";
  Data d;
  d.pin_hash = "h";
  ASSERT_TRUE(save_settings(path, d));
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(SettingsFile, APipeInTheFilesPlaceIsRefusedWithoutWaiting) {
  TempDir tmp;
  const auto path = tmp.path() / "brindle.json";
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  const LoadedSettings loaded = load_settings(path);
  EXPECT_EQ(loaded.data, Data{});
  ASSERT_TRUE(loaded.unreadable);
  EXPECT_EQ(*loaded.unreadable,
            "the settings file " + path.string() + " cannot be read (not a regular file)");
}

// A copy run as root replaces a user's file with one the user can still
// read: the owner and group stay, the mode stays owner-only.
TEST(SettingsFile, RootKeepsTheOwnerOfAnotherUsersFile) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the file to another user";
  TempDir tmp;
  const auto path = tmp.path() / "brindle.json";
  ASSERT_TRUE(save_settings(path, {}));
  ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
  Data d;
  d.language = "de";
  ASSERT_TRUE(save_settings(path, d));
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 65534u);
  EXPECT_EQ(st.st_gid, 65534u);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(load_settings(path).data, d);
  // A new file stays root's own.
  const auto fresh = tmp.path() / "fresh" / "brindle.json";
  ASSERT_TRUE(save_settings(fresh, d));
  ASSERT_EQ(::stat(fresh.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 0u);
}

// Two copies of the program saving the same file at once while a third
// starts again and again: every load finds one complete state, never a torn
// or an empty file. (Which copy's save lands last is not decided.)
TEST(SettingsFile, TwoCopiesSavingAtOnceNeverTearTheFile) {
  TempDir tmp;
  const auto path = tmp.path() / "brindle.json";
  const std::array<Data, 2> states = testing::racing_states();
  ASSERT_TRUE(save_settings(path, states[0]));

  // Each copy reports on the pipe when it has saved once, then saves until
  // killed, counting its failed saves where the test can read them.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  void* shared = ::mmap(nullptr, 2 * sizeof(int), PROT_READ | PROT_WRITE,
                        MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(shared, MAP_FAILED);
  volatile int* failed_saves = static_cast<int*>(shared);
  pid_t copies[2];
  for (int copy = 0; copy < 2; ++copy) {
    failed_saves[copy] = 0;
    copies[copy] = ::fork();
    ASSERT_GE(copies[copy], 0);
    if (copies[copy] == 0) {
      ::close(ready[0]);
      for (long saves = 0;; ++saves) {
        if (!save_settings(path, states[copy])) failed_saves[copy] = failed_saves[copy] + 1;
        if (saves == 0 && ::write(ready[1], "s", 1) != 1) ::_exit(1);
      }
    }
  }
  ::close(ready[1]);
  char byte;
  for (int copy = 0; copy < 2; ++copy) ASSERT_EQ(::read(ready[0], &byte, 1), 1);

  int loads = 0, torn = 0, seen[2] = {0, 0};
  // Enough loads to meet both copies' content many times; a bound on loads,
  // not on time, so a slow machine takes longer rather than failing.
  while (loads < 100000 && (loads < 2000 || seen[0] < 50 || seen[1] < 50)) {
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
  for (int copy = 0; copy < 2; ++copy) {
    int status = 0;
    ::kill(copies[copy], SIGKILL);
    ::waitpid(copies[copy], &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status)) << "copy " << copy << " stopped saving on its own";
    EXPECT_EQ(failed_saves[copy], 0) << "copy " << copy;
  }
  ::munmap(shared, 2 * sizeof(int));
  ::close(ready[0]);
  EXPECT_EQ(torn, 0) << "of " << loads << " loads";
  EXPECT_GE(seen[0], 50);
  EXPECT_GE(seen[1], 50);
}

}  // namespace
}  // namespace brindle
