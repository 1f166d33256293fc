#pragma once
// The program's command-line options. Read by the launcher before the web
// engine is loaded, so that --help, --version and a mistyped option are
// answered at once, without a window.

#include <optional>
#include <string>
#include <vector>

namespace brindle::host {

struct Options {
  // The window is the child's whole session: full screen, and closing it
  // asks for the parent's PIN.
  bool kiosk = false;
};

// What the command line asks for: start with these options, or print `text`
// (to stdout when the exit code is 0, else to stderr) and end with `exit_code`.
struct ParsedOptions {
  std::optional<Options> start;
  std::string text;
  int exit_code = 0;
};

ParsedOptions parse_options(const std::vector<std::string>& arguments);
ParsedOptions parse_options(int argc, char** argv);

// Prints an answer that is not a start; returns its exit code.
int print_answer(const ParsedOptions& parsed);

}  // namespace brindle::host
