// The dimension lines that hovering recomputes at every pointer move, on a
// frame of 512 children (the most either routine looks at): the distances
// from one child to the frame, and the padding and gaps of the frame with
// auto layout, each child's neighbours searched among all the others.
#include <benchmark/benchmark.h>

#include <vector>

#include "doc/tree/document.hpp"
#include "doc/tree/tree.hpp"
#include "engine/canvas/measure_lines.hpp"

namespace {

using namespace sketvane;

// A frame at (100, 100) holding 512 rectangles of 20 × 20 on a 30-unit
// grid, 32 to a row, with auto layout (wrapping) so both routines see the
// same children.
struct Frame {
  doc::Document document{"Bench"};
  doc::NodeId frame = 0;
  std::vector<doc::NodeId> first;
};

const Frame& frame_of_512() {
  static const Frame* made = [] {
    auto* f = new Frame;
    f->frame = *doc::insert_new_node(f->document, 1, doc::NodeKind::of_type(doc::NodeType::Frame), "Frame", 100, 100,
                                     970, 490);
    for (int i = 0; i < 512; ++i) {
      auto id = doc::insert_new_node(f->document, f->frame, doc::NodeKind::of_type(doc::NodeType::Rectangle), "Cell",
                                     10 + (i % 32) * 30.0, 10 + (i / 32) * 30.0, 20, 20);
      if (i == 0) f->first.push_back(*id);
    }
    f->document.node_mut(f->frame).value()->layout = doc::AutoLayout{.wrap = true};
    f->document.take_changed();
    return f;
  }();
  return *made;
}

void BM_DistanceLines(benchmark::State& state) {
  const Frame& f = frame_of_512();
  for (auto _ : state) {
    engine::MeasureResult r = engine::distance_lines(f.document, 1, f.first, engine::MeasureLayer{f.frame});
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_DistanceLines)->Unit(benchmark::kMicrosecond);

void BM_PaddingLines(benchmark::State& state) {
  const Frame& f = frame_of_512();
  for (auto _ : state) {
    std::vector<engine::MeasureLine> lines = engine::padding_lines(f.document, f.frame);
    benchmark::DoNotOptimize(lines);
  }
}
BENCHMARK(BM_PaddingLines)->Unit(benchmark::kMicrosecond);

}  // namespace
