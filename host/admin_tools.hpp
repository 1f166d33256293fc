#pragma once
// The two commands for whoever runs the computers: checking a policy file
// as the program would read it, and making the hash of a parent PIN for it.
// Answered by the launcher, without a window or the web engine.

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace brindle::host {

// Where --hash-pin reads the PIN; a terminal has its echo turned off.
struct PinInput {
  std::istream& in;
  bool terminal = false;  // ask twice, with prompts on `err`
};

// Runs --check-policy [FILE] or --hash-pin when the arguments (without the
// program's name) ask for one, and returns the exit code: 0 done, 1 the file
// is not a policy the program would use or the PIN is not 4 to 8 digits,
// 2 a usage error. Nothing when they ask for neither.
std::optional<int> run_admin_tool(const std::vector<std::string>& arguments, PinInput input,
                                  std::ostream& out, std::ostream& err);

// The same, on this process's standard streams.
std::optional<int> run_admin_tool(int argc, char** argv);

}  // namespace brindle::host
