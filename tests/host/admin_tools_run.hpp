#pragma once
// Runs an administrator's command as the launcher would, with its input and
// output in strings.

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "host/admin_tools.hpp"

namespace brindle::host {

struct Ran {
  int code;  // -1: not a command of these
  std::string out, err;
};

inline Ran run(const std::vector<std::string>& arguments, const std::string& input = "") {
  std::istringstream in(input);
  std::ostringstream out, err;
  const std::optional<int> code = run_admin_tool(arguments, PinInput{in, false}, out, err);
  return {code.value_or(-1), out.str(), err.str()};
}

}  // namespace brindle::host
