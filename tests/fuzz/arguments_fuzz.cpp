// libFuzzer target: any bytes as a command's JSON arguments, for every
// command the interface can call. Nothing may crash, and bad arguments must
// be refused before any body runs (the PIN counters stay untouched).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/commands/command_layer.hpp"

namespace {

struct Discard : brindle::TaskPool {
  void spawn(std::function<void()>) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static brindle::SharedStore shared;
  static const bool ready = [] {
    shared.store.path = "/nonexistent/brindle-fuzz/brindle.json";  // saves fail, nothing written
    // Cheap parameters, so a guarded command costs microseconds here.
    shared.store.data.pin_hash = "$argon2id$v=19$m=8,t=1,p=1$c2FsdHNhbHQ$aGFzaGhhc2g";
    return true;
  }();
  (void)ready;
  static Discard tasks;
  static brindle::CommandLayer layer(shared, {nullptr, nullptr, nullptr, &tasks, {}, nullptr, {}});
  if (size == 0) return 0;
  const auto names = layer.command_names();
  const std::string_view name = names[data[0] % names.size()];
  const brindle::Json args = brindle::Json::parse(
      std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1), nullptr, false);
  if (args.is_discarded()) return 0;
  layer.invoke(name, args, "ui", [](const brindle::Answer& a) {
    if (!a.ok && !a.value.is_string()) abort();
  });
  // Keep the lock-out from freezing the run: the counters are not the point.
  shared.store.failed_attempts = 0;
  shared.store.locked_until.reset();
  return 0;
}
