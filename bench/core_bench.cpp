// Costs of the settings file, the PIN check and the state snapshot.

#include <argon2.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "core/commands/command_layer.hpp"
#include "core/pin/pin_lock.hpp"
#include "core/sites/page_host.hpp"
#include "core/url/url.hpp"
#include "core/store/settings_file.hpp"

namespace {

brindle::Data two_hundred_sites() {
  brindle::Data d;
  for (int i = 0; i < 200; ++i) {
    const std::string host = "site" + std::to_string(i) + ".example.org";
    d.sites.push_back({"Site number " + std::to_string(i), "https://www." + host + "/start?lang=en",
                       host});
  }
  d.pin_hash = *brindle::pin::hash_pin("1234");
  d.language = "en";
  return d;
}

std::filesystem::path bench_folder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "brindle-bench-XXXXXX").string();
  return ::mkdtemp(pattern.data());
}

void BM_Save200Sites(benchmark::State& state) {
  const auto folder = bench_folder();
  const auto path = folder / "brindle.json";
  const brindle::Data data = two_hundred_sites();
  for (auto _ : state) benchmark::DoNotOptimize(brindle::save_settings(path, data));
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_Save200Sites)->Unit(benchmark::kMicrosecond);

void BM_Load200Sites(benchmark::State& state) {
  const auto folder = bench_folder();
  const auto path = folder / "brindle.json";
  brindle::save_settings(path, two_hundred_sites());
  for (auto _ : state) benchmark::DoNotOptimize(brindle::load_settings(path));
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_Load200Sites)->Unit(benchmark::kMicrosecond);

void BM_VerifyPin(benchmark::State& state) {
  brindle::Store store;
  store.data.pin_hash = *brindle::pin::hash_pin("1234");
  const brindle::Clock& clock = brindle::system_clock();
  for (auto _ : state) {
    benchmark::DoNotOptimize(brindle::pin::verify_pin(store, "1234", clock));
  }
}
BENCHMARK(BM_VerifyPin)->Unit(benchmark::kMillisecond);

// The PIN check against a stored hash with the given memory (KiB), passes and
// lanes: our own parameters first, then the costliest ones a stored hash may
// still ask for (at the memory, passes, lanes and work caps). The check runs
// on the event loop, so the costliest must stay well below what a parent
// would notice.
void BM_CheckStoredHash(benchmark::State& state) {
  const auto m = static_cast<std::uint32_t>(state.range(0));
  const auto t = static_cast<std::uint32_t>(state.range(1));
  const auto p = static_cast<std::uint32_t>(state.range(2));
  const std::uint8_t salt[] = "sixteen byte slt";
  std::string encoded(256, '\0');
  if (argon2_hash(t, m, p, "1234", 4, salt, 16, nullptr, 32, encoded.data(), encoded.size(),
                  Argon2_id, ARGON2_VERSION_13) != ARGON2_OK) {
    state.SkipWithError("argon2_hash failed");
    return;
  }
  encoded.resize(std::char_traits<char>::length(encoded.c_str()));
  if (!brindle::pin::matches(encoded, "1234")) {
    state.SkipWithError("beyond the caps");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(brindle::pin::matches(encoded, "1234"));
}
BENCHMARK(BM_CheckStoredHash)
    ->ArgNames({"m", "t", "p"})
    ->Args({19456, 2, 1})  // ours
    ->Args({brindle::pin::kMaxMemoryKiB, 2, 1})
    ->Args({brindle::pin::kMaxMemoryKiB, 2, brindle::pin::kMaxLanes})
    ->Args({brindle::pin::kMaxWorkKiB / brindle::pin::kMaxPasses, brindle::pin::kMaxPasses, 1})
    ->Args({brindle::pin::kMaxWorkKiB / brindle::pin::kMaxPasses, brindle::pin::kMaxPasses,
            brindle::pin::kMaxLanes})
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

void BM_GetState200Sites(benchmark::State& state) {
  brindle::SharedStore shared;
  shared.store.data = two_hundred_sites();
  brindle::CommandLayer layer(shared, {});
  std::size_t bytes = 0;
  for (auto _ : state) {
    layer.invoke("get_state", brindle::Json::object(), "ui",
                 [&](const brindle::Answer& a) { bytes += a.value.dump().size(); });
  }
  benchmark::DoNotOptimize(bytes);
}
BENCHMARK(BM_GetState200Sites)->Unit(benchmark::kMicrosecond);

// The allow rule over 200 saved sites, for an address that matches none (the
// whole list is walked) and one that matches the last site.
void BM_AllowRule200Sites(benchmark::State& state) {
  const brindle::Data data = two_hundred_sites();
  const auto refused = brindle::url::parse("https://www.games.example.net/play?level=3");
  const auto allowed = brindle::url::parse("https://kids.site199.example.org/page");
  bool any = false;
  for (auto _ : state) {
    any ^= brindle::is_allowed(*refused, data.sites);
    any ^= brindle::is_allowed(*allowed, data.sites);
  }
  benchmark::DoNotOptimize(any);
  state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_AllowRule200Sites)->Unit(benchmark::kNanosecond);

}  // namespace

BENCHMARK_MAIN();
