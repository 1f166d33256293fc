// Costs of the settings file, the PIN check and the state snapshot.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>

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
  d.pin_hash = brindle::pin::hash_pin("1234").phc;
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
  store.data.pin_hash = brindle::pin::hash_pin("1234").phc;
  const auto clock = brindle::pin::system_clock();
  for (auto _ : state) {
    benchmark::DoNotOptimize(brindle::pin::verify_pin(store, "1234", clock));
  }
}
BENCHMARK(BM_VerifyPin)->Unit(benchmark::kMillisecond);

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
