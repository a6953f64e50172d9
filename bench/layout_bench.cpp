// The auto-layout pass over whole documents of nested auto-layout frames,
// and over single frames with many flow children.
//
// The goal is the time per layer at 10^5 layers against 10^3 of the same
// shape. On a shared machine the speed of a run drifts with what else runs,
// and the large documents, whose passes miss the caches, feel it most: to
// compare the counts with each other, run with --benchmark_repetitions=5
// (or more) and --benchmark_enable_random_interleaving=true, which mixes
// the repetitions of all counts, and compare their least times divided by
// the count (the "min" row beside the median; the min row's counters are
// the least of each counter, not those of the fastest repetition).
//
// SKETVANE_BENCH_THREADED=1 runs every case beside an idle thread, as the
// programs run them: the shared counts and the block pools then take their
// locked paths (see program_threads.hpp).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "base/block_pool.hpp"
#include "base/cow.hpp"
#include "base/persistent_map.hpp"
#include "doc/tree/document.hpp"
#include "doc/tree/tree.hpp"
#include "pathops/auto_layout.hpp"
#include "pathops/commit.hpp"
#include "pathops/commit_p.hpp"
#include "pathops/layout_order.hpp"
#include "pathops/record_prefetch_p.hpp"
#include "pathops/text_measure_fixed.hpp"
#include "platform/allocator_settings.hpp"
#include "least_time.hpp"
#include "program_threads.hpp"

