// libFuzzer target: any bytes as the settings file. Loading never fails; what
// loads, written out and loaded again, is the same Data.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/store/settings_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const brindle::Data d =
      brindle::parse_settings(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!(brindle::parse_settings(brindle::settings_text(d)) == d)) abort();
  return 0;
}
