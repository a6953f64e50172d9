// The geometry the canvas tools ask while a layer is dragged on a large
// page: building the snap targets when the drag starts, one snap of the
// moved box with equal spacing per pointer move (against the plain search
// over every target, the reference it must match), and the drop container
// under the pointer.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "doc/tree/document.hpp"
#include "doc/tree/tree.hpp"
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

}  // namespace
