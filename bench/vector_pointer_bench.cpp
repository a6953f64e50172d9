// Vector edit drags on a large network: one step of a points drag on a
// vector of 10^4 segments (the copy of the gesture's start document, the
// move, the refit, the commit and the comparison), and one eraser move that
// adds 500 samples and erases along all of them.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "doc/tree/document.hpp"
#include "doc/tree/tree.hpp"
#include "engine/cmd/pointer_tools.hpp"
#include "engine/core/engine.hpp"
#include "engine/vectoredit/session.hpp"

namespace {

using namespace sketvane;

// A closed zigzag of `segments` segments, 2 units apart, as the one layer,
// in vector edit mode at zoom 1 with snapping off.
engine::Engine editing(std::int64_t segments) {
  std::vector<geom::Point> points;
  for (std::int64_t i = 0; i < segments; ++i)
    points.push_back({static_cast<double>(i) * 2, (i % 2) * 10.0});
  doc::Document d("Bench");
  const doc::NodeId id = doc::insert_new_node(d, 1, doc::NodeKind{doc::NodeKind::Vector{
                                                   doc::VectorNetwork::from_points(points, true)}},
                                         "Path", 0, 0, 100, 100)
                        .value_or(0);
  d.take_changed();
  engine::Engine e = engine::Engine::from_document(std::move(d));
  engine::OpenDoc& tab = *e.active_tab();
  tab.view.zoom = 1;
  tab.view.snap_objects = false;
  tab.view.snap_pixel = false;
  const std::vector<doc::NodeId> ids{id};
  (void)engine::vectoredit::enter_vector_edit(e, ids);
  return e;
}

engine::PointerEvent at(double x, double y, engine::PointerKind kind) {
  return {.x = x, .y = y, .sx = x, .sy = y, .kind = kind};
}

void BM_MovePointsStep(benchmark::State& state) {
  engine::Engine e = editing(state.range(0));
  (void)engine::handle_pointer(e, at(0, 0, engine::PointerKind::Down));
  double x = 20;
  for (auto _ : state) {
    x = x == 20 ? 37 : 20;
    auto done = engine::handle_pointer(e, at(x, 5, engine::PointerKind::Move));
    benchmark::DoNotOptimize(done);
  }
}
BENCHMARK(BM_MovePointsStep)->Arg(10'000)->Unit(benchmark::kMicrosecond);

void BM_EraserEvent(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    engine::Engine e = editing(state.range(0));
    (void)engine::vectoredit::set_vector_tool(e, engine::VectorTool::Eraser);
    (void)engine::handle_pointer(e, at(-10, 5, engine::PointerKind::Down));
    state.ResumeTiming();
    // 8 screen points of reach, samples a third of it apart: 500 of them.
    auto done = engine::handle_pointer(e, at(-10 + 500 * 8.0 / 3, 5, engine::PointerKind::Move));
    benchmark::DoNotOptimize(done);
  }
}
BENCHMARK(BM_EraserEvent)->Arg(10'000)->Unit(benchmark::kMillisecond);

}  // namespace
