// The editor's whole frame in a real window: an Xvfb server of the bench's
// own, an OpenGL 3.3 context on Mesa's software rasteriser, and one open
// document of 10^4 layers, at rest and while the view pans 3 points per
// frame. Unlike editor_frame_bench this includes sending the frame's draw
// lists to OpenGL, uploading the canvas pictures the render worker delivers
// and presenting the window. The time per frame is the "frame" counter
// (seconds per frame).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "bench_documents.hpp"
#include "engine/core/engine.hpp"
#include "ui/editor_app.hpp"
#include "ui/scene_test_support.hpp"

namespace {

using namespace sketvane;

constexpr int kWidth = 1440, kHeight = 900;
// Frames drawn per measured iteration; the window is read back once at the
// end of each, which this spreads thin.
constexpr int kFramesPerIteration = 30;

void run_frames(benchmark::State& state, bool pan) {
  // The real program lets the rasteriser use every core.
  const std::string threads = std::to_string(std::max(1u, std::thread::hardware_concurrency()));
  ::setenv("LP_NUM_THREADS", threads.c_str(), 0);
  auto window = ui::testing::SceneWindow::open(kWidth, kHeight);
  if (!window) {
    state.SkipWithError(window.error().c_str());
    return;
  }
  ui::EditorApp app(engine::Engine::from_document(bench::synthetic_document(10'000).document), {});
  app.ui.title_bar_mode = 1;
  ui::FrameContext frame;
  frame.window_rect = {0, 0, kWidth, kHeight};
  auto one_frame = [&](int) {
    frame.time += 1.0 / 60.0;
    if (pan) app.engine.tabs[0].view.center_x += 3.0 / std::max(app.engine.tabs[0].view.zoom, 1e-6);
    app.update(frame);
  };
  // Settle: the first frames lay the window out and the first picture of
  // the document arrives.
  for (int i = 0; i < 20; ++i) (void)(*window)->draw(one_frame, 3);
  for (auto _ : state) {
    benchmark::DoNotOptimize((*window)->draw(one_frame, kFramesPerIteration).rgb.data());
  }
  const auto frames = static_cast<double>(state.iterations()) * kFramesPerIteration;
  state.SetItemsProcessed(static_cast<std::int64_t>(frames));
  state.counters["frame"] = benchmark::Counter(frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_EditorWindowAtRest(benchmark::State& state) { run_frames(state, false); }
void BM_EditorWindowPanning(benchmark::State& state) { run_frames(state, true); }

}  // namespace

BENCHMARK(BM_EditorWindowAtRest)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EditorWindowPanning)->Unit(benchmark::kMillisecond)->UseRealTime();
