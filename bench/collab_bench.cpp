// The document diff of two versions of a large document that differ in a
// few layers: only the layers the two node maps do not share are visited,
// so the time follows the number of changed layers, not the size of the
// document (a 1-layer change at 10^5 layers must cost about what it costs
// at 10^2). Also one reorder in a long child list, which re-keys one child.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "collab/document_diff.hpp"
#include "doc/tree/document.hpp"
#include "doc/tree/tree.hpp"

#include "bench_documents.hpp"

namespace {

using namespace sketvane;
using doc::NodeId;

struct Fixture {
  collab::KeyedDocument keyed;
  std::vector<NodeId> layers;
};

// The shared benchmark document of `n` layers, keyed, and its small layers.
const Fixture& fixture(std::size_t n) {
  static std::map<std::size_t, Fixture> cache;
  auto [it, fresh] = cache.try_emplace(n);
  Fixture& f = it->second;
  if (!fresh) return f;
  auto made = bench::synthetic_document(n);
  f.layers = std::move(made.small_layers);
  f.keyed = collab::keyed_document(std::move(made.document));
  return f;
}

// The keyed document and a copy with `changed` layers renamed, spread evenly.
doc::Document edited(const Fixture& f, std::size_t changed) {
  doc::Document after = f.keyed.document;
  const std::size_t step = f.layers.size() / changed;
  for (std::size_t i = 0; i < changed; ++i) (*after.node_mut(f.layers[i * step]))->name = "Renamed";
  return after;
}

void BM_DiffChangedLayers(benchmark::State& state) {
  const Fixture& f = fixture(static_cast<std::size_t>(state.range(0)));
  const doc::Document after = edited(f, static_cast<std::size_t>(state.range(1)));
  for (auto _ : state) {
    auto d = collab::diff_documents(f.keyed, after);
    if (!d || d->ops.size() != static_cast<std::size_t>(state.range(1))) state.SkipWithError("wrong diff");
    benchmark::DoNotOptimize(d);
  }
  state.counters["layers"] = static_cast<double>(state.range(0));
  state.counters["changed"] = static_cast<double>(state.range(1));
}
BENCHMARK(BM_DiffChangedLayers)
    ->Args({100, 1})
    ->Args({100000, 1})
    ->Args({100000, 10})
    ->Args({100000, 1000})
    ->Unit(benchmark::kMicrosecond);

// One small layer of a screen moved to the end of it: one Set of Position.
void BM_DiffOneMove(benchmark::State& state) {
  const Fixture& f = fixture(static_cast<std::size_t>(state.range(0)));
  doc::Document after = f.keyed.document;
  (void)doc::reorder_node(after, f.layers[f.layers.size() / 2], 200);
  for (auto _ : state) {
    auto d = collab::diff_documents(f.keyed, after);
    if (!d || d->ops.size() != 1) state.SkipWithError("wrong diff");
    benchmark::DoNotOptimize(d);
  }
}
BENCHMARK(BM_DiffOneMove)->Arg(100)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace
