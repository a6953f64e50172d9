// One step of a Move drag in a large document: the copy of the gesture's
// start document, the move, the commit and the comparison with what the
// tab shows, for a pointer that moved and for one that stayed on the same
// page point; and a step repeating the previous event exactly, which the
// pointer entry drops before any of that. Also the step of an Alt-drag,
// which copies the pressed layer into the page's child list first, and the
// press that starts the first drag on a document just opened and that
// drag's first step; the hover
// that picks through the page's box index, the index of the next
// snapshot patched from the last one after one layer moved, the index
// made from nothing, and the sort of its snap orders.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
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

constexpr engine::PointerEvent kPress{.x = 10, .y = 10, .sx = 10, .sy = 10, .kind = engine::PointerKind::Down};

engine::Engine engine_with(std::int64_t layers, bool alt = false, doc::NodeType type = doc::NodeType::Rectangle) {
  engine::Engine e = engine::Engine::from_document(grid_of(layers, type));
  e.active_tab()->view.zoom = 1;
  engine::PointerEvent press = kPress;
  press.alt = alt;
  (void)engine::handle_pointer(e, press);
  return e;
}

engine::PointerEvent move_to(double x, bool alt = false) {
  return {.x = x, .y = 10, .sx = x, .sy = 10, .alt = alt, .kind = engine::PointerKind::Move};
}

void move_steps(benchmark::State& state, doc::NodeType type) {
  engine::Engine e = engine_with(state.range(0), false, type);
  double x = 100;
  for (auto _ : state) {
    x = x == 100 ? 157 : 100;
    auto done = engine::handle_pointer(e, move_to(x));
    benchmark::DoNotOptimize(done);
  }
}
void BM_MoveStep(benchmark::State& state) { move_steps(state, doc::NodeType::Rectangle); }
BENCHMARK(BM_MoveStep)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMicrosecond);

// The same steps on a page of frames, each of which the drop search under
// the pointer may have to look into.
void BM_MoveStepOverFrames(benchmark::State& state) { move_steps(state, doc::NodeType::Frame); }
BENCHMARK(BM_MoveStepOverFrames)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMicrosecond);

// The same steps with Alt held from the press: each one copies the pressed
// rectangle next to it in the page's list and moves the copy.
void BM_DuplicateStep(benchmark::State& state) {
  engine::Engine e = engine_with(state.range(0), true);
  double x = 100;
  for (auto _ : state) {
    x = x == 100 ? 157 : 100;
    auto done = engine::handle_pointer(e, move_to(x, true));
    benchmark::DoNotOptimize(done);
  }
}
BENCHMARK(BM_DuplicateStep)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMicrosecond);

