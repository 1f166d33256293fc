// Parses a whole list of realistic URLs per iteration (made by gen_urls.py).
// The list comes from BRINDLE_URL_LIST, or the one generated at build time.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "core/url/url.hpp"

namespace {

// The static local is filled on the first call and kept for the process, so both benchmarks walk
// the same strings and the file is read once, outside their timed loops. A file that cannot be
// opened gives an empty list, which they report as an error.
const std::vector<std::string>& url_list() {
  static const std::vector<std::string> list = [] {
    const char* env = std::getenv("BRINDLE_URL_LIST");
    std::ifstream in(env != nullptr && *env != '\0' ? env : BRINDLE_URL_LIST_DEFAULT);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
      if (!line.empty()) lines.push_back(line);
    }
    return lines;
  }();
  return list;
}

// kIsRate divides the counter by the elapsed seconds and kInvert turns the result over, which
// leaves nanoseconds per URL. With 1000 URLs and 50 iterations the counter is 50000 * 1e-9 =
// 0.00005; over 0.01 s that is 0.005, inverted 200 ns.
void set_counters(benchmark::State& state, size_t urls) {
  const auto total = static_cast<double>(urls) * static_cast<double>(state.iterations());
  state.SetItemsProcessed(static_cast<int64_t>(total));
  state.counters["ns_per_url"] =
      benchmark::Counter(total * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_ParseList(benchmark::State& state) {
  const auto& urls = url_list();
  if (urls.empty()) {
    state.SkipWithError("empty URL list");
    return;
  }
  for (auto _ : state) {
    for (const auto& u : urls) {
      auto parsed = brindle::url::parse(u);
      benchmark::DoNotOptimize(parsed);
    }
  }
  set_counters(state, urls.size());
}
BENCHMARK(BM_ParseList)->Unit(benchmark::kMillisecond);

// Parse and serialise, as new URL(...).href does in JavaScript.
void BM_ParseListHref(benchmark::State& state) {
  const auto& urls = url_list();
  if (urls.empty()) {
    state.SkipWithError("empty URL list");
    return;
  }
  for (auto _ : state) {
    for (const auto& u : urls) {
      auto parsed = brindle::url::parse(u);
      // An address that does not parse still counts as one URL, with an empty string as its
      // result.
      std::string href = parsed ? parsed->href() : std::string();
      benchmark::DoNotOptimize(href);
    }
  }
  set_counters(state, urls.size());
}
BENCHMARK(BM_ParseListHref)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
