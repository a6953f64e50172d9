// One frame of the prototype connections on a page of 10,000 layers (100
// frames of 99 rectangles) of which 200 rectangles hold an interaction
// leading to another frame: the curves and the overlay's shapes at rest,
// when the list of layers with interactions comes from the window's cache,
// and right after an edit, when a new document value makes the frame walk
// the page again.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "doc/tree/document.hpp"
#include "doc/tree/tree.hpp"
#include "ui/prototype/proto_canvas.hpp"

namespace {

using namespace sketvane;
using doc::NodeId;

constexpr int kFrames = 100;
constexpr int kPerFrame = 99;  // 100 frames + 9,900 rectangles = 10,000 layers
constexpr int kInteractions = 200;

struct Page {
  std::shared_ptr<const doc::Document> document;
  std::vector<NodeId> selection;
};

const Page& page() {
  static const Page built = [] {
    doc::Document d("Flows");
    std::vector<NodeId> frames, rects;
    for (int f = 0; f < kFrames; ++f) {
      const NodeId frame = doc::insert_new_node(d, 1, doc::NodeKind::of_type(doc::NodeType::Frame), "Screen",
                                                (f % 10) * 400.0, (f / 10) * 900.0, 375, 812)
                               .value_or(0);
      frames.push_back(frame);
      for (int i = 0; i < kPerFrame; ++i)
        rects.push_back(doc::insert_new_node(d, frame, doc::NodeKind::of_type(doc::NodeType::Rectangle), "Row",
                                             10, 10 + i * 8.0, 300, 6)
                            .value_or(0));
    }
    for (int k = 0; k < kInteractions; ++k) {
      doc::Interaction interaction;
      interaction.actions = {doc::Action{doc::Action::Navigate{frames[(k * 7 + 1) % kFrames], false}}};
      d.get_node_mut(rects[static_cast<std::size_t>(k) * 49])->rare_mut().interactions = {interaction};
    }
    d.changed.clear();
    return Page{std::make_shared<const doc::Document>(std::move(d)), {rects[0], rects[49]}};
  }();
  return built;
}

engine::ViewState view() {
  engine::ViewState v;
  v.view_width = 1200;
  v.view_height = 800;
  v.center_x = 2000;
  v.center_y = 4500;
  v.zoom = 0.1;
  return v;
}

void frame(ui::WidgetMemory& memory, const std::shared_ptr<const doc::Document>& document,
           const engine::ViewState& v, benchmark::State& state) {
  const ui::CanvasMapping mapping{&v, {0, 0}};
  const std::vector<ui::ConnectionCurve> curves = ui::connection_curves(memory, document, 1, mapping);
  ui::ShapeList shapes;
  ui::paint_proto_overlay({.document = document.get(),
                           .page = 1,
                           .mapping = mapping,
                           .selection = page().selection,
                           .curves = curves,
                           .pointer = ui::Vec2{600, 400},
                           .drag = {},
                           .open = {},
                           .text_editing = false},
                          shapes);
  if (curves.size() != kInteractions) state.SkipWithError("not every interaction has its curve");
  benchmark::DoNotOptimize(shapes.size());
}

void BM_ConnectionsFrameAtRest(benchmark::State& state) {
  ui::WidgetMemory memory;
  const engine::ViewState v = view();
  frame(memory, page().document, v, state);  // fills the cache
  for (auto _ : state) frame(memory, page().document, v, state);
}
BENCHMARK(BM_ConnectionsFrameAtRest)->Unit(benchmark::kMicrosecond);

void BM_ConnectionsFrameAfterAnEdit(benchmark::State& state) {
  ui::WidgetMemory memory;
  const engine::ViewState v = view();
  for (auto _ : state) {
    state.PauseTiming();
    // Every edit gives a new document value; its copy shares the records.
    auto edited = std::make_shared<const doc::Document>(*page().document);
    state.ResumeTiming();
    frame(memory, edited, v, state);
  }
}
BENCHMARK(BM_ConnectionsFrameAfterAnEdit)->Unit(benchmark::kMicrosecond);

}  // namespace