void BM_RepeatedStep(benchmark::State& state) {
  engine::Engine e = engine_with(state.range(0));
  (void)engine::handle_pointer(e, move_to(157));
  for (auto _ : state) {
    auto done = engine::handle_pointer(e, move_to(157));
    benchmark::DoNotOptimize(done);
  }
}
BENCHMARK(BM_RepeatedStep)->Arg(10'000)->Unit(benchmark::kMicrosecond);

// The same page point with another screen point: not a repeat, so the
// step runs in full, and finds the document unchanged.
void BM_StillStep(benchmark::State& state) {
  engine::Engine e = engine_with(state.range(0));
  double sx = 157;
  for (auto _ : state) {
    engine::PointerEvent m = move_to(157);
    m.sx = sx = sx == 157 ? 158 : 157;
    auto done = engine::handle_pointer(e, m);
    benchmark::DoNotOptimize(done);
  }
}
BENCHMARK(BM_StillStep)->Arg(10'000)->Unit(benchmark::kMicrosecond);

// The press on the first rectangle of a document just opened, with no
// drag before it: with nothing made ahead (as a script's press finds it);
// after the editor's first frame started the page's box index and the
// time a person takes to press let it finish; and pressed at once, so that
// the press waits for the index being made.
enum class Ahead { None, Finished, Running };

void first_drag_start(benchmark::State& state, Ahead ahead) {
  const doc::Document grid = grid_of(state.range(0));
  std::optional<engine::Engine> e;
  for (auto _ : state) {
    state.PauseTiming();
    bench::open_afresh(e, grid);
    if (ahead != Ahead::None) engine::prepare_box_indexes(*e);
    if (ahead == Ahead::Finished) engine::pointer_state(*e).box_indexes.cache->wait_prepared();
    state.ResumeTiming();
    auto done = engine::handle_pointer(*e, kPress);
    benchmark::DoNotOptimize(done);
  }
}
void BM_FirstDragStart(benchmark::State& state) { first_drag_start(state, Ahead::None); }
void BM_FirstDragStartBuiltAhead(benchmark::State& state) { first_drag_start(state, Ahead::Finished); }
void BM_FirstDragStartWhileBuilding(benchmark::State& state) { first_drag_start(state, Ahead::Running); }
BENCHMARK(BM_FirstDragStart)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
// The press is far cheaper than opening the document and making its index
// before it, which a count of iterations fixed ahead keeps from running
// for minutes.
BENCHMARK(BM_FirstDragStartBuiltAhead)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Iterations(40)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FirstDragStartWhileBuilding)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

// The first step of the drag that press started, with nothing made ahead:
// what the press leaves to the step (the snap orders the first snap
// reads) shows here.
void BM_FirstDragStep(benchmark::State& state) {
  const doc::Document grid = grid_of(state.range(0));
  std::optional<engine::Engine> e;
  for (auto _ : state) {
    state.PauseTiming();
    bench::open_afresh(e, grid);
    (void)engine::handle_pointer(*e, kPress);
    state.ResumeTiming();
    auto done = engine::handle_pointer(*e, move_to(157));
    benchmark::DoNotOptimize(done);
  }
}
// Far cheaper than the opening and the press before it: a count fixed
// ahead, as for the press on an index made ahead.
BENCHMARK(BM_FirstDragStep)->Arg(10'000)->Arg(100'000)->Iterations(20)->Unit(benchmark::kMicrosecond);

// The pointer hovering over a page whose box index the editor made ahead:
// the pick through the index tries only the layers near the point, so the
// step should grow with the layers there, not with the page.
void BM_HoverOverIndexedPage(benchmark::State& state) {
  engine::Engine e = engine::Engine::from_document(grid_of(state.range(0)));
  e.active_tab()->view.zoom = 1;
  engine::prepare_box_indexes(e);
  engine::pointer_state(e).box_indexes.cache->wait_prepared();
  // Over a rectangle of the first row, then over the gap beside it.
  double x = 10;
  for (auto _ : state) {
    x = x == 10 ? 85 : 10;
    const engine::PointerEvent hover{.x = x, .y = 10, .sx = x, .sy = 10, .kind = engine::PointerKind::Hover};
    auto done = engine::handle_pointer(e, hover);
    benchmark::DoNotOptimize(done);
  }
}
BENCHMARK(BM_HoverOverIndexedPage)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMicrosecond);

// The page's index of a snapshot in which one rectangle moved, made from
// the index of the snapshot before, as the worker does after each step
// of a drag: two snapshots taken in turn, each patched from the other's.
void BM_PatchIndexAfterOneLayerMoved(benchmark::State& state) {
  const doc::Document grid = grid_of(state.range(0));
  const doc::NodeId moved = grid.node(1)->children[0];
  doc::Document other = grid;
  other.get_node_mut(moved)->transform.e += 7;
  other.take_changed();
  const engine::DocHandle snapshots[] = {engine::DocHandle(grid), engine::DocHandle(std::move(other))};
  engine::LayerBoxCache cache;
  (void)cache.get(snapshots[0], 1);
  std::size_t k = 0;
  for (auto _ : state) {
    k ^= 1;
    auto index = cache.get(snapshots[k], 1);
    benchmark::DoNotOptimize(index);
  }
}
BENCHMARK(BM_PatchIndexAfterOneLayerMoved)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMicrosecond);

// The page's index made from nothing, as the first press on a page makes
// it when nothing was made ahead: most of what that press costs. Run it
// pinned to one processor (`taskset -c 0`) to read the work it takes
// rather than how many processors were free to share it.
void BM_BuildPageIndex(benchmark::State& state) {
  const engine::DocHandle snapshot(grid_of(state.range(0)));
  for (auto _ : state) {
    auto index = engine::LayerBoxIndex::build(snapshot, 1);
    benchmark::DoNotOptimize(index);
  }
}
BENCHMARK(BM_BuildPageIndex)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

// The sort of the snap orders of an index made from nothing, which the
// index leaves to the first snap (or to the scheduler after the press):
// the rest of what making the index costs.
void BM_SortPageIndexOrders(benchmark::State& state) {
  const engine::DocHandle snapshot(grid_of(state.range(0)));
  std::shared_ptr<const engine::LayerBoxIndex> index;
  for (auto _ : state) {
    state.PauseTiming();
    index.reset();
    index = engine::LayerBoxIndex::build(snapshot, 1);
    state.ResumeTiming();
    benchmark::DoNotOptimize(&index->sorted(true));
  }
}
BENCHMARK(BM_SortPageIndexOrders)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

}  // namespace