namespace {

using namespace sketvane;
using doc::LayoutMode;
using doc::NodeId;
using doc::NodeType;
using doc::Sizing;

// The allocator keeps what a pass frees for the next one, as in the
// programs; set before the first benchmark runs.
[[maybe_unused]] const bool kKeepsFreedMemory = platform::keep_freed_memory();
// With SKETVANE_BENCH_THREADED=1, beside a thread as in the programs.
[[maybe_unused]] const bool kBesideAThread = bench::beside_an_idle_thread_if_asked();

using bench::least;

// The layer counts of every pass, with the least time of their repetitions.
#define SKETVANE_LAYER_COUNTS \
  ->Arg(1'000)->Arg(10'000)->Arg(100'000)->ComputeStatistics("min", least)->Unit(benchmark::kMillisecond)

NodeId add(doc::Document& d, NodeType type, NodeId parent, double w, double h) {
  return doc::insert_new_node(d, parent, doc::NodeKind::of_type(type), "layer", 0, 0, w, h).value();
}

void give_layout(doc::Document& d, NodeId id, LayoutMode mode) {
  doc::AutoLayout l;
  l.mode = mode;
  l.gap = 4;
  l.padding = {2, 2, 2, 2};
  (*d.node_mut(id))->layout = l;
}

struct LayoutTree {
  std::shared_ptr<doc::Document> doc = std::make_shared<doc::Document>("Bench");
  NodeId top = 0;
  // Every frame with auto layout, ascending.
  std::vector<NodeId> frames;
};

// A tree of `layers` layers below one top frame: frames of up to `fanout`
// children, rows and columns alternating by level; one child in four is a
// rectangle and one in seven a self-sizing text. Filling frames fill their
// parent on both axes, so one pass from the top sizes the whole tree;
// otherwise every frame hugs its content and the frames are laid out one
// by one, in the commit's order.
LayoutTree nested_frames(std::size_t layers, std::size_t fanout, bool filling) {
  LayoutTree t;
  doc::Document& d = *t.doc;
  t.top = add(d, NodeType::Frame, 1, 4000, 4000);
  give_layout(d, t.top, LayoutMode::Vertical);
  std::deque<NodeId> open{t.top};
  std::vector<NodeId> order{t.top};
  std::size_t made = 1;
  while (made < layers && !open.empty()) {
    const NodeId parent = open.front();
    open.pop_front();
    const bool parent_row = d.node(parent)->layout->mode == LayoutMode::Horizontal;
    for (std::size_t i = 0; i < fanout && made < layers; ++i, ++made) {
      if (made % 7 == 0) {
        const NodeId text = add(d, NodeType::Text, parent, 1, 1);
        (*d.node_mut(text))->as<doc::NodeKind::Text>()->characters = "Label text";
        continue;
      }
      if (made % 4 == 0) {
        add(d, NodeType::Rectangle, parent, 16, 16);
        continue;
      }
      const NodeId f = add(d, NodeType::Frame, parent, 10, 10);
      give_layout(d, f, parent_row ? LayoutMode::Vertical : LayoutMode::Horizontal);
      // Written whole, as reading a file writes it.
      const Sizing sizing = filling ? Sizing::Fill : Sizing::Hug;
      (*d.node_mut(f))->child_layout = doc::ChildLayout{.sizing_h = sizing, .sizing_v = sizing};
      open.push_back(f);
      order.push_back(f);
    }
  }
  std::sort(order.begin(), order.end());
  t.frames = std::move(order);
  d.take_changed();
  return t;
}

// The same tree with every equal layout of a frame below the top, and every
// equal text's data, held by one shared record: a copy of a frame's record
// then takes a reference of its own part only to the frame's child list, and
// one of a text's to none. Beside the tree as built, whose every frame and
// text holds records of its own, it tells what a pass spends on its parts'
// records (their counts, which each record's copy and drop write, and the
// layout's lines, which the pass reads) from what it spends on the layer
// records themselves.
LayoutTree with_parts_shared(LayoutTree t) {
  doc::Document& d = *t.doc;
  std::vector<doc::SharedOptional<doc::AutoLayout>> layouts;
  std::vector<doc::NodeKindField> texts;
  std::vector<NodeId> ids;
  for (const auto& [id, record] : d.nodes()) ids.push_back(id);
  for (NodeId id : ids) {
    doc::Node& n = *d.get_node_mut(id);
    if (n.layout && id != t.top) {
      auto same = std::find(layouts.begin(), layouts.end(), n.layout);
      if (same == layouts.end()) {
        layouts.push_back(n.layout);
      } else {
        n.layout = *same;
      }
    }
    if (n.is(NodeType::Text)) {
      auto same = std::find(texts.begin(), texts.end(), n.kind);
      if (same == texts.end()) {
        texts.push_back(n.kind);
      } else {
        n.kind = *same;
      }
    }
  }
  d.take_changed();
  return t;
}

// One frame per level, each filling its parent: the deepest possible tree.
// Layers may be nested only so deep, so a larger count is built as several
// such chains side by side below the top frame.
constexpr std::size_t kChainDepth = 9'000;

LayoutTree chain(std::size_t layers) {
  LayoutTree t;
  doc::Document& d = *t.doc;
  t.top = add(d, NodeType::Frame, 1, 100000, 100);
  give_layout(d, t.top, LayoutMode::Horizontal);
  NodeId parent = t.top;
  for (std::size_t i = 1; i < layers; ++i) {
    if ((i - 1) % kChainDepth == 0) parent = t.top;
    const NodeId f = add(d, NodeType::Frame, parent, 10, 10);
    give_layout(d, f, LayoutMode::Horizontal);
    (*d.node_mut(f))->child_layout = doc::ChildLayout{.sizing_h = Sizing::Fill};
    parent = f;
  }
  d.take_changed();
  return t;
}

// An edit at the foot of every chain and the commit after it: the edit
// reaches each frame of the chains, and each is laid out by its parent's
// pass, so the commit costs as much per layer whatever the depth.
void BM_CommitDeepChain(benchmark::State& state) {
  const auto layers = static_cast<std::size_t>(state.range(0));
  const LayoutTree tree = chain(layers);
  std::vector<NodeId> feet;
  for (NodeId top_child : tree.doc->node(tree.top)->children) {
    NodeId id = top_child;
    while (!tree.doc->node(id)->children.empty()) id = tree.doc->node(id)->children.front();
    feet.push_back(id);
  }
  pathops::CommitSteps steps;
  steps.measure = pathops::fixed_advance_measure(7, 16);
  for (auto _ : state) {
    doc::Document copy = *tree.doc;
    for (NodeId id : feet) copy.get_node_mut(id)->layout.mut()->gap += 1;
    auto report = pathops::commit_document(copy, *tree.doc, steps);
    benchmark::DoNotOptimize(report);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * layers));
}
BENCHMARK(BM_CommitDeepChain) SKETVANE_LAYER_COUNTS;

// One frame with `children` flow children: a single row, wrapped rows of
// fixed and filling items, or a grid of automatic cells. The children are
// rectangles, or stars: each star holds kind data of its own (its point
// count), where the rectangles share their kind's default data.
LayoutTree wide_frame(std::size_t children, LayoutMode mode, bool wrap = true, NodeType type = NodeType::Rectangle) {
  LayoutTree t;
  doc::Document& d = *t.doc;
  t.top = add(d, NodeType::Frame, 1, 2000, 2000);
  give_layout(d, t.top, mode);
  (*d.node_mut(t.top))->layout.mut()->wrap = wrap;
  (*d.node_mut(t.top))->layout.mut()->grid_columns = 100;
  for (std::size_t i = 0; i < children; ++i) {
    const NodeId r = add(d, type, t.top, 10 + static_cast<double>(i % 13), 12);
    if (auto* star = (*d.node_mut(r))->as<doc::NodeKind::Star>()) star->count = 5 + static_cast<std::uint32_t>(i % 3);
    // Written whole, as reading a file writes it.
    if (i % 3 == 0) (*d.node_mut(r))->child_layout = doc::ChildLayout{.sizing_h = Sizing::Fill};
  }
  d.take_changed();
  return t;
}

// The page faults of this process so far.
long minor_faults() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_minflt;
}

