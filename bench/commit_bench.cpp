// One edit and the commit after it, by the number of siblings of the edited
// layer: the cost of an edit should follow what it changed, not how many
// layers sit beside it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include <sys/resource.h>

#include "base/json/value.hpp"
#include "doc/tree/document.hpp"
#include "doc/tree/tree.hpp"
#include "engine/core/dispatch.hpp"
#include "engine/core/engine.hpp"
#include "engine/library/copy_edit_rule.hpp"
#include "pathops/commit.hpp"
#include "pathops/text_measure_fixed.hpp"
#include "platform/allocator_settings.hpp"
#include "least_time.hpp"
#include "program_threads.hpp"

namespace {

using namespace sketvane;
using doc::NodeId;
using doc::NodeType;

// The allocator keeps what an edit frees for the next one, as in the
// programs; set before the first benchmark runs.
[[maybe_unused]] const bool kKeepsFreedMemory = platform::keep_freed_memory();
// With SKETVANE_BENCH_THREADED=1, beside a thread as in the programs.
[[maybe_unused]] const bool kBesideAThread = bench::beside_an_idle_thread_if_asked();

// Where the siblings sit.
enum class Holder { Page, PlainFrame, Stack, WrappingStack };

NodeId add_rectangle(doc::Document& d, NodeId parent, std::size_t i) {
  return doc::insert_new_node(d, parent, doc::NodeKind::of_type(NodeType::Rectangle), "Rect",
                              static_cast<double>(i % 100) * 12, static_cast<double>(i / 100) * 12,
                              10 + static_cast<double>(i % 7), 10)
      .value();
}

struct Siblings {
  std::shared_ptr<doc::Document> doc = std::make_shared<doc::Document>("Bench");
  NodeId parent = 1;
};

// What the file holds beside the siblings. A file that uses a team library
// holds its copies, and the dispatcher checks every edit against the rule
// that keeps them read-only; the benchmark runs that check between the
// edit and the commit, as the dispatcher does.
enum class Uses { Nothing, Library };

constexpr std::size_t kCopiedLayers = 20;
constexpr std::size_t kCopiedStyles = 10;
constexpr std::size_t kCopiedVariables = 20;

// The copies of a placed library component (a component holding
// kCopiedLayers rectangles) on the hidden store page, and copied styles, a
// collection and its variables, each with its record.
void add_library_copies(doc::Document& d) {
  const NodeId store = doc::library_components_page(d).value();
  const NodeId copy =
      doc::insert_new_node(d, store, doc::NodeKind::of_type(NodeType::Component), "Button", 0, 0, 200, 40).value();
  doc::ImportedComponent record{.library = "lib", .key = 2, .root = copy, .version = 1, .ids = {{2, copy}}};
  for (std::size_t i = 0; i < kCopiedLayers; ++i) record.ids.emplace(3 + i, add_rectangle(d, copy, i));
  doc::Libraries& libraries = d.libraries.make_mut();
  libraries.enabled.push_back({.id = "lib", .name = "Lib", .path = "/lib.sketvane", .version = 1});
  libraries.components.push_back(std::move(record));
  for (std::size_t i = 0; i < kCopiedStyles; ++i) {
    const std::string id = "lib:S:" + std::to_string(i);
    doc::StyleKind::Paint paint;
    paint.paints.push_back(doc::solid_paint(doc::Color{1, 0, 0, 1}));
    d.styles.mut().push_back({.id = id, .name = "Style " + std::to_string(i), .description = {}, .kind = {paint}, .bound = {}});
    libraries.styles.push_back({.library = "lib", .key = id.substr(4), .local = id, .version = 1});
  }
  d.variables.collections.mut().push_back({.id = "lib:C:1", .name = "Theme", .modes = {{"m1", "Light"}}, .extends = {}});
  libraries.collections.push_back({.library = "lib", .key = "C:1", .local = "lib:C:1", .version = 1});
  for (std::size_t i = 0; i < kCopiedVariables; ++i) {
    doc::Variable v;
    v.id = "lib:V:" + std::to_string(i);
    v.name = "colour " + std::to_string(i);
    v.collection = "lib:C:1";
    v.values = {{"m1", doc::VariableValue{doc::VariableValue::Color{{0, 0, 1, 1}}}}};
    libraries.variables.push_back({.library = "lib", .key = v.id.substr(4), .local = v.id, .version = 1});
    d.variables.variables.push_back(std::move(v));
  }
}

// `count` rectangles of a few widths under the holder, laid out and
// committed as an editor would have left them: the commit that lays them
// out keeps its memos in `steps`, as an editor's first commit does, so the
// edits after it take up a large stack where that commit left it.
Siblings make_siblings(Holder holder, std::size_t count, const pathops::CommitSteps& steps,
                       Uses uses = Uses::Nothing) {
  Siblings s;
  doc::Document& d = *s.doc;
  if (uses == Uses::Library) add_library_copies(d);
  if (holder != Holder::Page) {
    s.parent = doc::insert_new_node(d, 1, doc::NodeKind::of_type(NodeType::Frame), "Frame", 0, 0, 1200, 800).value();
    if (holder != Holder::PlainFrame) {
      doc::Node& f = **d.node_mut(s.parent);
      doc::AutoLayout l;
      l.mode = doc::LayoutMode::Horizontal;
      l.gap = 4;
      l.cross_gap = 4;
      l.padding = {2, 2, 2, 2};
      l.wrap = holder == Holder::WrappingStack;
      f.layout = l;
      // A stack hugs its content along the flow; a wrapping one keeps its
      // width and grows a line at a time.
      doc::ChildLayout& cl = f.child_layout.mut();
      if (holder == Holder::Stack) {
        cl.sizing_h = doc::Sizing::Hug;
      }
      cl.sizing_v = doc::Sizing::Hug;
    }
  }
  const doc::Document empty = d;
  d.take_changed();
  for (std::size_t i = 0; i < count; ++i) add_rectangle(d, s.parent, i);
  (void)pathops::commit_document(d, empty, steps);
  return s;
}

// The page faults of this process so far.
long minor_faults() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_minflt;
}

