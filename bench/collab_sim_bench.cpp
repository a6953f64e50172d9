// Live sessions in memory: one hub and 2 to 8 guests making random edits,
// undoing, dropping and rejoining, with interleaved message delivery. Each
// iteration runs whole sessions over many seeds and fails loudly when a
// guest ends with a document other than the hub's, so the benchmark is also
// the long run of the convergence test.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "collab/history_sim_p.hpp"

namespace {

using sketvane::collab::sim::SimOptions;
using sketvane::collab::sim::Simulation;

void run_sessions(benchmark::State& state, bool plain) {
  const auto guests = static_cast<std::size_t>(state.range(0));
  const auto seeds = static_cast<std::uint64_t>(state.range(1));
  std::uint64_t first = 1;
  std::uint64_t batches = 0;
  for (auto _ : state) {
    for (std::uint64_t seed = first; seed < first + seeds; ++seed) {
      SimOptions options;
      options.seed = seed * 131 + guests;
      options.guests = guests;
      options.steps = 400;
      options.layers = plain ? 12 : 40;
      options.richness = plain ? 0.15 : 0.5;
      options.plain = plain;
      Simulation simulation(options);
      simulation.run();
      if (!simulation.failure().empty()) {
        std::fprintf(stderr, "%s\n", simulation.failure().c_str());
        std::abort();
      }
      batches += simulation.hub().seq;
    }
    first += seeds;
  }
  state.counters["sessions"] = benchmark::Counter(static_cast<double>(state.iterations() * seeds));
  state.counters["accepted/s"] =
      benchmark::Counter(static_cast<double>(batches), benchmark::Counter::kIsRate);
}

void BM_SessionsPlain(benchmark::State& state) { run_sessions(state, true); }
void BM_SessionsRich(benchmark::State& state) { run_sessions(state, false); }

BENCHMARK(BM_SessionsPlain)->ArgsProduct({{2, 4, 8}, {50}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SessionsRich)->ArgsProduct({{2, 8}, {10}})->Unit(benchmark::kMillisecond);

}  // namespace