// Pages a pass took fresh from the system, per pass: memory that the
// allocator gave back after the pass before and faulted in again.
class FaultCount {
 public:
  explicit FaultCount(benchmark::State& state) : state_(state), before_(minor_faults()) {}
  ~FaultCount() {
    state_.counters["faults"] =
        benchmark::Counter(static_cast<double>(minor_faults() - before_), benchmark::Counter::kAvgIterations);
  }
  FaultCount(const FaultCount&) = delete;
  FaultCount& operator=(const FaultCount&) = delete;

 private:
  benchmark::State& state_;
  long before_;
};

void run_pass(benchmark::State& state, const LayoutTree& tree, std::size_t layers) {
  const pathops::TextMeasure measure = pathops::fixed_advance_measure(7, 16);
  std::size_t written = 0;
  const FaultCount faults(state);
  for (auto _ : state) {
    doc::Document copy = *tree.doc;  // shares every record until the pass writes
    auto r = pathops::auto_layout(copy, tree.top, measure);
    benchmark::DoNotOptimize(r);
    written = copy.changed.size();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * layers));
  // The share of the layers whose records the pass wrote.
  state.counters["written"] = static_cast<double>(written) / static_cast<double>(layers);
}

// One pass from the top frame lays out every filling frame below it.
void BM_NestedFillingFrames(benchmark::State& state) {
  const auto layers = static_cast<std::size_t>(state.range(0));
  const LayoutTree tree = nested_frames(layers, 8, true);
  run_pass(state, tree, layers);
}
BENCHMARK(BM_NestedFillingFrames) SKETVANE_LAYER_COUNTS;

// Hugging frames laid out one call each, as the commit after an edit that
// touched them all lays them out: each right after the frames below it
// (pathops::layout_order), so that a frame's call finds the records its
// children's calls wrote still in the caches.
void run_one_call_each(benchmark::State& state, const LayoutTree& tree, std::size_t layers) {
  const std::vector<NodeId> order = pathops::layout_order(*tree.doc, tree.frames);
  const pathops::TextMeasure measure = pathops::fixed_advance_measure(7, 16);
  for (auto _ : state) {
    doc::Document copy = *tree.doc;
    for (NodeId f : order) {
      auto r = pathops::auto_layout(copy, f, measure);
      benchmark::DoNotOptimize(r);
    }
    benchmark::DoNotOptimize(copy.changed.size());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * layers));
}

void BM_NestedHuggingFrames(benchmark::State& state) {
  const auto layers = static_cast<std::size_t>(state.range(0));
  run_one_call_each(state, nested_frames(layers, 8, false), layers);
}
BENCHMARK(BM_NestedHuggingFrames) SKETVANE_LAYER_COUNTS;

// The two passes above over the tree whose equal parts are shared
// (with_parts_shared): what they save there is the most that record copies
// which take no reference to their parts would save, and more, as the
// frames' layouts are read from one record that stays in the caches.
void BM_NestedFramesPartsShared(benchmark::State& state, bool filling) {
  const auto layers = static_cast<std::size_t>(state.range(0));
  const LayoutTree tree = with_parts_shared(nested_frames(layers, 8, filling));
  if (filling) {
    run_pass(state, tree, layers);
  } else {
    run_one_call_each(state, tree, layers);
  }
}
BENCHMARK_CAPTURE(BM_NestedFramesPartsShared, filling, true) SKETVANE_LAYER_COUNTS;
BENCHMARK_CAPTURE(BM_NestedFramesPartsShared, hugging, false) SKETVANE_LAYER_COUNTS;

// The calls above as the commit's own loop over its frames makes them:
// `Ahead` asks, like that loop, for the records of the frames
// kPrefetchAhead calls ahead and for their shared parts half as far ahead
// (the records found before the first call); `Commit` is that loop
// itself (detail::lay_out_frames, every frame changed against a document
// that has none of them), with its finding of the frames and their order,
// its test whether a parent lays a frame out again and its putting back of
// the records that came out equal. Beside the shape, to tell the cost of
// the calls from what the commit's loop around them saves or adds.
enum class HugLoop { Ahead, Commit };