// What the timed edit does to the siblings.
// A scattered move nudges a different sibling each time, spread over the
// whole list (see make_edit).
enum class Edit { Insert, Move, Resize, Remove, ScatteredMove };

// One edit on a copy of `before`, committed against it; the copy is the
// new `before`.
[[gnu::noinline]] void make_edit(std::shared_ptr<const doc::Document>& before, NodeId parent, Edit edit,
                                 std::size_t& made, const pathops::CommitSteps& steps, Uses uses) {
  auto next = std::make_shared<doc::Document>(*before);
  // The middle sibling, which an insertion does not touch: finding it in a
  // large child list is no part of the insertion's cost.
  auto middle = [&] {
    const doc::Node& holder = *next->node(parent);
    return holder.children[holder.children.size() / 2];
  };
  switch (edit) {
    case Edit::Insert: benchmark::DoNotOptimize(add_rectangle(*next, parent, made++)); break;
    case Edit::Move: next->get_node_mut(middle())->transform.e += 1; break;
    case Edit::Resize: next->get_node_mut(middle())->width += 1; break;
    case Edit::Remove: benchmark::DoNotOptimize(doc::remove_node(*next, middle())); break;
    case Edit::ScatteredMove: {
      // Sibling k * 7919 mod n at the k-th edit: a prime step, so no
      // sibling is written again before all of them have been, and those
      // written one after another lie far apart in the list and in the
      // layer map.
      const doc::ChildList& children = next->node(parent)->children;
      next->get_node_mut(children[(made++ * 7919) % children.size()])->transform.e += 1;
      break;
    }
  }
  if (uses == Uses::Library) benchmark::DoNotOptimize(engine::library_copy_rule(*before, *next, "node.set"));
  auto report = pathops::commit_document(*next, *before, steps);
  benchmark::DoNotOptimize(report);
  before = std::move(next);
}

// A timed edit. Only the timed loop calls it, so that a profiler counts the
// timed edits and nothing else:
// `valgrind --tool=callgrind --toggle-collect='*timed_edit*'`.
[[gnu::noinline]] void timed_edit(std::shared_ptr<const doc::Document>& before, NodeId parent, Edit edit,
                                  std::size_t& made, const pathops::CommitSteps& steps, Uses uses) {
  make_edit(before, parent, edit, made, steps, uses);
}

// Edits made before the timed ones, neither timed nor counted. The first
// edit after the set-up pays once for what the set-up left behind: the
// allocator sorts the many blocks it freed the first time it is asked for a
// large one (about 1.2 million instructions at 10^5 siblings, more than 30
// edits cost together). An editor pays that once after building a document,
// not per edit.
constexpr int kSettlingEdits = 4;

