// Picking the layer under a point, and hovering, on the shared benchmark
// document of 10^4 to 10^6 layers, at the sample points `sketvane-cli perf`
// uses (2000 points spread over the page's content): the plain pick, which
// tries the page's children one by one from the top, beside the pick
// through the page's box index, which tries only those near the point, and
// the hover step of an editor whose page index was made ahead. The indexed
// pick and the hover should cost about the same at every size.
//
// Then the hover step over one stroked vector of 10^4 to 10^6 segments
// spanning the page, random lines across it or a walk of short steps, at
// sample points over its box: a pointer resting on or moving over such a
// path should cost a frame little, and not the whole path each time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "bench_documents.hpp"
#include "doc/tree/geometry.hpp"
#include "doc/tree/hit_testing.hpp"
#include "doc/tree/tree.hpp"
#include "doc/vector/vector_network.hpp"
#include "engine/canvas/layer_boxes.hpp"
#include "engine/cmd/pointer_tools.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/pointer_event.hpp"
#include "engine/core/pointer_state.hpp"
#include "picture_points.hpp"

namespace {

using namespace sketvane;
using doc::NodeId;

constexpr std::uint32_t kSamples = 2000;

// The k-th of the sample points spread over the bounds.
geom::Point sample(const geom::Bounds& b, std::uint32_t k) {
  return {b.x0 + (b.x1 - b.x0) * static_cast<double>((7919u * k) % 1000) / 1000,
          b.y0 + (b.y1 - b.y0) * static_cast<double>((104729u * k) % 1000) / 1000};
}

// One document per size, made once: the largest takes seconds.
struct Page {
  std::shared_ptr<const doc::Document> document;
  NodeId page = 0;
  geom::Bounds bounds;
};
const Page& page_of(std::int64_t layers) {
  static std::map<std::int64_t, Page> made;
  auto [at, fresh] = made.try_emplace(layers);
  if (fresh) {
    engine::SyntheticDocument s = bench::synthetic_document(static_cast<std::size_t>(layers));
    at->second.page = s.page;
    at->second.bounds = doc::children_bounds(s.document, s.page).value_or(geom::Bounds{0, 0, 1, 1});
    at->second.document = std::make_shared<const doc::Document>(std::move(s.document));
  }
  return at->second;
}

void BM_PickPlain(benchmark::State& state) {
  const Page& p = page_of(state.range(0));
  std::uint32_t k = 0;
  for (auto _ : state) {
    auto hit = doc::hit_pick(*p.document, p.page, sample(p.bounds, k++ % kSamples), 0);
    benchmark::DoNotOptimize(hit);
  }
}
BENCHMARK(BM_PickPlain)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);

void BM_PickIndexed(benchmark::State& state) {
  const Page& p = page_of(state.range(0));
  const engine::DocHandle snapshot(p.document);
  const auto index = engine::LayerBoxIndex::build(snapshot, p.page);
  if (!index) {
    state.SkipWithError("the page has no index");
    return;
  }
  // The index answers as the plain pick does.
  for (std::uint32_t k = 0; k < kSamples; ++k) {
    const geom::Point at = sample(p.bounds, k);
    if (engine::indexed_hit_pick(*p.document, *index, at, 0) != doc::hit_pick(*p.document, p.page, at, 0)) {
      state.SkipWithError("the indexed pick differs from the plain one");
      return;
    }
  }
  std::uint32_t k = 0;
  for (auto _ : state) {
    auto hit = engine::indexed_hit_pick(*p.document, *index, sample(p.bounds, k++ % kSamples), 0);
    benchmark::DoNotOptimize(hit);
  }
}
BENCHMARK(BM_PickIndexed)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);

// The hover step over the sample points, once the editor's first frame
// started the page's index and it was finished.
void BM_HoverPrepared(benchmark::State& state) {
  const Page& p = page_of(state.range(0));
  engine::Engine e = engine::Engine::from_document(*p.document);
  e.active_tab()->view.zoom = 1;
  engine::prepare_box_indexes(e);
  engine::pointer_state(e).box_indexes.cache->wait_prepared();
  std::uint32_t k = 0;
  for (auto _ : state) {
    const geom::Point at = sample(p.bounds, k++ % kSamples);
    const engine::PointerEvent hover{.x = at.x, .y = at.y, .sx = at.x, .sy = at.y, .kind = engine::PointerKind::Hover};
    auto done = engine::handle_pointer(e, hover);
    benchmark::DoNotOptimize(done);
  }
}
BENCHMARK(BM_HoverPrepared)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);

// One engine per vector: a stroked open path of `count` points, lines
// between random points of 1000 × 1000 or a walk of short random steps.
engine::Engine& vector_engine(std::int64_t count, bool walk) {
  static std::map<std::pair<std::int64_t, bool>, std::optional<engine::Engine>> made;
  std::optional<engine::Engine>& e = made[{count, walk}];
  if (e) return *e;
  const std::vector<geom::Point> points = bench::picture_points(count, walk, 11);
  doc::Document document("Hover");
  const NodeId id = doc::insert_new_node(document, 1, doc::NodeKind::of_type(doc::NodeType::Vector), "path",
                                         0, 0, 1000, 1000)
                        .value();
  doc::Node& n = **document.node_mut(id);
  n.as<doc::kinds::Vector>()->network = doc::VectorNetwork::from_points(points, false);
  n.fills = {};
  n.strokes = {doc::solid_paint(doc::Color{0.1, 0.2, 0.5, 1})};
  n.stroke.mut().weight = 2;
  e.emplace(engine::Engine::from_document(std::move(document)));
  e->active_tab()->view.zoom = 1;
  return *e;
}

void BM_HoverLongVector(benchmark::State& state) {
  engine::Engine& e = vector_engine(state.range(0), state.range(1) == 1);
  const geom::Bounds box{0, 0, 1000, 1000};
  // The first hover makes the outline the later ones keep: the step
  // measured is the pointer moving on over the path.
  const engine::PointerEvent first{
      .x = 500, .y = 500, .sx = 500, .sy = 500, .kind = engine::PointerKind::Hover};
  if (!engine::handle_pointer(e, first)) {
    state.SkipWithError("the hover failed");
    return;
  }
  std::uint32_t k = 0;
  for (auto _ : state) {
    const geom::Point at = sample(box, k++ % kSamples);
    const engine::PointerEvent hover{
        .x = at.x, .y = at.y, .sx = at.x, .sy = at.y, .kind = engine::PointerKind::Hover};
    auto done = engine::handle_pointer(e, hover);
    benchmark::DoNotOptimize(done);
  }
}
BENCHMARK(BM_HoverLongVector)
    ->ArgsProduct({{10'000, 100'000, 1'000'000}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
