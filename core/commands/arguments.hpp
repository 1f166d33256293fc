#pragma once
// Decoding of a command's JSON arguments, with the bridge's own texts for a
// missing key or a value of the wrong type.

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "core/commands/answer.hpp"
#include "core/errors/result.hpp"

namespace brindle {

enum class ArgType { string, boolean, string_or_null, whole_number };

struct ArgSpec {
  std::string_view key;
  ArgType type;
};

// One decoded argument.
using ArgValue = std::variant<std::string, bool, std::optional<std::string>, std::uint64_t>;

// The arguments by the keys of their specs. Asking for a key the command
// does not declare, or as another type, is a fault in the command's own code
// and throws std::logic_error.
struct DecodedArgs {
  std::vector<std::pair<std::string_view, ArgValue>> values;  // in the order of the specs

  const std::string& text(std::string_view key) const;
  bool flag(std::string_view key) const;
  const std::optional<std::string>& optional_text(std::string_view key) const;
  std::uint64_t number(std::string_view key) const;

 private:
  template <typename T>
  const T& get(std::string_view key) const;
};

// Decodes `args` in the order of `specs`, else the bridge's text. Keys that
// no spec names are ignored; a missing string_or_null key counts as null.
Result<DecodedArgs> decode_args(std::string_view command, const std::vector<ArgSpec>& specs,
                                const Json& args);

}  // namespace brindle
