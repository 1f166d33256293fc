/*
 * Restarts the program by replacing the running process with the given file, handing over the
 * arguments this process was started with.
 */
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

#include "update/updater.hpp"

namespace brindle::update {

std::string restart_by_exec(const std::filesystem::path& program) {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string cmdline((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> args;
  // Arguments end in a NUL: "app\0-v\0" gives "app" and "-v".
  for (size_t start = 0; start < cmdline.size();) {
    size_t end = cmdline.find('\0', start);
    if (end == std::string::npos) end = cmdline.size();
    args.emplace_back(cmdline, start, end - start);
    start = end + 1;
  }
  if (args.empty()) args.push_back(program.string());
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  // execv needs a closing null; the pointers lead into args, which must not change now.
  argv.push_back(nullptr);
  ::execv(program.c_str(), argv.data());
  // Reached only when execv failed.
  return "The update was installed, but the program could not be restarted: " +
         std::generic_category().message(errno);
}

}  // namespace brindle::update
