// The outline of the hovered layer, which the canvas draws in every frame,
// of one vector of many segments: random lines across a picture of
// 1000 × 1000 and a random walk of steps of about 3 across it, at the zoom
// that fits the picture in a 1000 × 800 canvas. Traced afresh, and found
// again in the editor's outline cache while neither the layer nor the view
// changes (the cached frame should cost little more than handing the kept
// points over). Counters: the points and the vertices given to the toolkit,
// which should follow the pixels the outline covers rather than the
// segments the path holds.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "doc/tree/tree.hpp"
#include "doc/vector/vector_network.hpp"
#include "engine/core/engine.hpp"
#include "headless_toolkit.hpp"
#include "picture_points.hpp"
#include "ui/overlays/layer_outlines.hpp"

namespace {

using namespace sketvane;

constexpr float kWidth = 1000, kHeight = 800;

struct Scene {
  std::optional<engine::Engine> engine;
  doc::NodeId vector = 0;
};

Scene& scene_of(std::int64_t count, bool walk) {
  static std::map<std::pair<std::int64_t, bool>, Scene> made;
  auto [at, fresh] = made.try_emplace({count, walk});
  if (!fresh) return at->second;
  doc::Document document("Outline");
  const doc::NodeId id =
      doc::insert_new_node(document, 1, doc::NodeKind::of_type(doc::NodeType::Vector), "path", 0, 0, 1000, 1000).value();
  const std::vector<geom::Point> points = bench::picture_points(count, walk, 7);
  (*document.node_mut(id))->as<doc::kinds::Vector>()->network = doc::VectorNetwork::from_points(points, false);
  at->second.engine.emplace(engine::Engine::from_document(std::move(document)));
  engine::ViewState& view = at->second.engine->active_tab()->view;
  view.zoom = 0.8;
  view.view_width = kWidth;
  view.view_height = kHeight;
  view.center_x = view.center_y = 500;
  at->second.vector = id;
  return at->second;
}

void outline_frames(benchmark::State& state, bool kept) {
  bench::HeadlessToolkit headless(kWidth, kHeight, false);
  Scene& s = scene_of(state.range(0), state.range(1) == 1);
  ui::OutlineCache cache;
  ui::CanvasContext ctx;
  ctx.engine = &*s.engine;
  ctx.canvas = {0, 0, kWidth, kHeight};
  if (kept) ctx.outlines = &cache;
  std::size_t points = 0;
  int vertices = 0;
  for (auto _ : state) {
    cache.begin_frame();
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(kWidth, kHeight));
    ImGui::Begin("##canvas", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground);
    ui::ShapeList out;
    ui::paint_layer_outline(ctx, out, *s.engine->active_tab()->document, s.vector, {1.5f, ui::kAccent});
    ImDrawList* list = ImGui::GetWindowDrawList();
    const int before = list->VtxBuffer.Size;
    out.draw(list);
    vertices = list->VtxBuffer.Size - before;
    points = 0;
    for (const ui::Shape& shape : out.shapes())
      if (const auto* p = std::get_if<ui::PathShape>(&shape)) points += p->points.size();
    ImGui::End();
    ImGui::Render();
  }
  state.counters["points"] = static_cast<double>(points);
  state.counters["vertices"] = vertices;
}

void BM_LayerOutlineTraced(benchmark::State& state) { outline_frames(state, false); }
void BM_LayerOutlineKept(benchmark::State& state) { outline_frames(state, true); }

void sizes(benchmark::internal::Benchmark* b) {
  for (std::int64_t walk : {0, 1})
    for (std::int64_t n : {3000, 30000, 300000}) b->Args({n, walk});
  b->Args({1000000, 1});
}

BENCHMARK(BM_LayerOutlineTraced)->Apply(sizes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LayerOutlineKept)->Apply(sizes)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
