// The shipped restart: the installed program replaces this process.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "test_support.hpp"
#include "update/updater.hpp"

namespace brindle::update {
namespace {

using namespace test;

TEST(Restart, ExecutesTheProgramWithTheSameArguments) {
  TempDir dir;
  fs::path program = dir.path() / "brindle";
  fs::path seen = dir.path() / "arguments";
  write_file(program, "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]' \"$a\"; done > '" +
                          seen.string() + "'\n");
  fs::permissions(program, fs::perms(0755));

  pid_t pid = fork();
  if (pid == 0) {
    restart_by_exec(program);
    // _exit skips the exit handlers and buffered output copied from the parent. The status 99 then
    // fails the assertion below.
    _exit(99);  // only when the restart failed
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  std::string cmdline = read_file("/proc/self/cmdline");
  std::string expected;
  // The arguments are separated and ended by NUL bytes. Starting after the first NUL skips the
  // program's name, which "$@" leaves out too: "test\0-a\0b\0" becomes "[-a][b]".
  for (size_t i = cmdline.find('\0') + 1; i < cmdline.size();) {
    size_t end = cmdline.find('\0', i);
    expected += "[" + cmdline.substr(i, end - i) + "]";
    i = end + 1;
  }
  EXPECT_EQ(read_file(seen), expected);
}

// Called without a fork, since a failed exec returns to its caller.
TEST(Restart, ReportsAProgramThatCannotStart) {
  EXPECT_EQ(restart_by_exec("/nonexistent/brindle"),
            "The update was installed, but the program could not be restarted: "
            "No such file or directory");
}

TEST(Restart, FindsTheFolderOfTheRunningProgram) {
  fs::path exe = fs::read_symlink("/proc/self/exe");
  // For a test binary /x/bin/t this is "bin/t", and the root found must be /x.
  fs::path program = exe.parent_path().filename() / exe.filename();
  EXPECT_EQ(running_install_layout(program).root, exe.parent_path().parent_path());
  EXPECT_EQ(running_install_layout(program).program, program);
  // The test binary does not lie at bin/brindle, so no root is found.
  EXPECT_EQ(running_install_layout("bin/brindle").root, fs::path());
}

}  // namespace
}  // namespace brindle::update