// The timed edits come in rounds of this many. Between two rounds an
// untimed edit, committed like the others, brings the sibling count back
// to where the round began (it removes the layers the round's insertions
// added, or adds as many as its removals took), so that the count stays
// within a round of what it says however many edits are timed.
constexpr int kRoundEdits = 32;

// The edit between two rounds; a move or a resize leaves the count as it is.
void restore_count(std::shared_ptr<const doc::Document>& before, NodeId parent, Edit edit, std::size_t& made,
                   const pathops::CommitSteps& steps) {
  if (edit != Edit::Insert && edit != Edit::Remove) return;
  auto next = std::make_shared<doc::Document>(*before);
  if (edit == Edit::Insert) {
    const doc::ChildList& children = next->node(parent)->children;
    std::vector<NodeId> added(children.end() - kRoundEdits, children.end());
    for (NodeId id : added) (void)doc::remove_node(*next, id);
  } else {
    for (int i = 0; i < kRoundEdits; ++i) add_rectangle(*next, parent, made++);
  }
  (void)pathops::commit_document(*next, *before, steps);
  before = std::move(next);
}

// Makes `state.iterations()` edits among the siblings one after another,
// in rounds of kRoundEdits, each on a copy of the document before it and
// committed against it, as an editor does: the time per edit at about
// `count` siblings. An insertion appends a rectangle; a move nudges the
// middle sibling, a resize widens it and a removal takes it away; a
// scattered move nudges another sibling each time, far from the last. The
// commits keep their layout memos, as an editor's do, from the one that
// laid the siblings out, so no edit lays out all the siblings again: a full
// layout costs what all of them do and would swamp the edits' own cost.
void BM_EditLayer(benchmark::State& state, Holder holder, Edit edit, Uses uses = Uses::Nothing) {
  const auto count = static_cast<std::size_t>(state.range(0));
  pathops::CommitSteps steps;
  steps.measure = pathops::fixed_advance_measure(7, 16);
  steps.layout_memos = pathops::make_layout_memos();
  const Siblings s = make_siblings(holder, count, steps, uses);
  std::shared_ptr<const doc::Document> before = s.doc;
  std::size_t made = count;
  for (int i = 0; i < kSettlingEdits; ++i) make_edit(before, s.parent, edit, made, steps, uses);
  const long faults_before = minor_faults();
  int in_round = 0;
  for (auto _ : state) {
    timed_edit(before, s.parent, edit, made, steps, uses);
    if (++in_round == kRoundEdits) {
      in_round = 0;
      state.PauseTiming();
      restore_count(before, s.parent, edit, made, steps);
      state.ResumeTiming();
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
  // Pages the edits took fresh from the system: memory that the allocator
  // gave back between edits and faulted in again.
  state.counters["faults"] = benchmark::Counter(static_cast<double>(minor_faults() - faults_before),
                                                benchmark::Counter::kAvgIterations);
  // Where the count ended: within a round of what the name says.
  state.counters["siblings"] = static_cast<double>(before->node(s.parent)->children.size());
}

using bench::least;

// Enough edits per repetition (a few milliseconds) that an interruption
// or two do not move their mean far; every repetition starts from a fresh
// document, and the repetitions give the spread. On a shared machine the
// speed of a whole run drifts with what else runs (a large document's
// edits miss the caches and feel it most): to compare the counts with each
// other, run with --benchmark_enable_random_interleaving=true, which mixes
// the repetitions of all of them, and compare their least times.
#define SKETVANE_SIBLING_COUNTS                                                                        \
  ->Arg(100)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Iterations(32 * kRoundEdits)->Repetitions(9) \
      ->ComputeStatistics("min", least)                                                            \
      ->Unit(benchmark::kMicrosecond)
BENCHMARK_CAPTURE(BM_EditLayer, insert_page, Holder::Page, Edit::Insert) SKETVANE_SIBLING_COUNTS;
BENCHMARK_CAPTURE(BM_EditLayer, insert_plain_frame, Holder::PlainFrame, Edit::Insert) SKETVANE_SIBLING_COUNTS;
BENCHMARK_CAPTURE(BM_EditLayer, insert_stack, Holder::Stack, Edit::Insert) SKETVANE_SIBLING_COUNTS;
BENCHMARK_CAPTURE(BM_EditLayer, insert_wrapping_stack, Holder::WrappingStack, Edit::Insert) SKETVANE_SIBLING_COUNTS;
BENCHMARK_CAPTURE(BM_EditLayer, move_page, Holder::Page, Edit::Move) SKETVANE_SIBLING_COUNTS;
BENCHMARK_CAPTURE(BM_EditLayer, move_plain_frame, Holder::PlainFrame, Edit::Move) SKETVANE_SIBLING_COUNTS;
BENCHMARK_CAPTURE(BM_EditLayer, resize_page, Holder::Page, Edit::Resize) SKETVANE_SIBLING_COUNTS;
BENCHMARK_CAPTURE(BM_EditLayer, resize_plain_frame, Holder::PlainFrame, Edit::Resize) SKETVANE_SIBLING_COUNTS;
BENCHMARK_CAPTURE(BM_EditLayer, scattered_move_page, Holder::Page, Edit::ScatteredMove)
SKETVANE_SIBLING_COUNTS;
BENCHMARK_CAPTURE(BM_EditLayer, scattered_move_plain_frame, Holder::PlainFrame, Edit::ScatteredMove)
SKETVANE_SIBLING_COUNTS;
BENCHMARK_CAPTURE(BM_EditLayer, remove_page, Holder::Page, Edit::Remove) SKETVANE_SIBLING_COUNTS;
BENCHMARK_CAPTURE(BM_EditLayer, remove_plain_frame, Holder::PlainFrame, Edit::Remove) SKETVANE_SIBLING_COUNTS;
// The same edits in a file that uses a team library, each checked by the
// library rule: it should cost next to nothing beside the edit.
BENCHMARK_CAPTURE(BM_EditLayer, insert_page_library, Holder::Page, Edit::Insert, Uses::Library)
SKETVANE_SIBLING_COUNTS;
BENCHMARK_CAPTURE(BM_EditLayer, move_page_library, Holder::Page, Edit::Move, Uses::Library) SKETVANE_SIBLING_COUNTS;
BENCHMARK_CAPTURE(BM_EditLayer, scattered_move_page_library, Holder::Page, Edit::ScatteredMove, Uses::Library)
SKETVANE_SIBLING_COUNTS;
BENCHMARK_CAPTURE(BM_EditLayer, remove_page_library, Holder::Page, Edit::Remove, Uses::Library)
SKETVANE_SIBLING_COUNTS;

// A wrapping stack of `count` children that fill it along the flow loses
// its auto layout, and the commit after it makes each child fixed: every
// child's record is written. Each edit starts again from the same stack.
void BM_DropLayout(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  pathops::CommitSteps steps;
  steps.measure = pathops::fixed_advance_measure(7, 16);
  const Siblings s = make_siblings(Holder::WrappingStack, count, steps);
  {
    doc::Document& d = *s.doc;
    for (NodeId c : d.node(s.parent)->children) (*d.node_mut(c))->child_layout.mut().sizing_h = doc::Sizing::Fill;
    const doc::Document before = d;
    d.take_changed();
    (void)pathops::commit_document(d, before, steps);
  }
  const std::shared_ptr<const doc::Document> base = s.doc;
  auto drop_layout = [&] {
    doc::Document next = *base;
    (*next.node_mut(s.parent))->layout.reset();
    auto report = pathops::commit_document(next, *base, steps);
    benchmark::DoNotOptimize(report);
    return next;
  };
  for (auto _ : state) drop_layout();
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * count));
  // The share of the children that filled the stack and the commit made
  // fixed, from one more edit after the timed ones.
  const doc::Document last = drop_layout();
  std::size_t made_fixed = 0;
  for (NodeId c : last.node(s.parent)->children)
    made_fixed += base->node(c)->child_layout->sizing_h == doc::Sizing::Fill &&
                  last.node(c)->child_layout->sizing_h == doc::Sizing::Fixed;
  state.counters["made_fixed"] = static_cast<double>(made_fixed) / static_cast<double>(count);
}
BENCHMARK(BM_DropLayout)->Arg(1'000)->Arg(100'000)->ComputeStatistics("min", least)->Unit(benchmark::kMillisecond);

