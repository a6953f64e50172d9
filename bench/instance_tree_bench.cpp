// Rebuilding an instance of a main component of 1,000 layers: from nothing
// (every layer new), after one edit of the main component, and with no edit
// at all, which finds the records its last rebuild read unchanged and
// stops there; beside them the matching of the existing layers alone,
// which every rebuild that does run starts with.
#include <benchmark/benchmark.h>

#include <cstddef>

#include "doc/tree/document.hpp"
#include "doc/tree/tree.hpp"
#include "engine/components/instance_tree.hpp"

namespace {

using namespace sketvane;
using doc::NodeId;
using doc::NodeKind;
using doc::NodeType;

constexpr NodeId kMain = 2;

// A main component of `frames` frames holding nine layers each (rectangles
// and a text, named like a real component's, some names repeated), and an
// instance of it not yet built.
struct Fixture {
  doc::Document doc{"Bench"};
  NodeId instance = 0;
  explicit Fixture(std::size_t frames) {
    NodeKind::Component defs;
    defs.props["label"] = doc::PropDef{doc::TextProp{"Label"}};
    (void)doc::insert_node(doc, doc::Node::make(kMain, NodeKind{defs}, "Main", 1000, 1000), 1);
    for (std::size_t f = 0; f < frames; ++f) {
      const NodeId frame =
          doc::insert_new_node(doc, kMain, NodeKind::of_type(NodeType::Frame), "Row", 0, f * 10.0, 1000, 10).value();
      for (int i = 0; i < 8; ++i)
        (void)doc::insert_new_node(doc, frame, NodeKind::of_type(NodeType::Rectangle), i % 2 ? "Icon" : "Dot",
                                   i * 12.0, 0, 10, 10);
      NodeKind::Text text;
      text.characters = "Label";
      text.auto_resize = doc::TextAutoResize::None;
      const NodeId t = doc::insert_new_node(doc, frame, NodeKind{text}, "Label", 100, 0, 60, 10).value();
      doc.get_node_mut(t)->rare_mut().prop_refs = {{"characters", "label"}};
    }
    instance = doc::insert_new_node(doc, 1, NodeKind{NodeKind::Instance{kMain, {}}}, "Main", 0, 2000, 1000, 1000)
                   .value();
    doc.take_changed();
  }
};

// 100 frames of 9 layers plus the frames: 1,000 layers.
constexpr std::size_t kFrames = 100;

void BM_BuildFresh(benchmark::State& state) {
  const Fixture f(kFrames);
  for (auto _ : state) {
    doc::Document d = f.doc;
    engine::build_instance_tree(d, f.instance);
    benchmark::DoNotOptimize(d.next_id);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kFrames * 10));
}
BENCHMARK(BM_BuildFresh)->Unit(benchmark::kMicrosecond);

// One layer of the main component changes its opacity back and forth, so
// each rebuild writes one copy.
void BM_RebuildAfterOneEdit(benchmark::State& state) {
  Fixture f(kFrames);
  engine::build_instance_tree(f.doc, f.instance);
  const NodeId edited = doc::subtree_ids(f.doc, kMain)[5];
  bool half = false;
  for (auto _ : state) {
    half = !half;
    f.doc.get_node_mut(edited)->opacity = half ? 0.5f : 1.0f;
    engine::build_instance_tree(f.doc, f.instance);
    f.doc.take_changed();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kFrames * 10));
}
BENCHMARK(BM_RebuildAfterOneEdit)->Unit(benchmark::kMicrosecond);

void BM_RebuildUnchanged(benchmark::State& state) {
  Fixture f(kFrames);
  engine::build_instance_tree(f.doc, f.instance);
  f.doc.take_changed();
  for (auto _ : state) {
    engine::build_instance_tree(f.doc, f.instance);
    benchmark::DoNotOptimize(f.doc.changed.empty());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kFrames * 10));
}
BENCHMARK(BM_RebuildUnchanged)->Unit(benchmark::kMicrosecond);

// The same rebuild with nothing kept of the one before: it runs through,
// finds every layer unchanged and keeps what it read.
void BM_RebuildUnchangedNothingKept(benchmark::State& state) {
  Fixture f(kFrames);
  engine::build_instance_tree(f.doc, f.instance);
  f.doc.take_changed();
  for (auto _ : state) {
    f.doc.quiet_instance_builds.clear();
    engine::build_instance_tree(f.doc, f.instance);
    benchmark::DoNotOptimize(f.doc.changed.empty());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kFrames * 10));
}
BENCHMARK(BM_RebuildUnchangedNothingKept)->Unit(benchmark::kMicrosecond);

void BM_MatchUnchanged(benchmark::State& state) {
  Fixture f(kFrames);
  engine::build_instance_tree(f.doc, f.instance);
  for (auto _ : state) {
    auto matched = engine::matched_instance_layers(f.doc, f.instance);
    benchmark::DoNotOptimize(matched.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kFrames * 10));
}
BENCHMARK(BM_MatchUnchanged)->Unit(benchmark::kMicrosecond);

}  // namespace