void BM_NestedHuggingFramesLoop(benchmark::State& state, HugLoop loop) {
  const auto layers = static_cast<std::size_t>(state.range(0));
  const LayoutTree tree = nested_frames(layers, 8, false);
  const std::vector<NodeId> order = pathops::layout_order(*tree.doc, tree.frames);
  std::vector<const doc::Node*> records(order.size());
  tree.doc->find_nodes(std::span<const NodeId>(order), [&](std::size_t i, const doc::Node* n) { records[i] = n; });
  const pathops::TextMeasure measure = pathops::fixed_advance_measure(7, 16);
  const doc::Document none("Bench");
  constexpr std::size_t kAhead = pathops::detail::kPrefetchAhead;
  std::size_t skipped = 0;
  for (auto _ : state) {
    doc::Document copy = *tree.doc;
    if (loop == HugLoop::Commit) {
      std::vector<std::string> problems;
      skipped = pathops::detail::lay_out_frames(copy, none, tree.frames, {}, measure, problems);
    } else {
      // tree.doc keeps every record found alive.
      for (std::size_t k = 0; k < order.size(); ++k) {
        if (k + kAhead < order.size()) pathops::detail::prefetch_record(records[k + kAhead]);
        if (k + kAhead / 2 < order.size()) pathops::detail::prefetch_parts(records[k + kAhead / 2]);
        auto r = pathops::auto_layout(copy, order[k], measure);
        benchmark::DoNotOptimize(r);
      }
    }
    benchmark::DoNotOptimize(copy.changed.size());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * layers));
  // The frames the commit's loop left to their parents' passes (none here:
  // every frame hugs).
  state.counters["skipped"] = static_cast<double>(skipped);
}
BENCHMARK_CAPTURE(BM_NestedHuggingFramesLoop, ahead, HugLoop::Ahead) SKETVANE_LAYER_COUNTS;
BENCHMARK_CAPTURE(BM_NestedHuggingFramesLoop, commit, HugLoop::Commit) SKETVANE_LAYER_COUNTS;

void BM_DeepChain(benchmark::State& state) {
  const auto layers = static_cast<std::size_t>(state.range(0));
  const LayoutTree tree = chain(layers);
  run_pass(state, tree, layers);
}
BENCHMARK(BM_DeepChain) SKETVANE_LAYER_COUNTS;

void BM_Row(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const LayoutTree tree = wide_frame(n, LayoutMode::Horizontal, false);
  run_pass(state, tree, n);
}
BENCHMARK(BM_Row) SKETVANE_LAYER_COUNTS;

void BM_WrappedRow(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const LayoutTree tree = wide_frame(n, LayoutMode::Horizontal);
  run_pass(state, tree, n);
}
BENCHMARK(BM_WrappedRow) SKETVANE_LAYER_COUNTS;

void BM_Grid(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const LayoutTree tree = wide_frame(n, LayoutMode::Grid);
  run_pass(state, tree, n);
}
BENCHMARK(BM_Grid) SKETVANE_LAYER_COUNTS;

// The passes above once more over documents that are already laid out, as
// the commit after an edit runs them: most layers stay where they are, and
// a pass that finds a layer in place does not write its record.
enum class Shape { NestedFillingFrames, Row, WrappedRow, Grid, StarRow };

void BM_Relayout(benchmark::State& state, Shape shape) {
  const auto layers = static_cast<std::size_t>(state.range(0));
  LayoutTree tree;
  switch (shape) {
    case Shape::NestedFillingFrames: tree = nested_frames(layers, 8, true); break;
    case Shape::Row: tree = wide_frame(layers, LayoutMode::Horizontal, false); break;
    case Shape::WrappedRow: tree = wide_frame(layers, LayoutMode::Horizontal); break;
    case Shape::Grid: tree = wide_frame(layers, LayoutMode::Grid); break;
    case Shape::StarRow: tree = wide_frame(layers, LayoutMode::Horizontal, false, NodeType::Star); break;
  }
  if (!pathops::auto_layout(*tree.doc, tree.top, pathops::fixed_advance_measure(7, 16))) {
    state.SkipWithError("the first pass failed");
    return;
  }
  tree.doc->take_changed();
  run_pass(state, tree, layers);
}
BENCHMARK_CAPTURE(BM_Relayout, nested_filling_frames, Shape::NestedFillingFrames) SKETVANE_LAYER_COUNTS;
BENCHMARK_CAPTURE(BM_Relayout, row, Shape::Row) SKETVANE_LAYER_COUNTS;
BENCHMARK_CAPTURE(BM_Relayout, wrapped_row, Shape::WrappedRow) SKETVANE_LAYER_COUNTS;
BENCHMARK_CAPTURE(BM_Relayout, grid, Shape::Grid) SKETVANE_LAYER_COUNTS;
BENCHMARK_CAPTURE(BM_Relayout, star_row, Shape::StarRow) SKETVANE_LAYER_COUNTS;

// Where an edit inside a wrapping stack falls, and what it moves.
enum class StackChange {
  // A sibling in the last line made wider and back by turns.
  LastLine,
  // The middle sibling made wider and back by turns. Whether that moves
  // the lines after it depends on the room left in its line: none at 10^3
  // and 10^4 children (the line breaks otherwise and every later line
  // moves), 18 at 10^5 (only the rest of its line moves); 10^2 make one
  // line.
  Middle,
  // The middle sibling made lower than its line and back by turns: the
  // line keeps its height and breaks, so nothing after it moves.
  MiddleLower,
};