// What the timed command does on the document of pinned threads.
enum class PinEdit {
  // "transform.move" of a rectangle no thread is pinned to.
  MoveUnpinned,
  // "transform.move" of a rectangle a thread is pinned to: the pin follows
  // its layer without being written.
  MovePinned,
  // "node.reparent" of a pinned rectangle into the next frame, on the same
  // page: the layer tree changes, so every pinned thread is looked at, and
  // none of them changes.
  ReparentPinned,
};

// One command through the dispatcher on a document of 100,000 rectangles
// in 100 frames, by the number of threads pinned to layers (each to its own
// rectangle) beside as many unpinned ones. Re-anchoring runs after every
// commit: a thread whose layer survived should cost at most one lookup and
// one walk to its page, an unpinned one nothing, and a commit that leaves
// the layer tree's structure and the threads as they were should look at
// no thread at all. The counts double (1,000 and 2,000, 10,000 and 20,000)
// so that the cost of a thread shows as the difference.
void BM_MoveWithPinnedThreads(benchmark::State& state, PinEdit edit) {
  const auto threads = static_cast<std::size_t>(state.range(0));
  constexpr std::size_t kFrames = 100;
  constexpr std::size_t kPerFrame = 1'000;
  doc::Document d("Pins");
  std::vector<NodeId> frames;
  std::vector<NodeId> rectangles;
  rectangles.reserve(kFrames * kPerFrame);
  for (std::size_t f = 0; f < kFrames; ++f) {
    frames.push_back(doc::insert_new_node(d, 1, doc::NodeKind::of_type(NodeType::Frame), "Frame",
                                          static_cast<double>(f) * 1300, 0, 1200, 1200)
                         .value());
    for (std::size_t i = 0; i < kPerFrame; ++i) rectangles.push_back(add_rectangle(d, frames.back(), i));
  }
  // Thread i is pinned to rectangle i * 7919 mod n: a prime step, so the
  // pins are spread over the frames and no two share a rectangle. The
  // moved rectangles are the one of thread 0 and one that no count pins
  // (7919 i mod 10^5 = 2 has the solution i = 35,358, above every count).
  std::vector<doc::Comment> list;
  for (std::size_t i = 0; i < threads; ++i) {
    doc::Comment pinned;
    pinned.id = 2 * i + 1;
    pinned.page = 1;
    pinned.anchor = rectangles[(i * 7919) % rectangles.size()];
    doc::Comment loose = pinned;
    loose.id = 2 * i + 2;
    loose.anchor.reset();
    list.push_back(std::move(pinned));
    list.push_back(std::move(loose));
  }
  d.comments = std::move(list);
  d.take_changed();
  engine::Engine e = engine::Engine::from_document(std::move(d));
  const NodeId target = edit == PinEdit::MoveUnpinned ? rectangles[2] : rectangles[0];
  const base::json::Value move(base::json::Object{{"ids", base::json::Array{base::json::Value(target)}},
                                                  {"dx", base::json::Value(1)},
                                                  {"dy", base::json::Value(0)}});
  std::size_t next_frame = 1;
  auto command = [&] {
    if (edit != PinEdit::ReparentPinned) return engine::execute_command(e, "transform.move", move);
    const base::json::Value into(
        base::json::Object{{"ids", base::json::Array{base::json::Value(target)}},
                           {"parent", base::json::Value(frames[next_frame++ % frames.size()])}});
    return engine::execute_command(e, "node.reparent", into);
  };
  if (!command()) state.SkipWithError("the command failed");
  for (auto _ : state) {
    auto r = command();
    benchmark::DoNotOptimize(r);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
#define SKETVANE_THREAD_COUNTS                                                                      \
  ->Arg(0)->Arg(1'000)->Arg(2'000)->Arg(10'000)->Arg(20'000)->Repetitions(5)->ComputeStatistics( \
      "min", least)                                                                               \
      ->Unit(benchmark::kMicrosecond)
BENCHMARK_CAPTURE(BM_MoveWithPinnedThreads, move_unpinned, PinEdit::MoveUnpinned) SKETVANE_THREAD_COUNTS;
BENCHMARK_CAPTURE(BM_MoveWithPinnedThreads, move_pinned, PinEdit::MovePinned) SKETVANE_THREAD_COUNTS;
BENCHMARK_CAPTURE(BM_MoveWithPinnedThreads, reparent_pinned, PinEdit::ReparentPinned) SKETVANE_THREAD_COUNTS;

}  // namespace
