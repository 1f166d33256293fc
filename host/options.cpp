#include "host/options.hpp"

#include <iostream>

#include "core/policy/policy_file.hpp"
#include "core/store/path_text.hpp"
#include "host/config.hpp"

namespace brindle::host {

namespace {

constexpr const char* kUsage = "usage: brindle [--kiosk] [--help] [--version]";

std::string help_text() {
  return std::string(config::kDescription) + "\n\n" + kUsage +
         "\n\n"
         "  --kiosk    fill the screen; closing the window asks for the parent's PIN\n"
         "  --check-policy [FILE]  check a system policy file (" +
         path_text(policy::system_policy_file()) + ")\n"
         "  --hash-pin             read a PIN on standard input; print its hash for the policy\n"
         "  --help     show this help and end\n"
         "  --version  show the version and end\n";
}

}  // namespace

ParsedOptions parse_options(const std::vector<std::string>& arguments) {
  Options options;
  for (const std::string& argument : arguments) {
    if (argument == "--kiosk") {
      options.kiosk = true;
    } else if (argument == "--help" || argument == "-h") {
      return {std::nullopt, help_text(), 0};
    } else if (argument == "--version") {
      return {std::nullopt,
              std::string(config::kProductName) + " " + std::string(config::kVersion) + "\n", 0};
    } else {
      // Addresses and files are not taken either: the child's sites are the
      // saved ones only.
      const std::string what = argument.starts_with("-") ? "unknown option" : "unexpected argument";
      return {std::nullopt, "brindle: " + what + " '" + argument + "'\n" + kUsage + "\n", 2};
    }
  }
  return {options, "", 0};
}

ParsedOptions parse_options(int argc, char** argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i] != nullptr ? argv[i] : "");
  return parse_options(arguments);
}

int print_answer(const ParsedOptions& parsed) {
  (parsed.exit_code == 0 ? std::cout : std::cerr) << parsed.text << std::flush;
  return parsed.exit_code;
}

}  // namespace brindle::host
