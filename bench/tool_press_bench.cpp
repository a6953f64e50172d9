// The presses that start drawing or selecting on a large page: a shape
// tool's press (rectangle, ellipse, frame), the pen's first point, and the
// press of the Move tool on the empty canvas that starts a marquee; and
// the marquee's steps, each pointer move while its rectangle grows over a
// corner of the page. The page's box index is made ahead, as the editor's
// first frame after an edit starts it, and finished before the press.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <optional>

#include "layer_grid.hpp"
#include "doc/tree/document.hpp"
#include "doc/tree/tree.hpp"
#include "engine/cmd/pointer_tools.hpp"
#include "engine/canvas/layer_boxes.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/pointer_state.hpp"

namespace {

using namespace sketvane;

using bench::grid_of;

engine::Engine engine_with(std::int64_t layers, engine::Tool tool) {
  engine::Engine e = engine::Engine::from_document(grid_of(layers));
  e.active_tab()->view.zoom = 1;
  e.tool = tool;
  engine::prepare_box_indexes(e);
  engine::pointer_state(e).box_indexes.cache->wait_prepared();
  return e;
}

// Between two rectangles of the grid, so that the press hits none.
constexpr engine::PointerEvent kGapPress{.x = 25, .y = 25, .sx = 25, .sy = 25, .kind = engine::PointerKind::Down};

// Presses in the gap and takes the press back (Escape) outside the timing;
// the pen's snap targets are dropped too, as the first press after an edit
// finds them.
void press_in_gap(benchmark::State& state, engine::Tool tool) {
  engine::Engine e = engine_with(state.range(0), tool);
  for (auto _ : state) {
    auto done = engine::handle_pointer(e, kGapPress);
    benchmark::DoNotOptimize(done);
    state.PauseTiming();
    (void)engine::select_none_key(e);
    e.tool = tool;
    engine::pointer_state(e).snap_cache.reset();
    state.ResumeTiming();
  }
}

void BM_RectanglePress(benchmark::State& state) { press_in_gap(state, engine::Tool::Rectangle); }
void BM_EllipsePress(benchmark::State& state) { press_in_gap(state, engine::Tool::Ellipse); }
void BM_FramePress(benchmark::State& state) { press_in_gap(state, engine::Tool::Frame); }
void BM_PenPress(benchmark::State& state) { press_in_gap(state, engine::Tool::Pen); }
void BM_MarqueePress(benchmark::State& state) { press_in_gap(state, engine::Tool::Move); }
BENCHMARK(BM_RectanglePress)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EllipsePress)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FramePress)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PenPress)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MarqueePress)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMicrosecond);

// The rectangle tool's press on a document just opened with no index made
// ahead, as a script's press finds it: the press makes the page's index.
void BM_RectanglePressNothingAhead(benchmark::State& state) {
  const doc::Document grid = grid_of(state.range(0));
  std::optional<engine::Engine> e;
  for (auto _ : state) {
    state.PauseTiming();
    bench::open_afresh(e, grid).tool = engine::Tool::Rectangle;
    state.ResumeTiming();
    auto done = engine::handle_pointer(*e, kGapPress);
    benchmark::DoNotOptimize(done);
  }
}
BENCHMARK(BM_RectanglePressNothingAhead)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMicrosecond);

// Steps after a press in the gap, by turns to 457 and back to 400 across:
// a marquee growing to meet about 200 rectangles and back to about 170, or
// the rectangle tool's drawn layer.
void steps_after_the_press(benchmark::State& state, engine::Tool tool) {
  engine::Engine e = engine_with(state.range(0), tool);
  (void)engine::handle_pointer(e, kGapPress);
  double x = 400;
  for (auto _ : state) {
    x = x == 400 ? 457 : 400;
    const engine::PointerEvent move{.x = x, .y = 400, .sx = x, .sy = 400, .kind = engine::PointerKind::Move};
    auto done = engine::handle_pointer(e, move);
    benchmark::DoNotOptimize(done);
  }
}
// A marquee from the gap growing and shrinking.
void BM_MarqueeStep(benchmark::State& state) { steps_after_the_press(state, engine::Tool::Move); }
BENCHMARK(BM_MarqueeStep)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMicrosecond);

// The rectangle tool's steps after the press: each rebuilds the drawn
// layer from the gesture's start document and snaps its corner.
void BM_DrawStep(benchmark::State& state) { steps_after_the_press(state, engine::Tool::Rectangle); }
// The press and the first step after it, which makes the snap targets of
// the page's layers; taken back outside the timing.
void BM_PressAndFirstDrawStep(benchmark::State& state) {
  engine::Engine e = engine_with(state.range(0), engine::Tool::Rectangle);
  const engine::PointerEvent move{.x = 400, .y = 400, .sx = 400, .sy = 400, .kind = engine::PointerKind::Move};
  for (auto _ : state) {
    (void)engine::handle_pointer(e, kGapPress);
    auto done = engine::handle_pointer(e, move);
    benchmark::DoNotOptimize(done);
    state.PauseTiming();
    (void)engine::select_none_key(e);
    e.tool = engine::Tool::Rectangle;
    state.ResumeTiming();
  }
}
BENCHMARK(BM_PressAndFirstDrawStep)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawStep)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMicrosecond);

}  // namespace
