// Brindle: a calm browser that only opens the sites you saved.
//
// The Windows launcher. It takes its arguments as Windows gives them, in
// UTF-16, and hands them as UTF-8 to the same option parser and
// administrator's commands as on Linux. The window is not part of this
// build yet, so a start says so in the program's own words.

#include <iostream>
#include <string>
#include <vector>

#include "host/admin_tools.hpp"
#include "host/config.hpp"
#include "host/options.hpp"
#include "host/windows/console_output.hpp"
#include "host/windows/utf16.hpp"

namespace {

int could_not_start(const std::string& reason) {
  std::cerr << brindle::config::kProductName << " could not start: " << reason << std::endl;
  return 1;
}

}  // namespace

int wmain(int argc, wchar_t** wide_argv) {
  const brindle::windows::ConsoleOutput console;
  std::vector<std::string> arguments;
  for (int i = 0; i < argc; ++i) {
    auto argument = brindle::windows::to_utf8(wide_argv[i] != nullptr ? wide_argv[i] : L"");
    if (!argument) {
      // Only an unpaired surrogate gets here; changed, a file name would
      // name another file.
      std::cerr << "brindle: argument " << i << " is not valid Unicode text" << std::endl;
      return 2;
    }
    arguments.push_back(std::move(*argument));
  }
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  if (const auto tool = brindle::host::run_admin_tool(argc, argv.data())) return *tool;
  const brindle::host::ParsedOptions options = brindle::host::parse_options(argc, argv.data());
  if (!options.start) return brindle::host::print_answer(options);
  return could_not_start("the window is not part of this build for Windows");
}
