// The geometry the canvas tools ask while a layer is dragged on a large
// page: building the snap targets when the drag starts, one snap of the
// moved box with equal spacing per pointer move (against the plain search
// over every target, the reference it must match), and the drop container
// under the pointer; each also through the page's box index, the way a
// drag asks them, and the index made for the next snapshot after an edit.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "doc/tree/document.hpp"
#include "doc/tree/tree.hpp"
#include "engine/canvas/layer_boxes.hpp"
#include "engine/canvas/layout_queries.hpp"
#include "engine/canvas/snapping.hpp"
#include "engine/canvas/spacing_snap.hpp"
#include "engine/canvas/selection.hpp"

namespace {

using namespace sketvane;

// A frame of 100 rectangles at the bottom of the page, then `layers`
// rectangles of 20 × 20 on a 30-unit grid, 100 to a row, straight on the
// page; the first of those is the one dragged.
struct Page {
  doc::Document document{"Bench"};
  std::vector<doc::NodeId> moving;
  // The same document as a snapshot, and its page's box index.
  engine::DocHandle snapshot;
  std::shared_ptr<const engine::LayerBoxIndex> index;
};

Page& page_of(std::int64_t layers) {
  static std::vector<std::pair<std::int64_t, Page*>> made;
  for (auto& [n, p] : made)
    if (n == layers) return *p;
  auto* p = new Page;
  const auto frame = *doc::insert_new_node(p->document, 1, doc::NodeKind::of_type(doc::NodeType::Frame), "Frame",
                                           0, -4000, 3000, 3000);
  for (int i = 0; i < 100; ++i)
    (void)doc::insert_new_node(p->document, frame, doc::NodeKind::of_type(doc::NodeType::Rectangle), "Inner",
                               i * 30.0, 0, 20, 20);
  for (std::int64_t i = 0; i < layers; ++i) {
    const double x = static_cast<double>(i % 100) * 30, y = static_cast<double>(i / 100) * 30;
    auto id = doc::insert_new_node(p->document, 1, doc::NodeKind::of_type(doc::NodeType::Rectangle), "Rect", x, y,
                                   20, 20);
    if (i == 0) p->moving.push_back(*id);
  }
  p->document.take_changed();
  p->snapshot = engine::DocHandle(p->document);
  p->index = engine::LayerBoxIndex::build(p->snapshot, 1);
  made.emplace_back(layers, p);
  return *p;
}

void BM_BuildSnapTargets(benchmark::State& state) {
  const Page& p = page_of(state.range(0));
  for (auto _ : state) {
    engine::SnapTargets t = engine::layer_snap_targets(p.document, 1, p.moving);
    benchmark::DoNotOptimize(t);
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_BuildSnapTargets)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

// A drag start on the snapshot the index describes.
void BM_BuildSnapTargetsIndexed(benchmark::State& state) {
  const Page& p = page_of(state.range(0));
  for (auto _ : state) {
    engine::SnapTargets t = engine::layer_snap_targets(*p.snapshot, 1, p.moving, p.index);
    benchmark::DoNotOptimize(t);
  }
}
BENCHMARK(BM_BuildSnapTargetsIndexed)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

// A drag start after an edit moved one layer: the index of the new
// snapshot made from the last one, then the snap targets from it.
void BM_DragStartAfterEdit(benchmark::State& state) {
  const Page& p = page_of(state.range(0));
  engine::DocHandle snapshot = p.snapshot;
  std::shared_ptr<const engine::LayerBoxIndex> index = p.index;
  const doc::NodeId edited = p.moving.front() + 1;
  double x = 30;
  for (auto _ : state) {
    state.PauseTiming();
    doc::Document next = *snapshot;
    next.get_node_mut(edited)->transform.e = x = x == 30 ? 31 : 30;
    next.take_changed();
    snapshot = engine::DocHandle(std::move(next));
    state.ResumeTiming();
    index = index->updated(snapshot);
    engine::SnapTargets t = engine::layer_snap_targets(*snapshot, 1, p.moving, index);
    benchmark::DoNotOptimize(t);
  }
}
BENCHMARK(BM_DragStartAfterEdit)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

// One pointer move of the drag: the box 3 units off a neighbour's edge.
void snap_steps(benchmark::State& state, bool indexed) {
  const Page& p = page_of(state.range(0));
  engine::SnapTargets t = engine::layer_snap_targets(p.document, 1, p.moving);
  if (!indexed) {
    t.x_order.clear();
    t.y_order.clear();
    t.point_order.clear();
  }
  double dx = 1000;
  for (auto _ : state) {
    engine::SnapResult r = engine::snap_moved_box(t, dx, 1503, 5);
    benchmark::DoNotOptimize(r);
    dx = dx == 1000 ? 1001.5 : 1000;
  }
}
void BM_SnapMovedBox(benchmark::State& state) { snap_steps(state, true); }
// As a drag snaps: the equal spacing asks the index too.
void BM_SnapMovedBoxIndexed(benchmark::State& state) {
  const Page& p = page_of(state.range(0));
  const engine::SnapTargets t = engine::layer_snap_targets(*p.snapshot, 1, p.moving, p.index);
  double dx = 1000;
  for (auto _ : state) {
    engine::SnapResult r = engine::snap_moved_box(t, dx, 1503, 5);
    benchmark::DoNotOptimize(r);
    dx = dx == 1000 ? 1001.5 : 1000;
  }
}
BENCHMARK(BM_SnapMovedBoxIndexed)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMicrosecond);
void BM_SnapMovedBoxPlainSearch(benchmark::State& state) { snap_steps(state, false); }
BENCHMARK(BM_SnapMovedBox)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SnapMovedBoxPlainSearch)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMicrosecond);

// The drop container under a point inside the frame, past every rectangle.
void BM_NodeAtPoint(benchmark::State& state) {
  const Page& p = page_of(state.range(0));
  for (auto _ : state) {
    auto hit = engine::node_at_point(p.document, 1, {45, -3995}, p.moving, 0, false);
    benchmark::DoNotOptimize(hit);
  }
}
BENCHMARK(BM_NodeAtPoint)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

void BM_NodeAtPointIndexed(benchmark::State& state) {
  const Page& p = page_of(state.range(0));
  for (auto _ : state) {
    auto hit = engine::node_at_point(*p.snapshot, 1, {45, -3995}, p.moving, 0, false, p.index.get());
    benchmark::DoNotOptimize(hit);
  }
}
BENCHMARK(BM_NodeAtPointIndexed)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMicrosecond);

// The drop container a Move drag asks for on every pointer move.
void drop_target(benchmark::State& state, bool indexed) {
  const Page& p = page_of(state.range(0));
  for (auto _ : state) {
    auto hit = engine::drop_target_at(*p.snapshot, 1, 45, -3995, p.moving, indexed ? p.index.get() : nullptr);
    benchmark::DoNotOptimize(hit);
  }
}
void BM_DropTargetAt(benchmark::State& state) { drop_target(state, false); }
void BM_DropTargetAtIndexed(benchmark::State& state) { drop_target(state, true); }
BENCHMARK(BM_DropTargetAt)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DropTargetAtIndexed)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMicrosecond);

// A fresh index of the page, as the first drag on a document makes it.
void BM_BuildBoxIndex(benchmark::State& state) {
  const Page& p = page_of(state.range(0));
  for (auto _ : state) {
    auto index = engine::LayerBoxIndex::build(p.snapshot, 1);
    benchmark::DoNotOptimize(index);
  }
}
BENCHMARK(BM_BuildBoxIndex)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

}  // namespace
