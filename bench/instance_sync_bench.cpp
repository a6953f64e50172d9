// The synchronisation after an edit of a main component with 1,000 and
// 10,000 instances: a fill change of a deep main layer, passed on to the
// mirroring layers (and, for comparison, the same edit with every instance
// rebuilt), and a structural edit that rebuilds every instance. The commit
// of an edit that touches no component is measured with and without the
// step installed: it should cost the same.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <span>
#include <vector>

#include "doc/tree/document.hpp"
#include "doc/tree/tree.hpp"
#include "engine/components/instance_sync.hpp"
#include "pathops/commit.hpp"

namespace {

using namespace sketvane;
using doc::NodeId;
using doc::NodeKind;
using doc::NodeType;

constexpr NodeId kMain = 2;

// A main component of six nested frames, each with two rectangles beside
// the next frame (the deepest rectangle is the one edited), a loose
// rectangle on the page, and `count` built instances of the component.
struct Fixture {
  doc::Document doc{"Bench"};
  NodeId deep = 0;
  NodeId spare = 0;
  NodeId other_frame = 0;
  NodeId loose = 0;
  explicit Fixture(std::size_t count) {
    (void)doc::insert_node(doc, doc::Node::make(kMain, NodeKind{NodeKind::Component{}}, "Main", 200, 200), 1);
    NodeId parent = kMain;
    for (int level = 0; level < 6; ++level) {
      for (int i = 0; i < 2; ++i)
        deep = doc::insert_new_node(doc, parent, NodeKind::of_type(NodeType::Rectangle), "Dot", i * 12.0, 0, 10, 10)
                   .value();
      const NodeId frame =
          doc::insert_new_node(doc, parent, NodeKind::of_type(NodeType::Frame), "Row", 0, 20, 180, 150).value();
      if (level == 0) other_frame = frame;
      parent = frame;
    }
    spare = doc::insert_new_node(doc, parent, NodeKind::of_type(NodeType::Rectangle), "Spare", 0, 0, 5, 5).value();
    deep = doc::insert_new_node(doc, parent, NodeKind::of_type(NodeType::Rectangle), "Deep", 20, 0, 5, 5).value();
    loose = doc::insert_new_node(doc, 1, NodeKind::of_type(NodeType::Rectangle), "Loose", -100, 0, 5, 5).value();
    for (std::size_t i = 0; i < count; ++i) {
      const NodeId id = doc::insert_new_node(doc, 1, NodeKind{NodeKind::Instance{kMain, {}}}, "Main",
                                             300.0 * static_cast<double>(i % 100), 300.0 * static_cast<double>(i / 100),
                                             200, 200)
                            .value();
      engine::refresh_instance(doc, id);
    }
    doc.take_changed();
  }
};

// Runs the step the way the commit does, over what changed since `old`.
void sync(doc::Document& d, const doc::Document& old, const engine::SyncOptions& options) {
  const std::vector<NodeId> all = d.take_changed_sorted();
  std::vector<NodeId> live;
  for (NodeId id : all)
    if (d.node(id)) live.push_back(id);
  engine::sync_instances(d, old, live, all, options);
  d.take_changed();
}

void fill_edit(benchmark::State& state, bool incremental) {
  Fixture f(static_cast<std::size_t>(state.range(0)));
  bool red = false;
  for (auto _ : state) {
    const doc::Document old = f.doc;
    red = !red;
    f.doc.get_node_mut(f.deep)->fills = {doc::solid_paint({red ? 1.0f : 0.0f, 0, 0, 1})};
    sync(f.doc, old, {.incremental = incremental});
    benchmark::DoNotOptimize(f.doc.next_id);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_SyncFillEditPassedOn(benchmark::State& state) { fill_edit(state, true); }
BENCHMARK(BM_SyncFillEditPassedOn)->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMillisecond);

void BM_SyncFillEditRebuilt(benchmark::State& state) { fill_edit(state, false); }
BENCHMARK(BM_SyncFillEditRebuilt)->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMillisecond);

// The spare rectangle moves between two frames of the main component and
// back: a structural edit that rebuilds every instance.
void BM_SyncStructuralEdit(benchmark::State& state) {
  Fixture f(static_cast<std::size_t>(state.range(0)));
  const NodeId home = *f.doc.node(f.spare)->parent;
  bool away = false;
  for (auto _ : state) {
    const doc::Document old = f.doc;
    away = !away;
    (void)doc::reparent_node(f.doc, f.spare, away ? f.other_frame : home, 0);
    sync(f.doc, old, {});
    benchmark::DoNotOptimize(f.doc.next_id);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SyncStructuralEdit)->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMillisecond);

// The commit of a move of a loose rectangle, with the instance step (arg 1)
// and without it (arg 0).
void BM_CommitOutsideComponents(benchmark::State& state) {
  Fixture f(1'000);
  pathops::CommitSteps steps;
  if (state.range(0) != 0) steps.sync_instances = [](doc::Document& d, const doc::Document& old,
                                                     const std::vector<NodeId>& live, std::span<const NodeId> all) {
    engine::sync_instances(d, old, live, all);
  };
  double x = 0;
  for (auto _ : state) {
    const doc::Document old = f.doc;
    x = x == 0 ? 1 : 0;
    f.doc.get_node_mut(f.loose)->transform.e = x;
    (void)pathops::commit_document(f.doc, old, steps);
    benchmark::DoNotOptimize(f.doc.next_id);
  }
}
BENCHMARK(BM_CommitOutsideComponents)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