// Edits inside a wrapping stack of `children` rectangles (fixed width, rows
// that hug their height), each on a copy of the document before it and
// committed against it, as an editor does, with the layout memos an editor's
// commits keep. The layers before the changed line stay where they are, and
// so do those after the line when no later line moves: a change in the last
// line, or one that moves no later line, costs about the same at any count,
// and one that moves every later line half the children.
void BM_CommitWrappedStackChange(benchmark::State& state, StackChange change) {
  const auto children = static_cast<std::size_t>(state.range(0));
  auto before = std::make_shared<doc::Document>("Bench");
  const NodeId top = add(*before, NodeType::Frame, 1, 2000, 100);
  give_layout(*before, top, LayoutMode::Horizontal);
  (*before->node_mut(top))->layout.mut()->wrap = true;
  (*before->node_mut(top))->child_layout.mut().sizing_v = Sizing::Hug;
  for (std::size_t i = 0; i < children; ++i) add(*before, NodeType::Rectangle, top, 10 + static_cast<double>(i % 13), 12);
  pathops::CommitSteps steps;
  steps.measure = pathops::fixed_advance_measure(7, 16);
  steps.layout_memos = pathops::make_layout_memos();
  {
    const doc::Document empty("Bench");
    before->take_changed();
    (void)pathops::commit_document(*before, empty, steps);
  }
  const std::size_t at = change == StackChange::LastLine ? children - 3 : children / 2;
  double step = change == StackChange::MiddleLower ? -1 : 1;
  auto one_edit = [&] {
    auto next = std::make_shared<doc::Document>(*before);
    const NodeId id = next->node(top)->children[at];
    doc::Node& n = *next->get_node_mut(id);
    (change == StackChange::MiddleLower ? n.height : n.width) += step;
    step = -step;
    auto report = pathops::commit_document(*next, *before, steps);
    benchmark::DoNotOptimize(report);
    before = std::move(next);
  };
  one_edit();
  for (auto _ : state) one_edit();
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK_CAPTURE(BM_CommitWrappedStackChange, last_line, StackChange::LastLine)
    ->Arg(100)->Arg(1'000)->Arg(10'000)->Arg(100'000)
    ->ComputeStatistics("min", least)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_CommitWrappedStackChange, middle, StackChange::Middle)
    ->Arg(100)->Arg(1'000)->Arg(10'000)->Arg(100'000)
    ->ComputeStatistics("min", least)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_CommitWrappedStackChange, middle_lower, StackChange::MiddleLower)
    ->Arg(100)->Arg(1'000)->Arg(10'000)->Arg(100'000)
    ->ComputeStatistics("min", least)
    ->Unit(benchmark::kMicrosecond);

// The floor under every pass above: taking each layer of a shared document
// for writing once (a copy of its record) and nothing else. Once the
// records of a document and of its copy no longer fit in the caches, each
// record read and each copy written waits on memory, so this floor grows
// per layer with the document although its work does not; a pass's own
// growth is what it grows beyond it.
// `ahead`: each record is asked for kPrefetchAhead takes before its own, as
// the passes ask for the records they write (the records found before the
// first take).
void touch_in_order(benchmark::State& state, const LayoutTree& tree, std::span<const NodeId> ids,
                    std::size_t layers, bool ahead = false) {
  std::vector<const doc::Node*> records;
  if (ahead) {
    for (NodeId id : ids) records.push_back(tree.doc->node(id));
  }
  constexpr std::size_t kAhead = pathops::detail::kPrefetchAhead;
  const FaultCount faults(state);
  for (auto _ : state) {
    doc::Document copy = *tree.doc;
    for (std::size_t k = 0; k < ids.size(); ++k) {
      // tree.doc keeps every record found alive.
      if (ahead && k + kAhead < ids.size()) pathops::detail::prefetch_record(records[k + kAhead]);
      benchmark::DoNotOptimize(copy.get_node_mut(ids[k]));
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * layers));
}

// Every layer of the document in the order of its ids, as its layer map
// holds them.
std::vector<NodeId> ids_in_map_order(const doc::Document& d) {
  std::vector<NodeId> ids;
  for (const auto& [id, record] : d.nodes()) ids.push_back(id);
  return ids;
}

void touch_every_layer(benchmark::State& state, const LayoutTree& tree, std::size_t layers) {
  touch_in_order(state, tree, ids_in_map_order(*tree.doc), layers);
}

// Every layer of the nested frames in the order that the calls of the
// hugging frames write them (pathops::layout_order): each frame after the
// frames below it, its other children just before it. Empty, with the
// case skipped, when that order does not reach each of the `layers` layers
// once.
std::vector<NodeId> ids_in_hugging_order(benchmark::State& state, const LayoutTree& tree,
                                         std::size_t layers) {
  std::vector<NodeId> ids;
  for (NodeId f : pathops::layout_order(*tree.doc, tree.frames)) {
    for (NodeId c : tree.doc->node(f)->children) {
      if (!tree.doc->node(c)->layout) ids.push_back(c);
    }
    ids.push_back(f);
  }
  std::vector<NodeId> sorted = ids;
  std::sort(sorted.begin(), sorted.end());
  if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end() || sorted.size() != layers) {
    state.SkipWithError("the hugging order does not reach every layer once");
    ids.clear();
  }
  return ids;
}

// Beneath the nested frames and the chains.
void BM_TouchEveryLayer(benchmark::State& state) {
  const auto layers = static_cast<std::size_t>(state.range(0));
  touch_every_layer(state, nested_frames(layers, 8, true), layers);
}
BENCHMARK(BM_TouchEveryLayer) SKETVANE_LAYER_COUNTS;

// The same floor in the order in which the hugging frames' calls write the
// records, as they come (`plain`) and with each record asked for ahead as
// the passes ask for those they write (`ahead`). The copies then lie in
// memory in that order, which is not that of their ids, in which the copy's
// drop reaches them, and the layer map is walked in that order too: beside
// the floor above, it tells what the order of the writes adds once the
// records leave the caches.
void BM_TouchEveryLayerInHuggingOrder(benchmark::State& state, bool ahead) {
  const auto layers = static_cast<std::size_t>(state.range(0));
  const LayoutTree tree = nested_frames(layers, 8, false);
  const std::vector<NodeId> ids = ids_in_hugging_order(state, tree, layers);
  if (ids.empty()) return;
  touch_in_order(state, tree, ids, layers, ahead);
}
BENCHMARK_CAPTURE(BM_TouchEveryLayerInHuggingOrder, plain, false) SKETVANE_LAYER_COUNTS;
BENCHMARK_CAPTURE(BM_TouchEveryLayerInHuggingOrder, ahead, true) SKETVANE_LAYER_COUNTS;

// The same over the tree whose equal parts are shared: the floor without
// the counts of the parts of the frames' and texts' own, but for the child
// lists.
void BM_TouchEveryLayerPartsShared(benchmark::State& state) {
  const auto layers = static_cast<std::size_t>(state.range(0));
  touch_every_layer(state, with_parts_shared(nested_frames(layers, 8, true)), layers);
}
BENCHMARK(BM_TouchEveryLayerPartsShared) SKETVANE_LAYER_COUNTS;

// Beneath the rows, wrapped rows and grids: one frame of rectangles.
void BM_TouchEveryLayerOfOneFrame(benchmark::State& state) {
  const auto layers = static_cast<std::size_t>(state.range(0));
  touch_every_layer(state, wide_frame(layers, LayoutMode::Horizontal), layers);
}
BENCHMARK(BM_TouchEveryLayerOfOneFrame) SKETVANE_LAYER_COUNTS;

// Beneath the deep chains: one frame a level, each layer the only child of
// its parent, in the order of their ids, which is that of their depth.
void BM_TouchEveryLayerOfChains(benchmark::State& state) {
  const auto layers = static_cast<std::size_t>(state.range(0));
  touch_every_layer(state, chain(layers), layers);
}
BENCHMARK(BM_TouchEveryLayerOfChains) SKETVANE_LAYER_COUNTS;

// The floor under the passes that find every layer in place (the relayout
// cases above), which write no record: finding the records of each frame's
// children through the layer map and reading the fields a walk reads, with
// the records and their parts asked for ahead as the walks ask for them,
// and nothing else. Past the caches each record read waits on memory too,
// so this floor grows per layer with the document although its work does
// not.
void read_every_layer(benchmark::State& state, const LayoutTree& tree, std::size_t layers) {
  std::vector<const doc::Node*> records;
  std::vector<const doc::Node*> frames;
  for (auto _ : state) {
    double sum = 0;
    frames.assign(1, tree.doc->node(tree.top));
    for (std::size_t f = 0; f < frames.size(); ++f) {
      const doc::Node& frame = *frames[f];
      records.assign(frame.children.size(), nullptr);
      tree.doc->find_nodes(frame.children, [&](std::size_t i, const doc::Node* n) { records[i] = n; });
      for (std::size_t i = 0; i < records.size(); ++i) {
        pathops::detail::prefetch_live(records, i);
        const doc::Node& n = *records[i];
        sum += n.width + n.height + n.transform.e + n.transform.f;
        if (n.layout) frames.push_back(&n);
      }
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * layers));
}

// Beneath the relayout of nested filling frames, and beneath that of rows,
// wrapped rows and grids: one frame of rectangles.
enum class Beneath { NestedFrames, OneFrame };

void BM_ReadEveryLayer(benchmark::State& state, Beneath beneath) {
  const auto layers = static_cast<std::size_t>(state.range(0));
  read_every_layer(state,
                   beneath == Beneath::NestedFrames ? nested_frames(layers, 8, true)
                                                    : wide_frame(layers, LayoutMode::Horizontal),
                   layers);
}
BENCHMARK_CAPTURE(BM_ReadEveryLayer, nested_frames, Beneath::NestedFrames) SKETVANE_LAYER_COUNTS;
BENCHMARK_CAPTURE(BM_ReadEveryLayer, one_frame, Beneath::OneFrame) SKETVANE_LAYER_COUNTS;

// The part of that floor, and of every first pass above, that comes after
// the pass: dropping the copy whose every record was written, as each
// iteration drops its copy. Only the drop is timed (the copy and its
// writes are made with the clock stopped, which costs a few hundred
// nanoseconds an iteration against some tens of microseconds at 10^3), so
// that the growth per layer of the drop and of the writes can be told
// apart.
void drop_written(benchmark::State& state, const LayoutTree& tree, std::span<const NodeId> ids,
                  std::size_t layers) {
  for (auto _ : state) {
    state.PauseTiming();
    auto copy = std::make_unique<doc::Document>(*tree.doc);
    for (NodeId id : ids) benchmark::DoNotOptimize(copy->get_node_mut(id));
    state.ResumeTiming();
    copy.reset();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * layers));
}

