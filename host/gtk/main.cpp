// Brindle: a calm browser that only opens the sites you saved.
//
// This launcher loads the window module, which brings in the web engine. If
// that fails - the engine is not installed, or one of its libraries is
// missing or broken - the program says so in its own words.

#include <dlfcn.h>

#include <filesystem>
#include <iostream>
#include <string>

#include "host/admin_tools.hpp"
#include "host/config.hpp"
#include "host/options.hpp"

namespace {

constexpr const char* kModule = "libbrindle-window.so";

int could_not_start(const std::string& reason) {
  std::cerr << brindle::config::kProductName << " could not start: " << reason << std::endl;
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (const auto tool = brindle::host::run_admin_tool(argc, argv)) return *tool;
  const brindle::host::ParsedOptions options = brindle::host::parse_options(argc, argv);
  if (!options.start) return brindle::host::print_answer(options);
  std::error_code ec;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return could_not_start("its own location cannot be read (" + ec.message() + ")");
  // Beside the program in a build folder; in lib/brindle when installed.
  const std::filesystem::path places[] = {
      program.parent_path() / kModule,
      program.parent_path() / BRINDLE_MODULE_DIR_FROM_BIN / kModule,
  };
  std::string why = std::string(kModule) + " is missing";
  for (const std::filesystem::path& place : places) {
    if (!std::filesystem::exists(place, ec)) continue;
    void* module = dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
      const char* error = dlerror();
      why = error != nullptr ? error : "unknown error";
      break;
    }
    using Entry = int (*)(int, char**);
    auto entry = reinterpret_cast<Entry>(dlsym(module, "brindle_window_main"));
    if (entry == nullptr) {
      why = std::string(kModule) + " is not this version's window";
      break;
    }
    return entry(argc, argv);
  }
  return could_not_start("the web engine could not be loaded (" + why + ")");
}
