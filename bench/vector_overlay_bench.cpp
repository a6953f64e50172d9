// The canvas's drawing of vector edit mode, in every frame while the pointer
// moves over a large network: a walk of 10^3 to 10^5 short straight steps
// across a 1000 × 1000 picture, seen whole in a 1000 × 800 canvas and then
// zoomed in eight times on its middle, with no point selected or with every
// point selected (select all in edit mode). What a frame costs should follow
// what the canvas shows, and never grow with the square of the points.
// Counters: the vertices given to the toolkit, and the points' marks and
// the segments drawn.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <tuple>
#include <variant>

#include "doc/tree/tree.hpp"
#include "doc/vector/vector_network.hpp"
#include "engine/core/engine.hpp"
#include "headless_toolkit.hpp"
#include "ui/overlays/vector_overlay.hpp"

namespace {

using namespace sketvane;

constexpr float kWidth = 1000, kHeight = 800;

engine::Engine& scene_of(std::int64_t count, bool all_selected, bool zoomed) {
  static std::map<std::tuple<std::int64_t, bool, bool>, std::optional<engine::Engine>> made;
  std::optional<engine::Engine>& e = made[{count, all_selected, zoomed}];
  if (e) return *e;
  std::vector<geom::Point> points;
  std::mt19937 random(7);
  std::uniform_real_distribution<double> step(-2.2, 2.2);
  geom::Point at{500, 500};
  for (std::int64_t i = 0; i < count; ++i) {
    at = {std::clamp(at.x + step(random) * 30000 / static_cast<double>(count), 0.0, 1000.0),
          std::clamp(at.y + step(random) * 30000 / static_cast<double>(count), 0.0, 1000.0)};
    points.push_back(at);
  }
  doc::Document document("Edit");
  const doc::NodeId id = doc::insert_new_node(document, 1, doc::NodeKind::of_type(doc::NodeType::Vector),
                                              "path", 0, 0, 1000, 1000)
                             .value();
  (*document.node_mut(id))->as<doc::kinds::Vector>()->network =
      doc::VectorNetwork::from_points(points, false);
  e.emplace(engine::Engine::from_document(std::move(document)));
  engine::OpenDoc& tab = *e->active_tab();
  tab.view.zoom = zoomed ? 6.4 : 0.8;
  tab.view.view_width = kWidth;
  tab.view.view_height = kHeight;
  tab.view.center_x = tab.view.center_y = 500;
  engine::VectorEditSession session;
  session.id = id;
  if (all_selected)
    for (std::int64_t i = 0; i < count; ++i) session.vertices.push_back(static_cast<std::uint64_t>(i));
  tab.edit.vector_edit = session;
  return *e;
}

void BM_VectorEditFrame(benchmark::State& state) {
  bench::HeadlessToolkit headless(kWidth, kHeight, false);
  engine::Engine& e = scene_of(state.range(0), state.range(1) == 1, state.range(2) == 1);
  ui::CanvasContext ctx;
  ctx.engine = &e;
  ctx.canvas = {0, 0, kWidth, kHeight};
  int vertices = 0;
  std::size_t marks = 0, segments = 0;
  for (auto _ : state) {
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(kWidth, kHeight));
    ImGui::Begin("##canvas", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground);
    ui::ShapeList out;
    auto box = ui::paint_vector_edit_step(ctx, out);
    benchmark::DoNotOptimize(box);
    ImDrawList* list = ImGui::GetWindowDrawList();
    const int before = list->VtxBuffer.Size;
    out.draw(list);
    vertices = list->VtxBuffer.Size - before;
    marks = segments = 0;
    for (const ui::Shape& shape : out.shapes()) {
      marks += std::holds_alternative<ui::RectShape>(shape);
      segments += std::holds_alternative<ui::PathShape>(shape);
    }
    ImGui::End();
    ImGui::Render();
  }
  state.counters["vertices"] = vertices;
  state.counters["marks"] = static_cast<double>(marks);
  state.counters["segments"] = static_cast<double>(segments);
}

BENCHMARK(BM_VectorEditFrame)
    ->ArgsProduct({{1000, 10000, 100000}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