void BM_DropWrittenLayers(benchmark::State& state) {
  const auto layers = static_cast<std::size_t>(state.range(0));
  const LayoutTree tree = nested_frames(layers, 8, true);
  drop_written(state, tree, ids_in_map_order(*tree.doc), layers);
}
BENCHMARK(BM_DropWrittenLayers) SKETVANE_LAYER_COUNTS;

// The same drop beneath the rows, wrapped rows and grids: one frame of
// rectangles, every record written in the order of the ids, as their passes
// write them. Beside BM_TouchEveryLayerOfOneFrame it tells how much of that
// floor's growth per layer comes after the pass.
void BM_DropWrittenLayersOfOneFrame(benchmark::State& state) {
  const auto layers = static_cast<std::size_t>(state.range(0));
  const LayoutTree tree = wide_frame(layers, LayoutMode::Horizontal);
  drop_written(state, tree, ids_in_map_order(*tree.doc), layers);
}
BENCHMARK(BM_DropWrittenLayersOfOneFrame) SKETVANE_LAYER_COUNTS;

// The same drop of a copy whose records were written in the order of the
// hugging frames' calls: the passes over nested frames write the records in
// an order of the tree, not of the ids, the copies lie in memory in the
// order they were written, and the drop reaches them in that of their ids.
void BM_DropWrittenLayersInHuggingOrder(benchmark::State& state) {
  const auto layers = static_cast<std::size_t>(state.range(0));
  const LayoutTree tree = nested_frames(layers, 8, false);
  const std::vector<NodeId> ids = ids_in_hugging_order(state, tree, layers);
  if (ids.empty()) return;
  drop_written(state, tree, ids, layers);
}
BENCHMARK(BM_DropWrittenLayersInHuggingOrder) SKETVANE_LAYER_COUNTS;

