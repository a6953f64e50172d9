// The document diff of two versions of a large document that differ in a
// few layers: only the layers the two node maps do not share are visited,
// so the time follows the number of changed layers, not the size of the
// document (a 1-layer change at 10^5 layers must cost about what it costs
// at 10^2). Also one reorder in a long child list, which re-keys one child,
// and the batch of a select-all and duplicate in one long child list
// applied to a keyed copy, as the hub and every guest apply it: its time
// must grow with the layers it creates, not with their square.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "collab/apply.hpp"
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

// A page of `n` rectangles, each duplicated in place (the copy right above
// its original, as a duplicate of the whole selection puts them): the
// batch creates `n` layers, each keyed between two old siblings.
struct DuplicateBatch {
  collab::KeyedDocument before;
  std::vector<collab::RecordOp> ops;
};

DuplicateBatch duplicate_batch(std::size_t n) {
  doc::Document d;
  const NodeId page = *doc::insert_page(d, doc::Node::make(d.take_node_id(), doc::NodeKind::of_type(doc::NodeType::Page), "Page", 0, 0));
  std::vector<NodeId> originals;
  originals.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const NodeId id = d.take_node_id();
    (void)doc::insert_node(d, doc::Node::make(id, doc::NodeKind::of_type(doc::NodeType::Rectangle), "Rectangle", 10, 10), page, i);
    originals.push_back(id);
  }
  (void)d.take_changed();
  DuplicateBatch b;
  b.before = collab::keyed_document(std::move(d));
  doc::Document after = b.before.document;
  for (std::size_t i = 0; i < n; ++i) {
    const NodeId original = originals[i];
    (void)doc::duplicate_subtree(after, original, page, 2 * i + 1);
  }
  auto diff = collab::diff_documents(b.before, after);
  if (!diff) std::abort();
  b.ops = std::move(diff->ops);
  return b;
}

void BM_ApplyDuplicateBatch(benchmark::State& state) {
  const DuplicateBatch b = duplicate_batch(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    auto target = std::make_unique<collab::KeyedDocument>(b.before);
    state.ResumeTiming();
    auto applied = collab::apply_operations(*target, b.ops, false);
    if (!applied) state.SkipWithError(applied.error().to_string().c_str());
    benchmark::DoNotOptimize(applied);
    state.PauseTiming();
    target.reset();
    state.ResumeTiming();
  }
  state.counters["created"] = static_cast<double>(state.range(0));
  state.counters["per_layer_us"] = benchmark::Counter(static_cast<double>(state.range(0)),
                                                      benchmark::Counter::kIsIterationInvariantRate |
                                                          benchmark::Counter::kInvert);
}
BENCHMARK(BM_ApplyDuplicateBatch)->Arg(2048)->Arg(16384)->Unit(benchmark::kMillisecond);

}  // namespace
