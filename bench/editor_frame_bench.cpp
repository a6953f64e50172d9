// The editor's frame with one open document of 10^4 layers, at rest and
// while the view pans. The toolkit runs headless (its draw lists are built
// but not sent to a GPU), so this is the cost of the frame on the UI
// thread.

#include <benchmark/benchmark.h>

#include <imgui.h>

#include "bench_documents.hpp"
#include "engine/engine.hpp"
#include "ui/editor_app.hpp"
#include "headless_toolkit.hpp"

namespace {

using namespace sketvane;

ui::EditorApp big_app() {
  doc::Document d("Big");
  bench::add_frames_of_rectangles(d, 10'000);
  ui::EditorApp app(engine::Engine::from_document(std::move(d)), {});
  app.ui.title_bar_mode = 1;
  return app;
}

void run_frames(benchmark::State& state, bool pan) {
  bench::HeadlessToolkit headless(1440, 900, true);
  ui::EditorApp app = big_app();
  ui::FrameContext frame;
  frame.window_rect = {0, 0, 1440, 900};
  double t = 0;
  for (auto _ : state) {
    frame.time = t += 1.0 / 60.0;
    if (pan) app.engine.tabs[0].view.center_x += 3.0;
    ImGui::GetIO().DeltaTime = 1.0f / 60.0f;
    ImGui::NewFrame();
    app.update(frame);
    ImGui::Render();
    benchmark::DoNotOptimize(ImGui::GetDrawData()->TotalVtxCount);
  }
}

void BM_EditorFrameAtRest(benchmark::State& state) { run_frames(state, false); }
void BM_EditorFramePanning(benchmark::State& state) { run_frames(state, true); }

BENCHMARK(BM_EditorFrameAtRest)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EditorFramePanning)->Unit(benchmark::kMicrosecond);

}  // namespace
