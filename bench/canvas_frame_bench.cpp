// The canvas while the view pans and zooms over documents of 10^4 and 10^5
// layers, measured two ways:
//
// - BM_CanvasUiFrame: the UI thread's canvas frame (input, render request,
//   taking the newest picture, painting) with a live render worker behind
//   it. The toolkit runs headless and pictures go to a sink instead of a
//   GPU texture. Frames per second is items_per_second; "pictures" counts
//   the pictures that arrived per second while the view kept moving.
// - BM_CanvasPicture: the render worker's own rate: one picture of the
//   retained canvas scene per iteration for the next view of the same
//   pan or zoom, so items_per_second is fresh pictures per second, and
//   "cpu_ms" the processor time of the whole program per picture: on a
//   busy machine the wall time spreads with the load, the work less so.
//
// Arguments: layer count, then 0 for a pan of 3 points per frame, 1 for a
// zoom in and out by 2 % per frame about the canvas centre.

#include <benchmark/benchmark.h>

#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "bench_documents.hpp"
#include "engine/core/engine.hpp"
#include "headless_toolkit.hpp"
#include "step_in_child.hpp"
#include "platform/allocator_settings.hpp"
#include "ui/canvas/canvas_panel.hpp"

namespace {

using namespace sketvane;

// The editor keeps freed memory for the next allocations, so a picture's
// buffers are not given back and faulted in again every frame; so does
// this program.
[[maybe_unused]] const bool kKeepsFreedMemory = platform::keep_freed_memory();

constexpr float kWidth = 1440, kHeight = 900;

struct SinkTextures : ui::CanvasTextures {
  std::uint64_t uploads = 0;
  std::uint64_t create(const ui::ColorImage&, bool) override {
    ++uploads;
    return 1;
  }
  void update(std::uint64_t, const ui::ColorImage&, bool) override { ++uploads; }
};

engine::Engine big_engine(std::size_t layers) {
  engine::Engine e = engine::Engine::from_document(bench::synthetic_document(layers).document);
  engine::ViewState& v = e.tabs[0].view;
  v.view_width = kWidth;
  v.view_height = kHeight;
  engine::fit_page_in_view(e.tabs[0]);
  return e;
}

// The view of frame `i`: panned right, or zoomed in and out about the centre.
void move_view(engine::ViewState& v, bool zoom, std::int64_t i) {
  if (!zoom) {
    v.center_x += 3.0 / std::max(v.zoom, 1e-6);
    return;
  }
  const double factor = (i / 40) % 2 == 0 ? 1.02 : 1 / 1.02;
  ui::view_zoom_about(v, v.zoom * factor, v.center_x, v.center_y);
}

void BM_CanvasUiFrame(benchmark::State& state) {
  bench::HeadlessToolkit headless(kWidth, kHeight, false);
  engine::Engine engine = big_engine(static_cast<std::size_t>(state.range(0)));
  const bool zoom = state.range(1) == 1;
  ui::CanvasState canvas;
  ui::CanvasA11yRecord a11y;
  ui::RenderWorkerHandle worker = ui::start_render_worker();
  SinkTextures textures;
  ui::CanvasHooks hooks;
  std::int64_t frame = 0;
  for (auto _ : state) {
    move_view(engine.tabs[0].view, zoom, frame++);
    ++engine.tabs[0].change_counter;
    ImGui::GetIO().DeltaTime = 1.0f / 60.0f;
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(kWidth, kHeight));
    ImGui::Begin("##canvas", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground);
    ui::CanvasPanelContext cx{engine, canvas, worker, textures, a11y, hooks, std::nullopt, {}};
    ui::canvas_panel(cx, {0, 0, kWidth, kHeight});
    ImGui::End();
    ImGui::Render();
    benchmark::DoNotOptimize(ImGui::GetDrawData()->TotalVtxCount);
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["pictures"] =
      benchmark::Counter(static_cast<double>(textures.uploads), benchmark::Counter::kIsRate);
}

void BM_CanvasPicture(benchmark::State& state) {
  engine::Engine engine = big_engine(static_cast<std::size_t>(state.range(0)));
  const bool zoom = state.range(1) == 1;
  ui::CanvasRenderer render = ui::make_scene_renderer();
  std::uint64_t partial = 0, full = 0;
  std::int64_t frame = 0;
  const double cpu_start = bench::process_cpu_seconds();
  for (auto _ : state) {
    move_view(engine.tabs[0].view, zoom, frame++);
    ui::PictureInputs in;
    in.tab = &engine.tabs[0];
    in.canvas_width = kWidth;
    in.canvas_height = kHeight;
    auto planned = ui::plan_render_request(in);
    auto result = render(planned->request);
    if (result && result->work.kind == ui::RenderWorkKind::Full) ++full;
    if (result && result->work.kind == ui::RenderWorkKind::Partial) ++partial;
    benchmark::DoNotOptimize(result);
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["cpu_ms"] =
      (bench::process_cpu_seconds() - cpu_start) * 1e3 /
      static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  state.counters["full"] = static_cast<double>(full);
  state.counters["partial"] = static_cast<double>(partial);
}

void layer_args(benchmark::internal::Benchmark* b) {
  for (std::int64_t layers : {10'000, 100'000})
    for (std::int64_t zoom : {0, 1}) b->Args({layers, zoom});
}

BENCHMARK(BM_CanvasUiFrame)->Apply(layer_args)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CanvasPicture)->Apply(layer_args)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