// What the size of a layer record costs beneath the hugging frames: the
// floor above (BM_TouchEveryLayerInHuggingOrder/plain) over stand-ins for
// the records of 176, 224 (a layer record's size) and 288 bytes, which fill
// three, four and five cache lines with their count.
// A stand-in holds what a record's copy and drop touch besides its bytes:
// two shared handles on one block, as the kind's and the sizing's of most
// layers are, six empty ones (but for the rows whose every record has a
// part of its own), a short name and plain values for the rest;
// its block comes from a pool of blocks of its lines, ending at the
// block's end as a record's does. The stand-ins are made in the order in
// which the document's records lie in memory, so that they lie as those
// do, and are taken for writing in the hugging order, each map copy
// dropped after its pass. Against each other the rows tell what a line
// less (or more) of every record takes off (or adds to) a pass that
// writes every layer, at 10^3 and 10^5 layers; the 224-byte row stands
// for the records as they are. They lie under the floor above: no change
// set is written, and no stand-in has a part of its own whose count a copy
// writes, as a frame's child list and layout and a text's data are.
template <std::size_t Lines>
struct StandInBlocks {
  static constexpr std::size_t kBlock = Lines * 64;
  static base::BlockPool& pool() {
    static base::BlockPool* const p = new base::BlockPool(kBlock, 64);
    return *p;
  }
  static std::size_t offset(std::size_t bytes) { return (kBlock - bytes) / 16 * 16; }
  static void* take(std::size_t bytes) {
    if (bytes > kBlock) return ::operator new(bytes);
    return static_cast<std::byte*>(pool().take()) + offset(bytes);
  }
  static void give(void* block, std::size_t bytes) noexcept {
    if (bytes > kBlock) return ::operator delete(block);
    pool().give(static_cast<std::byte*>(block) - offset(bytes));
  }
};

// The blocks of a stand-in's part of its own: 32 bytes with the count, as
// a layer's name of up to 24 bytes would take in a block of its own.
struct StandInPartBlocks {
  static base::BlockPool& pool() {
    static base::BlockPool* const p = new base::BlockPool(32, 32);
    return *p;
  }
  static void* take(std::size_t bytes) { return bytes > 32 ? ::operator new(bytes) : pool().take(); }
  static void give(void* block, std::size_t bytes) noexcept {
    if (bytes > 32) return ::operator delete(block);
    pool().give(block);
  }
};

