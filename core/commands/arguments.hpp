#pragma once
// Decoding of a command's JSON arguments, with the bridge's own texts for a
// missing key or a value of the wrong type.

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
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

struct DecodedArgs {
  std::vector<ArgValue> values;  // in the order of the specs

  const std::string& text(std::size_t i) const { return std::get<std::string>(values[i]); }
  bool flag(std::size_t i) const { return std::get<bool>(values[i]); }
  const std::optional<std::string>& optional_text(std::size_t i) const {
    return std::get<std::optional<std::string>>(values[i]);
  }
  std::uint64_t number(std::size_t i) const { return std::get<std::uint64_t>(values[i]); }
};

// Decodes `args` in the order of `specs`, else the bridge's text. Keys that
// no spec names are ignored; a missing string_or_null key counts as null.
Result<DecodedArgs> decode_args(std::string_view command, const std::vector<ArgSpec>& specs,
                                const Json& args);

}  // namespace brindle
