// Branch review and merge on a large generated document with a few edits on
// each side. Both diffs visit only the layers that the node maps do not
// share and the merge applies only the incoming operations, so their time
// follows the number of changes; keying the base (a position key for every
// child) is the one step that walks the whole document, measured apart.
// The review's layer lists walk both designs too (describing only layers
// whose records or parents' records differ): "branch.review" of a page of
// 10,000 rectangles with one added on the branch describes every one of
// them, and counts their places in the page once.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "base/json/reader.hpp"
#include "base/json/value.hpp"
#include "collab/branch_changes.hpp"
#include "collab/branch_merge.hpp"
#include "doc/tree/document.hpp"
#include "doc/tree/document_generator.hpp"
#include "doc/tree/tree.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"

namespace {

using namespace sketvane;
using doc::NodeId;

struct Fixture {
  doc::Document base;
  std::vector<NodeId> layers;  // every layer below the pages, ascending
};

const Fixture& fixture(std::size_t n) {
  static std::map<std::size_t, Fixture> cache;
  auto [it, fresh] = cache.try_emplace(n);
  Fixture& f = it->second;
  if (!fresh) return f;
  doc::GeneratorOptions options;
  options.seed = 7;
  options.layers = n;
  options.pages = 2;
  options.richness = 0.1;
  options.images = false;
  f.base = doc::generate_document(options);
  f.base.nodes().for_each([&](const NodeId& id, const doc::NodeRef& node) {
    if (node->parent) f.layers.push_back(id);
  });
  return f;
}

// `edits` renames spread over one half of the layers (the branch takes the
// even slots, the main file the odd ones), so the sides never clash.
doc::Document edited(const Fixture& f, std::size_t edits, std::size_t side) {
  doc::Document d = f.base;
  const std::size_t step = f.layers.size() / (2 * edits);
  for (std::size_t i = 0; i < edits; ++i) (*d.node_mut(f.layers[(2 * i + side) * step]))->name += " (edited)";
  d.changed.clear();
  return d;
}

void counters(benchmark::State& state) {
  state.counters["layers"] = static_cast<double>(state.range(0));
  state.counters["edits"] = static_cast<double>(state.range(1));
}

void BM_BranchChanges(benchmark::State& state) {
  const Fixture& f = fixture(static_cast<std::size_t>(state.range(0)));
  const auto edits = static_cast<std::size_t>(state.range(1));
  const doc::Document branch = edited(f, edits, 0);
  const doc::Document main = edited(f, edits, 1);
  for (auto _ : state) {
    auto changes = collab::branch_changes(f.base, branch, main);
    if (!changes || changes->branch_ops.size() != edits || !changes->conflicts.empty())
      state.SkipWithError("wrong changes");
    benchmark::DoNotOptimize(changes);
  }
  counters(state);
}

// The whole-document step of the above alone.
void BM_KeyBase(benchmark::State& state) {
  const Fixture& f = fixture(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(collab::keyed_document(f.base));
  counters(state);
}

void BM_MergeBranch(benchmark::State& state) {
  const Fixture& f = fixture(static_cast<std::size_t>(state.range(0)));
  const auto edits = static_cast<std::size_t>(state.range(1));
  const doc::Document main = edited(f, edits, 1);
  auto changes = collab::branch_changes(f.base, edited(f, edits, 0), main);
  if (!changes) {
    state.SkipWithError("no changes");
    return;
  }
  for (auto _ : state) {
    auto merged = collab::merge_branch_ops(*changes, main, collab::MergeSide::Branch, nullptr);
    if (!merged || merged->changed.size() != edits) state.SkipWithError("wrong merge");
    benchmark::DoNotOptimize(merged);
  }
  counters(state);
}

void sizes(benchmark::internal::Benchmark* b) {
  for (const std::int64_t layers : {10000, 100000}) {
    for (const std::int64_t edits : {1, 10, 100}) b->Args({layers, edits});
  }
}

BENCHMARK(BM_BranchChanges)->Apply(sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeyBase)->Args({10000, 0})->Args({100000, 0})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MergeBranch)->Apply(sizes)->Unit(benchmark::kMicrosecond);

engine::Engine& review_engine() {
  static engine::Engine e = [] {
    doc::Document d("Review");
    for (int i = 0; i < 10'000; ++i)
      (void)doc::insert_new_node(d, 1, doc::NodeKind::of_type(doc::NodeType::Rectangle), "Cell", (i % 100) * 40.0,
                                 (i / 100) * 40.0, 30, 30);
    d.changed.clear();
    engine::Engine out = engine::Engine::from_document(std::move(d));
    (void)engine::execute_command(out, "branch.create", base::json::parse(R"({"name": "Side"})").value());
    (void)engine::execute_command(out, "node.create", base::json::parse(R"({"type": "rectangle"})").value());
    return out;
  }();
  return e;
}

void BM_BranchReviewOneAddedTo10k(benchmark::State& state) {
  engine::Engine& e = review_engine();
  const base::json::Value request(base::json::Object{});
  for (auto _ : state) {
    const auto r = engine::execute_command(e, "branch.review", request);
    if (!r || r->find("branch")->find("layers")->as_array().size() != 1) {
      state.SkipWithError("wrong review");
      return;
    }
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_BranchReviewOneAddedTo10k)->Unit(benchmark::kMillisecond);

}  // namespace
