// The Export section's preview picture of a 1440 × 900 frame holding 1,000
// rectangles (each with a solid fill, spread over the frame), rendered for
// a panel 240 points wide on a display of 1 and of 2 pixels per point: the
// rendering the section does at most once every 0.3 seconds while the
// layer changes.

#include <cstdint>

#include <benchmark/benchmark.h>

#include "doc/tree/document.hpp"
#include "doc/tree/tree.hpp"
#include "ui/export_panel/layer_thumbnail.hpp"

namespace {

using namespace sketvane;

doc::Document frame_of_rectangles(doc::NodeId* frame) {
  doc::Document d("Preview");
  *frame = *doc::insert_new_node(d, 1, doc::NodeKind::of_type(doc::NodeType::Frame), "Frame", 0, 0, 1440, 900);
  for (int i = 0; i < 1000; ++i) {
    const double x = (i % 40) * 36.0, y = (i / 40) * 36.0;
    const doc::NodeId rect =
        *doc::insert_new_node(d, *frame, doc::NodeKind::of_type(doc::NodeType::Rectangle), "Rect", x, y, 30, 30);
    doc::Node* node = d.get_node_mut(rect);
    node->fills = {doc::solid_paint(doc::Color{static_cast<float>((i % 7) / 7.0), static_cast<float>((i % 5) / 5.0), 0.6f, 1})};
  }
  d.take_changed();
  return d;
}

void BM_ExportPreviewThumbnail(benchmark::State& state) {
  doc::NodeId frame = 0;
  const doc::Document d = frame_of_rectangles(&frame);
  const auto pixels = static_cast<std::uint32_t>(240 * state.range(0));
  std::uint32_t width = 0;
  for (auto _ : state) {
    auto image = ui::export_panel::layer_thumbnail(d, frame, pixels);
    if (!image) {
      state.SkipWithError("the frame gave no picture");
      break;
    }
    width = image->width;
    benchmark::DoNotOptimize(image->rgba.data());
  }
  state.counters["width"] = width;
}
BENCHMARK(BM_ExportPreviewThumbnail)->ArgName("pixels_per_point")->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
