// Copy-on-write documents: copying a large document, writing one layer of a
// copy, and finding the changed layers between two versions. Copying must
// not depend on the number of layers; finding changes must follow the
// number of changed layers, not the size of the document (the full walk is
// timed beside it for reference).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <vector>

#include "doc/tree/document.hpp"
#include "doc/tree/normalize.hpp"
#include "doc/tree/tree.hpp"

namespace {

using namespace sketvane::doc;

struct Fixture {
  Document doc{"bench"};
  std::vector<NodeId> layers;
};

// `n` rectangles in frames of 100 on one page.
const Fixture& fixture(std::size_t n) {
  static std::map<std::size_t, Fixture> cache;
  auto [it, fresh] = cache.try_emplace(n);
  Fixture& f = it->second;
  if (!fresh) return f;
  NodeId frame = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (i % 100 == 0) {
      frame = *insert_new_node(f.doc, 1, NodeKind::of_type(NodeType::Frame), "Frame", 0, 0, 100, 100);
    }
    f.layers.push_back(*insert_new_node(f.doc, frame, NodeKind::of_type(NodeType::Rectangle), "Rect",
                                        static_cast<double>(i % 100), 0, 10, 10));
  }
  f.doc.take_changed();
  return f;
}

void BM_CopyDocument(benchmark::State& state) {
  const Fixture& f = fixture(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    Document copy = f.doc;
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_CopyDocument)->Arg(1'000)->Arg(100'000);

void BM_WriteOneLayerOfACopy(benchmark::State& state) {
  const Fixture& f = fixture(static_cast<std::size_t>(state.range(0)));
  const NodeId target = f.layers[f.layers.size() / 2];
  for (auto _ : state) {
    Document copy = f.doc;
    (*copy.node_mut(target))->name = "changed";
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_WriteOneLayerOfACopy)->Arg(1'000)->Arg(100'000);

// A copy of the 100,000-layer document with `k` layers renamed.
Document changed_copy(const Fixture& f, std::size_t k) {
  Document copy = f.doc;
  const std::size_t step = f.layers.size() / k;
  for (std::size_t i = 0; i < k; ++i) (*copy.node_mut(f.layers[i * step]))->name = "changed";
  return copy;
}

void BM_ChangedNodeIds(benchmark::State& state) {
  const Fixture& f = fixture(100'000);
  const std::size_t k = static_cast<std::size_t>(state.range(0));
  const Document after = changed_copy(f, k);
  for (auto _ : state) {
    auto ids = changed_node_ids(f.doc.nodes(), after.nodes());
    if (!ids || ids->size() != k) state.SkipWithError("wrong change count");
    benchmark::DoNotOptimize(ids);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(k));
}
BENCHMARK(BM_ChangedNodeIds)->Arg(1)->Arg(10)->Arg(1'000);

// The same answer by comparing every record of both maps.
void BM_ChangedNodeIdsFullWalk(benchmark::State& state) {
  const Fixture& f = fixture(100'000);
  const std::size_t k = static_cast<std::size_t>(state.range(0));
  const Document after = changed_copy(f, k);
  for (auto _ : state) {
    std::vector<NodeId> ids;
    auto a = f.doc.nodes().begin();
    auto b = after.nodes().begin();
    for (; a != f.doc.nodes().end(); ++a, ++b) {
      if (!(*a->second == *b->second)) ids.push_back(a->first);
    }
    if (ids.size() != k) state.SkipWithError("wrong change count");
    benchmark::DoNotOptimize(ids);
  }
}
BENCHMARK(BM_ChangedNodeIdsFullWalk)->Arg(1)->Arg(10)->Arg(1'000);

}  // namespace
