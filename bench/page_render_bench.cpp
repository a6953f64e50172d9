// Whole-page rendering: a 3840 × 2160 render of a busy page in parallel
// bands on 1, 2, 4, 8 and 16 threads against the plain single-threaded
// render, and one pan of the retained canvas scene against a full frame.
#include <benchmark/benchmark.h>
#include <tbb/task_arena.h>

#include <memory>

#include "doc/tree/document.hpp"
#include "doc/tree/tree.hpp"
#include "geom/transform.hpp"
#include "render/page_render.hpp"
#include "render/retained_scene.hpp"

namespace {

using namespace sketvane;

constexpr std::uint32_t kWidth = 3840;
constexpr std::uint32_t kHeight = 2160;

doc::NodeId add(doc::Document& d, doc::NodeId parent, doc::NodeType type, double x, double y, double w, double h) {
  doc::NodeKind kind = doc::NodeKind::of_type(type);
  if (auto* star = std::get_if<doc::NodeKind::Star>(&kind.value)) {
    star->count = 5;
    star->inner_ratio = 0.45;
  }
  if (auto* polygon = std::get_if<doc::NodeKind::Polygon>(&kind.value)) polygon->count = 6;
  return *doc::insert_new_node(d, parent, std::move(kind), "n", x, y, w, h);
}

doc::Paint gradient(float shade) {
  doc::Gradient g;
  g.from = {0, 0};
  g.to = {1, 1};
  g.stops = {{0, {shade, 0.2f, 0.8f, 1}}, {1, {1, shade, 0.1f, 1}}};
  doc::Paint p;
  p.kind = g;
  return p;
}

// About 9,000 layers over the whole 3840 × 2160 view: a grid of cards
// (clipping frames with rounded corners) holding shapes with solid and
// gradient fills, strokes (some dashed), half-transparent layers, rotated
// groups and thin lines, so that every band has the same kind of work.
std::shared_ptr<const doc::Document> busy_page() {
  static const std::shared_ptr<const doc::Document> document = [] {
    auto d = std::make_shared<doc::Document>("Busy");
    const doc::NodeId page = d->pages.front();
    int i = 0;
    for (int row = 0; row < 18; ++row) {
      for (int col = 0; col < 24; ++col) {
        const doc::NodeId card = add(*d, page, doc::NodeType::Frame, col * 160.0 + 4, row * 120.0 + 4, 152, 112);
        doc::Node& frame = **d->node_mut(card);
        frame.fills = {doc::solid_paint({0.97f, 0.97f, 0.95f, 1})};
        frame.clip = true;
        frame.cold_mut().corners.radii = {8, 8, 8, 8};
        for (int k = 0; k < 18; ++k, ++i) {
          const doc::NodeType type = k % 4 == 0   ? doc::NodeType::Ellipse
                                     : k % 4 == 1 ? doc::NodeType::Star
                                     : k % 4 == 2 ? doc::NodeType::Polygon
                                                  : doc::NodeType::Rectangle;
          const doc::NodeId id = add(*d, card, type, (k % 6) * 26.0 - 4, (k / 6) * 38.0 + 2, 30, 30);
          doc::Node& n = **d->node_mut(id);
          n.fills = {i % 3 == 0 ? gradient(float(i % 10) / 10)
                                : doc::solid_paint({float(i % 7) / 6, float(i % 5) / 4, 0.5f, 1})};
          if (i % 2 == 0) {
            n.strokes = {doc::solid_paint({0.1f, 0.1f, 0.1f, 1})};
            n.stroke.mut().weight = 1 + i % 3;
            n.stroke.mut().align = i % 4 == 0 ? doc::StrokeAlign::Center : doc::StrokeAlign::Inside;
            if (i % 8 == 0) n.stroke.mut().dashes = {4, 2};
          } else {
            n.strokes = {};
          }
          if (i % 5 == 0) n.opacity = 0.6f;
          if (i % 3 == 1) n.cold_mut().corners.radii = {5, 5, 5, 5};
        }
      }
    }
    // Rotated groups across the cards and long hairlines across the bands.
    for (int g = 0; g < 40; ++g) {
      const doc::NodeId group = add(*d, page, doc::NodeType::Group, 0, 0, 1, 1);
      doc::Node& node = **d->node_mut(group);
      node.fills = {};
      node.strokes = {};
      node.transform = geom::rotate_about(geom::Transform{1, 0, 0, 1, 100.0 + g * 93, 60.0 + g * 51}, 0, 0, g * 9);
      for (int k = 0; k < 5; ++k) {
        const doc::NodeId r = add(*d, group, doc::NodeType::Rectangle, k * 30.0, k * 14.0, 80, 40);
        doc::Node& n = **d->node_mut(r);
        n.fills = {doc::solid_paint({1, 0.5f, 0, 0.7f})};
        n.strokes = {};
      }
    }
    for (int k = 0; k < 60; ++k) {
      const doc::NodeId line = add(*d, page, doc::NodeType::Line, 0, k * 36.0 + 2, kWidth, 0);
      doc::Node& n = **d->node_mut(line);
      n.strokes = {doc::solid_paint({0, 0, 0, 0.5f})};
      n.stroke.mut().weight = 0.5;
    }
    d->take_changed();
    return std::shared_ptr<const doc::Document>(std::move(d));
  }();
  return document;
}

const render::CanvasViewport kView{0, 0, 1, kWidth, kHeight};

// The plain reference path: one thread, no bands.
void BM_RenderScene4K(benchmark::State& state) {
  const auto document = busy_page();
  for (auto _ : state) {
    auto picture = render::render_scene(*document, document->pages.front(), kView, {});
    benchmark::DoNotOptimize(picture);
  }
  state.counters["layers"] = static_cast<double>(document->nodes().size());
}
BENCHMARK(BM_RenderScene4K)->Unit(benchmark::kMillisecond)->UseRealTime();

// render_parallel on an arena of N threads (N bands of at least 96 rows).
void BM_RenderParallel4K(benchmark::State& state) {
  const auto document = busy_page();
  tbb::task_arena arena(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto picture = arena.execute([&] { return render::render_parallel(*document, document->pages.front(), kView, {}); });
    benchmark::DoNotOptimize(picture);
  }
  const auto plan = render::plan_bands(kView, 0, static_cast<std::uint32_t>(state.range(0)));
  state.counters["bands"] = plan ? plan->count : 1;
}
BENCHMARK(BM_RenderParallel4K)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Arg(16)->Unit(benchmark::kMillisecond)->UseRealTime();

// One canvas frame after a pan of 24 device pixels (alternating left and
// right, so every frame is a pan), against a full frame of the same view.
// The arena has 8 threads, as a render worker would use on this machine.
void BM_RetainedPan(benchmark::State& state) {
  const auto document = busy_page();
  const doc::NodeId page = document->pages.front();
  tbb::task_arena arena(8);
  render::RetainedSlot slot;
  render::RenderOptions options;
  render::CanvasViewport view{0, 0, 1, 1920, 1080};
  arena.execute([&] { render::render_canvas_frame(slot, document, page, view, options); });
  std::uint64_t rendered = 0;
  std::uint64_t frames = 0;
  for (auto _ : state) {
    view.x = view.x == 0 ? 24 : 0;
    const auto frame = arena.execute([&] { return render::render_canvas_frame(slot, document, page, view, options); });
    if (frame) {
      if (const auto* partial = std::get_if<render::RedrawPartial>(&frame->redraw)) rendered += partial->pixels;
    }
    ++frames;
    benchmark::DoNotOptimize(frame);
  }
  state.counters["pixels_per_frame"] = frames ? static_cast<double>(rendered) / static_cast<double>(frames) : 0;
}
BENCHMARK(BM_RetainedPan)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CanvasFullFrame(benchmark::State& state) {
  const auto document = busy_page();
  const doc::NodeId page = document->pages.front();
  tbb::task_arena arena(8);
  const render::CanvasViewport view{0, 0, 1, 1920, 1080};
  for (auto _ : state) {
    render::RetainedSlot slot;  // empty: always a full render
    const auto frame = arena.execute([&] { return render::render_canvas_frame(slot, document, page, view, {}); });
    benchmark::DoNotOptimize(frame);
  }
}
BENCHMARK(BM_CanvasFullFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
