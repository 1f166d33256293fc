#include <benchmark/benchmark.h>

#include <string>

#include "host/navigation_guard.hpp"
#include "host/recording_host.hpp"

namespace {

class InlineTasks : public brindle::TaskPool {
 public:
  void spawn(std::function<void()> work) override { work(); }
};

// 200 saved sites, as a busy parent might keep.
void save_two_hundred_sites(brindle::SharedStore& shared) {
  for (int i = 0; i < 200; ++i) {
    const std::string host = "site" + std::to_string(i) + ".example.org";
    shared.store.data.sites.push_back(
        {"Site number " + std::to_string(i), "https://www." + host + "/start?lang=en", host});
  }
}

// One decision from the address text the engine hands over: an allowed page
// of the last saved site, or a refused one (the whole list walked, then again
// for the rule list in place, which refuses it in the engine).
void decide(benchmark::State& state, const std::string& address) {
  brindle::SharedStore shared;
  save_two_hundred_sites(shared);
  brindle::host::RecordingHost host;
  InlineTasks tasks;
  brindle::host::Layout layout(host);
  brindle::host::NavigationGuard guard(shared, host, layout, tasks);
  // With the rule list of the same sites in place, as in the program.
  guard.rule_list().finished(guard.rule_list().begin(shared.store.data.sites));
  bool any = false;
  for (auto _ : state) {
    any ^= guard.on_content_navigation(address, false) ==
           brindle::host::Verdict::use;
    if (host.log.size() > 4096) host.log.clear();  // the stand-in keeps every report
  }
  benchmark::DoNotOptimize(any);
}

void BM_GuardDecisionAllowed200Sites(benchmark::State& state) {
  decide(state, "https://kids.site199.example.org/games/puzzle?level=3#top");
}
BENCHMARK(BM_GuardDecisionAllowed200Sites)->Unit(benchmark::kNanosecond);

void BM_GuardDecisionRefused200Sites(benchmark::State& state) {
  decide(state, "https://www.games.example.net/play?level=3");
}
BENCHMARK(BM_GuardDecisionRefused200Sites)->Unit(benchmark::kNanosecond);

}  // namespace

BENCHMARK_MAIN();
