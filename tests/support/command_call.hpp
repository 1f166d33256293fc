#pragma once
// One command as the interface page calls it, with the answer it replied.

#include <string_view>
#include <utility>

#include "core/commands/command_layer.hpp"

namespace brindle::testing {

inline Answer call(CommandLayer& layer, std::string_view name, const Json& args = Json::object(),
                   std::string_view caller = "ui") {
  Answer out{false, "no reply"};
  layer.invoke(name, args, caller, [&](Answer a) { out = std::move(a); });
  return out;
}

}  // namespace brindle::testing
