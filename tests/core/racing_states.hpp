#pragma once
// Two settings states of different sizes, for the tests that save them from
// two writers at once and check that every load finds one of them whole.

#include <array>
#include <string>

#include "core/store/settings_file.hpp"

namespace brindle::testing {

inline std::array<Data, 2> racing_states() {
  std::array<Data, 2> states;
  for (int copy = 0; copy < 2; ++copy) {
    for (int i = 0; i < 150 + 50 * copy; ++i) {
      const std::string host = "c" + std::to_string(copy) + "s" + std::to_string(i) + ".example";
      states[copy].sites.push_back({"Site " + std::to_string(i), "https://" + host + "/", host});
    }
    states[copy].pin_hash = "$argon2id$copy" + std::to_string(copy);
  }
  return states;
}

}  // namespace brindle::testing
