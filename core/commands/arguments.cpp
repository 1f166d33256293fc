/*
 * Checks a command's JSON arguments against its specs and keeps the converted values, which the
 * typed getters look up by key. The first missing or mistyped key ends the decoding with a failure
 * text, so a result that does come out holds one entry for each spec, in the variant alternative
 * that its type calls for. The entries keep views of the spec keys, so the key text must outlive
 * them.
 */
#include "core/commands/arguments.hpp"

#include <stdexcept>

namespace brindle {

namespace {

std::string_view type_name(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return "a boolean";
    case Json::value_t::string: return "a string";
    case Json::value_t::array: return "an array";
    case Json::value_t::object: return "an object";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float: return "a number";
    default: return "an unsupported value";
  }
}

std::string_view wanted(ArgType type) {
  switch (type) {
    case ArgType::string: return "a string";
    case ArgType::boolean: return "a boolean";
    case ArgType::string_or_null: return "a string or null";
    case ArgType::whole_number: return "a whole number";
  }
  return "";
}

// Gives texts such as: invalid arguments for command 'check_pin': 'pin' is missing.
std::string text_of(std::string_view command, std::string_view key, std::string_view problem) {
  return "invalid arguments for command '" + std::string(command) + "': '" + std::string(key) +
         "' " + std::string(problem);
}

}  // namespace

template <typename T>
const T& DecodedArgs::get(std::string_view key) const {
  for (const auto& [name, value] : values) {
    if (name != key) continue;
    // The stored alternative must match exactly. A string_or_null argument is held as an optional
    // even when text was sent, so reading it with text() throws; optional_text() is the getter for
    // it.
    if (const T* found = std::get_if<T>(&value)) return *found;
    throw std::logic_error("argument '" + std::string(key) + "' is read as another type");
  }
  throw std::logic_error("no argument '" + std::string(key) + "'");
}

// The reference points into values, so it lasts only as long as this object and its list stay as
// they are.
const std::string& DecodedArgs::text(std::string_view key) const { return get<std::string>(key); }
bool DecodedArgs::flag(std::string_view key) const { return get<bool>(key); }
const std::optional<std::string>& DecodedArgs::optional_text(std::string_view key) const {
  return get<std::optional<std::string>>(key);
}
std::uint64_t DecodedArgs::number(std::string_view key) const { return get<std::uint64_t>(key); }

Result<DecodedArgs> decode_args(std::string_view command, const std::vector<ArgSpec>& specs,
                                const Json& args) {
  if (!args.is_object()) {
    return Result<DecodedArgs>::failure("invalid arguments for command '" + std::string(command) +
                                        "': expected an object, got " +
                                        std::string(type_name(args)));
  }
  DecodedArgs out;
  for (const ArgSpec& spec : specs) {
    const auto found = args.find(std::string(spec.key));
    if (found == args.end()) {
      if (spec.type == ArgType::string_or_null) {
        // An entry is added even for a missing key, because optional_text() throws when it finds
        // none.
        out.values.emplace_back(spec.key, std::optional<std::string>());
        continue;
      }
      return Result<DecodedArgs>::failure(text_of(command, spec.key, "is missing"));
    }
    const Json& value = *found;
    if (spec.type == ArgType::string && value.is_string()) {
      out.values.emplace_back(spec.key, value.get<std::string>());
    } else if (spec.type == ArgType::boolean && value.is_boolean()) {
      out.values.emplace_back(spec.key, value.get<bool>());
    } else if (spec.type == ArgType::whole_number && value.is_number_unsigned()) {
      out.values.emplace_back(spec.key, value.get<std::uint64_t>());
    } else if (spec.type == ArgType::whole_number && value.is_number_integer() &&
               value.get<std::int64_t>() >= 0) {
      // Parsed JSON holds non-negative integers as unsigned, but a Json value made from a C++ int
      // is signed, so a signed 5 is taken here. The test for zero or more keeps the cast from
      // turning -1 into a huge number; -1 and 5.0 both end in the failure below.
      out.values.emplace_back(spec.key, static_cast<std::uint64_t>(value.get<std::int64_t>()));
    } else if (spec.type == ArgType::string_or_null && (value.is_string() || value.is_null())) {
      out.values.emplace_back(spec.key, value.is_null()
                                            ? std::optional<std::string>()
                                            : std::optional<std::string>(value.get<std::string>()));
    } else {
      return Result<DecodedArgs>::failure(text_of(
          command, spec.key,
          "must be " + std::string(wanted(spec.type)) + ", not " + std::string(type_name(value))));
    }
  }
  return out;
}

}  // namespace brindle
