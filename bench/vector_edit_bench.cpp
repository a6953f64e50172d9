// Vector edit mode on a large network: the hover hit test that runs on every
// pointer move, the state report that a control client reads, and the
// handle mirroring of every point that the report lists, on a closed ring of
// 10^4 curved segments with every point selected.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "base/json/value.hpp"
#include "doc/tree/document.hpp"
#include "doc/tree/tree.hpp"
#include "doc/vector/handle_mirror.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"
#include "engine/vectoredit/vector_hits.hpp"

namespace {

using namespace sketvane;

constexpr std::int64_t kSegments = 10'000;

// A ring of n points joined by curved segments, one region inside it.
doc::VectorNetwork ring(std::int64_t n) {
  doc::VectorNetwork net;
  doc::Region region;
  region.loops.emplace_back();
  for (std::int64_t i = 0; i < n; ++i) {
    const double angle = 2 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n);
    const double r = (i % 2 == 0) ? 1000 : 990;
    doc::Vertex v;
    v.x = 1000 + r * std::cos(angle);
    v.y = 1000 + r * std::sin(angle);
    net.vertices.push_back(v);
    const auto u = static_cast<std::uint64_t>(i);
    net.segments.push_back(doc::Segment{u, static_cast<std::uint64_t>((i + 1) % n), {0.1, 0.2}, {-0.1, 0.2}});
    region.loops.back().push_back(u);
  }
  net.regions.push_back(region);
  return net;
}

struct Scene {
  engine::Engine engine;
  doc::NodeId id = 0;
};

Scene editing_scene() {
  doc::Document d("Bench");
  const doc::NodeId id =
      doc::insert_new_node(d, 1, doc::NodeKind{doc::NodeKind::Vector{ring(kSegments)}}, "Ring", 0, 0, 2000, 2000)
          .value();
  Scene s{engine::Engine::from_document(std::move(d)), id};
  engine::VectorEditSession session;
  session.id = id;
  for (std::int64_t i = 0; i < kSegments; ++i) session.vertices.push_back(static_cast<std::uint64_t>(i));
  s.engine.active_tab()->edit.vector_edit = session;
  return s;
}

// One hover: over the middle of the ring, where nothing lies, so every
// handle, point and segment is looked at (the worst case of a pointer move;
// argument 0), or on the ring's first point (argument 1).
void BM_HoverHitTest(benchmark::State& state) {
  Scene s = editing_scene();
  const doc::Document& d = *s.engine.active_tab()->document;
  const engine::VectorEditSession& session = *s.engine.active_tab()->edit.vector_edit;
  const double tolerance = engine::vectoredit::screen_tolerance(engine::vectoredit::kHitScreenPoints, 1);
  const double x = state.range(0) == 0 ? 1000 : 2000;
  for (auto _ : state) {
    auto hit = engine::vectoredit::vector_hover(d, session, x, 1000, tolerance);
    benchmark::DoNotOptimize(hit);
  }
}
BENCHMARK(BM_HoverHitTest)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// "vector.edit.state" through the dispatcher: the overlay, the network and
// the mirroring of every point.
void BM_StateReport(benchmark::State& state) {
  Scene s = editing_scene();
  const base::json::Value args{base::json::Object{}};
  for (auto _ : state) {
    auto report = engine::execute_command(s.engine, "vector.edit.state", args);
    benchmark::DoNotOptimize(report);
  }
}
BENCHMARK(BM_StateReport)->Unit(benchmark::kMillisecond);

// The mirroring in force at every point: asking each point on its own,
// which scans every segment per point (argument 0, the plain reference),
// against one pass over the segments for all of them (argument 1).
void BM_MirroringOfEveryPoint(benchmark::State& state) {
  const doc::VectorNetwork network = ring(kSegments);
  for (auto _ : state) {
    std::vector<doc::HandleMirror> out;
    if (state.range(0) == 0) {
      out.reserve(network.vertices.size());
      for (std::uint64_t v = 0; v < network.vertices.size(); ++v) out.push_back(network.vertex_mirror(v));
    } else {
      out = doc::vertex_mirrors(network);
    }
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_MirroringOfEveryPoint)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
