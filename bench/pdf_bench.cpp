// PDF export of a 100-frame document: every frame a page holding filled and
// stroked shapes, a gradient, a translucent group and a line of text, one
// frame in ten with a drop shadow. Reports the file size as a counter.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "doc/tree/document.hpp"
#include "doc/tree/node.hpp"
#include "doc/tree/tree.hpp"
#include "pdf/pdf_export.hpp"

namespace {

using namespace sketvane;

doc::NodeId add(doc::Document& d, doc::NodeId parent, doc::NodeType type, double x, double y, double w, double h) {
  return insert_new_node(d, parent, doc::NodeKind::of_type(type), "layer", x, y, w, h).value();
}

// The ids in `pages` belong to `doc`, so the two are kept together; each inner list names what
// goes on one exported page.
struct Frames {
  doc::Document doc{"Bench"};
  std::vector<std::vector<doc::NodeId>> pages;
};

Frames hundred_frames() {
  // Set before the document is built, replacing a value already in the environment, and it stays
  // set for the rest of the process.
  setenv("SKETVANE_NO_SYSTEM_FONTS", "1", 1);
  Frames f;
  const doc::NodeId page = f.doc.pages.front();
  for (int i = 0; i < 100; ++i) {
    // Ten frames to a row, with gaps of 20 between them: frame 37 lands in column 7, row 3, at x
    // 2940, y 960.
    const doc::NodeId frame = add(f.doc, page, doc::NodeType::Frame, (i % 10) * 420.0, (i / 10) * 320.0, 400, 300);
    const doc::NodeId rect = add(f.doc, frame, doc::NodeType::Rectangle, 20, 20, 160, 100);
    doc::Node& r = **f.doc.node_mut(rect);
    r.strokes = {doc::solid_paint({0, 0, 0, 1})};
    r.cold_mut().corners.radii = {8, 8, 8, 8};
    // True for frames 0, 10, ... 90, which are also the first column of the grid.
    if (i % 10 == 0) r.cold_mut().effects.push_back({doc::DropShadow{}});
    const doc::NodeId grad = add(f.doc, frame, doc::NodeType::Ellipse, 200, 20, 160, 100);
    doc::Gradient g;
    g.stops = {{0, {1, 0, 0, 1}}, {1, {0, 0, 1, 0.5f}}};
    g.to = {1, 0.5};
    g.from = {0, 0.5};
    g.width = {0, 1};
    (*f.doc.node_mut(grad))->fills = {doc::Paint{g}};
    const doc::NodeId group = add(f.doc, frame, doc::NodeType::Group, 20, 140, 200, 100);
    (*f.doc.node_mut(group))->opacity = 0.5f;
    add(f.doc, group, doc::NodeType::Rectangle, 20, 140, 120, 80);
    // Overlaps the rectangle from x 80 to 140 and y 160 to 220, so fading the group as a whole
    // differs from fading each shape alone.
    add(f.doc, group, doc::NodeType::Star, 80, 160, 120, 80);
    const doc::NodeId text = add(f.doc, frame, doc::NodeType::Text, 20, 250, 360, 40);
    // Not checked for null, since the node was made as Text on the line before.
    auto* t = (*f.doc.node_mut(text))->as<doc::NodeKind::Text>();
    // The number keeps the text of each page different.
    t->characters = "Frame " + std::to_string(i) + ": the quick brown fox jumps over the lazy dog";
    t->style.font_size = 16;
    t->auto_resize = doc::TextAutoResize::Height;
    f.pages.push_back({frame});
  }
  return f;
}

// Exports the document once per iteration; the last file's size is a counter.
void export_frames(benchmark::State& state, const pdf::PdfExportOptions& options) {
  // Built once outside the timed loop, so only the export is measured.
  const Frames f = hundred_frames();
  std::size_t size = 0;
  for (auto _ : state) {
    auto bytes = pdf::export_pdf(f.doc, f.pages, options);
    // A failed export ends the benchmark at once, before the counters are set.
    if (!bytes) {
      state.SkipWithError(bytes.error().fmt().c_str());
      return;
    }
    size = bytes->size();
    benchmark::DoNotOptimize(bytes->data());
  }
  state.counters["bytes"] = static_cast<double>(size);
  state.counters["pages"] = static_cast<double>(f.pages.size());
}

void BM_ExportHundredFrames(benchmark::State& state) {
  pdf::PdfExportOptions options;
  options.title = "Bench";
  export_frames(state, options);
}
BENCHMARK(BM_ExportHundredFrames)->Unit(benchmark::kMillisecond);

// Same document as the run above, with outlined text; the title is left unset here, so the byte
// counts don't differ by the text alone.
void BM_ExportHundredFramesOutlined(benchmark::State& state) {
  pdf::PdfExportOptions options;
  options.outline_text = true;
  export_frames(state, options);
}
BENCHMARK(BM_ExportHundredFramesOutlined)->Unit(benchmark::kMillisecond);

}  // namespace
