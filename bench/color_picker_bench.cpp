// The colour picker's hue drag on a page of 10^4 layers: the editor's whole
// frame per drag step, with the page's colours shown under the picker. The
// toolkit runs headless, so this is the frame's cost on the UI thread.
// Beside it, one listing of the page's colours: what every step would pay
// if the list were made afresh for each new document snapshot, as each
// step of a drag makes one.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <benchmark/benchmark.h>

#include <imgui.h>

#include "bench_documents.hpp"
#include "doc/tree/document.hpp"
#include "engine/core/engine.hpp"
#include "engine/styles/document_colors.hpp"
#include "headless_toolkit.hpp"
#include "ui/a11y/a11y_state.hpp"
#include "ui/colorpicker/color_target.hpp"
#include "ui/editor_app.hpp"
#include "ui/widget_memory.hpp"

namespace {

using namespace sketvane;

constexpr float kWidth = 1440, kHeight = 900;

// The shared benchmark document with its small layers in 40 colours, so the
// page has a palette to list.
doc::Document coloured_page(std::size_t layers, std::vector<doc::NodeId>& rects) {
  auto made = bench::synthetic_document(layers);
  doc::Document& d = made.document;
  rects = std::move(made.small_layers);
  for (std::size_t i = 0; i < rects.size(); ++i) {
    doc::Node* n = d.get_node_mut(rects[i]);
    const float k = static_cast<float>(i % 40) / 40.0f;
    n->fills = doc::SharedList<doc::Paint>(std::vector<doc::Paint>{
        doc::Paint{.kind = doc::SolidPaint{doc::Color{k, 1 - k, 0.5f, 1}}}});
  }
  d.take_changed();
  return std::move(d);
}

void HueDragStep(benchmark::State& state) {
  bench::HeadlessToolkit headless(kWidth, kHeight, true);
  std::vector<doc::NodeId> rects;
  auto app = std::make_unique<ui::EditorApp>(
      engine::Engine::from_document(coloured_page(static_cast<std::size_t>(state.range(0)), rects)), ui::HostHooks{});
  app->ui.title_bar_mode = 1;
  app->engine.tabs[0].selection = {rects.front()};
  app->ui.color_target = ui::ColorTarget{ui::ColorTarget::LayerPaint{{rects.front()}, 0, true}};
  ui::FrameContext frame;
  frame.window_rect = {0, 0, kWidth, kHeight};
  double t = 0;
  ImGuiIO& io = ImGui::GetIO();
  auto one_frame = [&] {
    frame.time = t += 1.0 / 60.0;
    io.DeltaTime = 1.0f / 60.0f;
    ImGui::NewFrame();
    app->update(frame);
    ImGui::Render();
  };
  for (int i = 0; i < 3; ++i) one_frame();
  // The hue strip where the picker's last frame laid it out.
  std::optional<ui::Rect> strip;
  for (const ui::A11yNode& n : ui::a11y_nodes(ui::widget_memory(ImGui::GetCurrentContext())))
    if (n.label == "Hue") strip = n.bounds;
  if (!strip) {
    state.SkipWithError("the colour picker shows no hue strip");
    return;
  }
  const float left = strip->min_x + 2, span = strip->max_x - strip->min_x - 4;
  const float y = (strip->min_y + strip->max_y) / 2;
  const std::vector<doc::Paint> first_fills = app->engine.tabs[0].document->node(rects.front())->fills.get();
  io.MousePos = ImVec2(left, y);
  one_frame();
  io.MouseDown[0] = true;
  one_frame();
  float x = 0;
  for (auto _ : state) {
    x = x >= span ? 0 : x + 3;
    io.MousePos = ImVec2(left + x, y);
    one_frame();
  }
  io.MouseDown[0] = false;
  one_frame();
  // The drag is one step, and it changed the first small layer's fill.
  if (app->engine.tabs[0].document->node(rects.front())->fills.get() == first_fills)
    state.SkipWithError("the drag changed no fill");
  state.counters["undo"] = static_cast<double>(app->engine.tabs[0].undo.size());
}
BENCHMARK(HueDragStep)->Arg(10000)->Unit(benchmark::kMillisecond);

void ListPageColours(benchmark::State& state) {
  std::vector<doc::NodeId> rects;
  const doc::Document d = coloured_page(static_cast<std::size_t>(state.range(0)), rects);
  for (auto _ : state) benchmark::DoNotOptimize(engine::document_colors(d, d.pages.front()));
}
BENCHMARK(ListPageColours)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