template <std::size_t Bytes>
struct StandIn {
  // The lines that the record and the count in front of it (16 bytes) take.
  static constexpr std::size_t kLines = (Bytes + 16 + 63) / 64;
  doc::SharedField<int> kind;
  doc::SharedField<int> sizing;
  // Empty, or for the rows of records with a part of their own, that part.
  doc::SharedField<std::array<char, 24>, StandInPartBlocks> part;
  std::array<doc::SharedField<int>, 5> empty;
  std::string name = "layer";
  NodeId id = 0;
  std::array<double, (Bytes - 8 * sizeof(void*) - sizeof(std::string) - sizeof(NodeId)) / sizeof(double)> values{};
};
static_assert(sizeof(StandIn<176>) == 176 && StandIn<176>::kLines == 3);
static_assert(sizeof(StandIn<224>) == sizeof(doc::Node) && StandIn<224>::kLines == 4);
static_assert(sizeof(StandIn<288>) == 288 && StandIn<288>::kLines == 5);

// Stand-ins for the records of `tree`, made in the order in which its
// records lie in memory, taken for writing in the order of `ids`.
// With `own_part`, each stand-in holds a part of its own, made just after
// it, whose count each copy and drop writes.
template <std::size_t Bytes>
void touch_stand_ins(benchmark::State& state, const LayoutTree& tree, std::span<const NodeId> ids,
                     std::size_t layers, bool own_part = false) {
  using Record = StandIn<Bytes>;
  using Ref = base::Cow<Record, StandInBlocks<Record::kLines>>;
  std::vector<std::pair<const doc::Node*, NodeId>> placed;
  for (const auto& [id, record] : tree.doc->nodes()) placed.emplace_back(&record.get(), id);
  std::sort(placed.begin(), placed.end());
  Record proto;
  proto.kind = 1;
  proto.sizing = proto.kind;
  std::vector<std::pair<NodeId, Ref>> made;
  for (const auto& [at, id] : placed) {
    Record s = proto;
    s.id = id;
    if (own_part) s.part = std::array<char, 24>{'l', 'a', 'y', 'e', 'r'};
    made.emplace_back(id, Ref(std::move(s)));
  }
  std::sort(made.begin(), made.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  base::PersistentMap<NodeId, Ref> map;
  for (auto& [id, ref] : made) map.set(id, std::move(ref));
  made.clear();
  const FaultCount faults(state);
  for (auto _ : state) {
    base::PersistentMap<NodeId, Ref> copy = map;
    for (NodeId id : ids) {
      Record* out = nullptr;
      copy.update(id, [&](Ref& r) { out = &r.make_mut(); });
      benchmark::DoNotOptimize(out);
    }
  }
  state.counters["lines"] = static_cast<double>(Record::kLines);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * layers));
}

// `OwnPart`: every stand-in holds a part of its own (see touch_stand_ins).
template <std::size_t Bytes, bool OwnPart>
void BM_TouchStandInsInHuggingOrder(benchmark::State& state) {
  const auto layers = static_cast<std::size_t>(state.range(0));
  const LayoutTree tree = nested_frames(layers, 8, false);
  const std::vector<NodeId> ids = ids_in_hugging_order(state, tree, layers);
  if (ids.empty()) return;
  touch_stand_ins<Bytes>(state, tree, ids, layers, OwnPart);
}
BENCHMARK_TEMPLATE2(BM_TouchStandInsInHuggingOrder, 176, false) SKETVANE_LAYER_COUNTS;
BENCHMARK_TEMPLATE2(BM_TouchStandInsInHuggingOrder, 224, false) SKETVANE_LAYER_COUNTS;
BENCHMARK_TEMPLATE2(BM_TouchStandInsInHuggingOrder, 288, false) SKETVANE_LAYER_COUNTS;
// Three lines with a part of every record's own, as a record whose name
// moved out of it into a block of its own would be, against four lines
// without: whether such a part costs the line it saves.
BENCHMARK_TEMPLATE2(BM_TouchStandInsInHuggingOrder, 176, true) SKETVANE_LAYER_COUNTS;

// The same beneath BM_TouchEveryLayer and BM_TouchEveryLayerPartsShared:
// the nested filling frames taken in the order of their ids. Against those
// two, the rows tell the record's bytes from the counts of its own parts
// (child lists, layouts, texts' data) and the change set.
template <std::size_t Bytes>
void BM_TouchStandIns(benchmark::State& state) {
  const auto layers = static_cast<std::size_t>(state.range(0));
  const LayoutTree tree = nested_frames(layers, 8, true);
  touch_stand_ins<Bytes>(state, tree, ids_in_map_order(*tree.doc), layers);
}
BENCHMARK(BM_TouchStandIns<176>) SKETVANE_LAYER_COUNTS;
BENCHMARK(BM_TouchStandIns<224>) SKETVANE_LAYER_COUNTS;

}  // namespace
