#pragma once
// What a command answers: a JSON value, or a failure string.

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>

namespace brindle {

// Object members keep the order in which they are written.
using Json = nlohmann::ordered_json;

struct Answer {
  bool ok = true;
  Json value;  // the result, or the failure string

  static Answer success(Json v = nullptr) { return {true, std::move(v)}; }
  static Answer failure(std::string_view text) { return {false, Json(std::string(text))}; }

  // The failure text; empty for a success.
  std::string error() const { return ok ? std::string() : value.get<std::string>(); }
};

}  // namespace brindle
