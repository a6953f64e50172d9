// Layers that read nothing behind themselves are drawn a few at once on the
// thread pool and composed in paint order; on one thread they are drawn one
// by one. The two give the same bytes.
#include <gtest/gtest.h>
#include <tbb/task_arena.h>

#include <string>
#include <vector>

#include "doc/tree/tree.hpp"
#include "render/draw.hpp"
#include "render/layer_test_support.hpp"
#include "render/page_render.hpp"
#include "render/render.hpp"

namespace sketvane::render {
namespace {

using doc::NodeId;
using doc::NodeType;
using testing::differences;

doc::DropShadow shadow(double dx, double dy, double radius) {
  doc::DropShadow s;
  s.color = {0.1f, 0.1f, 0.3f, 0.6f};
  s.offset = {dx, dy};
  s.radius = radius;
  return s;
}

// Rows of half-transparent, shadowed and blurred layers, some overlapping
// the ones before them and some apart, with plain layers drawn straight
// between them, frames whose layers hold more such layers, a background
// blur that reads what lies under it, and a mask over a few; then a
// background blur apart from the layers before it and a patterned layer.
doc::testing::TestDoc layered_page() {
  testing::SolidLayers p;
  p.set_background({0.95f, 0.95f, 0.9f, 1});
  for (int k = 0; k < 48; ++k) {
    const double x = (k % 8) * 110 + (k % 3) * 9, y = (k / 8) * 100 + (k % 2) * 35;
    const NodeType type = k % 4 == 1 ? NodeType::Ellipse : NodeType::Rectangle;
    const NodeId id = p.add(type, p.t.page, x, y, 150, 90, {float(k % 5) / 4, 0.4f, float(k % 7) / 6, 1});
    doc::Node& n = p.t.edit(id);
    if (k % 3 == 0) n.opacity = 0.6f;
    if (k % 4 == 0) n.effects = {doc::Effect{shadow(6, 8, 12), true}};
    if (k % 5 == 0) {
      doc::LayerBlur blur;
      blur.radius = 5;
      n.effects.push_back(doc::Effect{blur, true});
    }
    // Plain layers, drawn straight into the picture.
    if (k % 6 == 2) p.add(NodeType::Rectangle, p.t.page, x + 40, y + 20, 30, 30, {0, 0, 0, 1});
    if (k % 6 == 5) p.add(NodeType::Ellipse, p.t.page, 880 - x, 580 - y, 24, 24, {1, 0, 0, 1});
    if (k % 9 == 4) {
      const NodeId frame = p.add(NodeType::Frame, p.t.page, x + 20, y + 10, 160, 110, {{1, 1, 1, 0.5f}});
      p.t.edit(frame).effects = {doc::Effect{shadow(-4, 4, 8), true}};
      for (int j = 0; j < 4; ++j) {
        const NodeId inner = p.add(NodeType::Rectangle, frame, j * 35, j * 20, 60, 50, {0.2f, float(j) / 3, 0.8f, 1});
        p.t.edit(inner).opacity = 0.7f;
      }
    }
    if (k == 21) {
      doc::BackgroundBlur behind;
      behind.radius = 10;
      const NodeId pane = p.add(NodeType::Rectangle, p.t.page, 200, 150, 300, 120, {{1, 1, 1, 0.3f}});
      p.t.edit(pane).effects = {doc::Effect{behind, true}};
    }
    if (k == 33) {
      const NodeId holder = p.add(NodeType::Frame, p.t.page, 500, 350, 300, 200, std::nullopt);
      const NodeId mask = p.add(NodeType::Ellipse, holder, 0, 0, 300, 200, {{1, 1, 1, 1}});
      p.t.edit(mask).is_mask = true;
      for (int j = 0; j < 3; ++j) {
        const NodeId masked = p.add(NodeType::Rectangle, holder, j * 90, 30, 120, 140, {0.9f, 0.6f, float(j) / 2, 1});
        p.t.edit(masked).opacity = 0.8f;
      }
    }
  }
  // A background blur apart from the layers drawn just before it (drawn
  // while they are still being drawn), then a shadowed layer over both.
  doc::BackgroundBlur behind;
  behind.radius = 6;
  const NodeId apart = p.add(NodeType::Rectangle, p.t.page, 820, 20, 100, 80, {{1, 1, 1, 0.4f}});
  p.t.edit(apart).effects = {doc::Effect{behind, true}};
  const NodeId over = p.add(NodeType::Ellipse, p.t.page, 700, 40, 180, 60, {0.3f, 0.8f, 0.2f, 1});
  p.t.edit(over).effects = {doc::Effect{shadow(3, 3, 6), true}};
  // A pattern whose source holds shadowed and blurred layers, which its
  // tile draws a few at once too.
  const NodeId source = p.add(NodeType::Frame, p.t.page, 2000, 0, 120, 90, std::nullopt);
  for (int j = 0; j < 6; ++j) {
    const NodeId cell = p.add(NodeType::Rectangle, source, j * 18, j * 9, 50, 40, {float(j) / 5, 0.2f, 0.6f, 1});
    p.t.edit(cell).opacity = 0.75f;
    if (j % 2 == 0) p.t.edit(cell).effects = {doc::Effect{shadow(2, 2, 5), true}};
  }
  doc::PatternPaint pattern;
  pattern.source = source;
  pattern.scale = 0.8;
  doc::Paint paint;
  paint.kind = pattern;
  const NodeId patterned = p.add(NodeType::Rectangle, p.t.page, 60, 420, 400, 180, std::nullopt);
  p.t.edit(patterned).fills = {paint};
  return std::move(p.t);
}

struct Drawn {
  PixelBuffer picture;
  DrawStats stats;
};

Drawn draw_on(tbb::task_arena& arena, const doc::Document& document, const CanvasViewport& view) {
  return arena.execute([&] {
    Drawn out{*PixelBuffer::make(view.width, view.height), {}};
    const NodeId page[] = {document.pages.front()};
    draw_nodes(document, page, view, out.picture, 0, nullptr, &out.stats);
    return out;
  });
}

TEST(LayerBatches, DrawThePictureOfLayersDrawnOneByOne) {
  const doc::testing::TestDoc layered = layered_page();
  const doc::Document generated = testing::generated_page(11, 700);
  struct Case {
    const char* name;
    const doc::Document* document;
    CanvasViewport view;
  };
  const Case cases[] = {
      {"layered page", &layered.doc, {0, 0, 1, 960, 640}},
      {"layered page moved, zoom 1.5", &layered.doc, {37.3, 21.9, 1.5, 900, 600}},
      {"layered page, zoom 0.4", &layered.doc, {-50, -20, 0.4, 500, 320}},
      {"generated page", &generated, {0, 0, 1, 640, 400}},
      // Large layers: their effects run in pieces of rows on the pool.
      {"generated page, zoom 2.5", &generated, {10, 5, 2.5, 720, 480}},
  };
  tbb::task_arena one(1);
  tbb::task_arena eight(8);
  for (const Case& c : cases) {
    const Drawn alone = draw_on(one, *c.document, c.view);
    const Drawn batched = draw_on(eight, *c.document, c.view);
    EXPECT_EQ(differences(alone.picture, batched.picture), "") << c.name;
    EXPECT_EQ(batched.stats.drawn, alone.stats.drawn) << c.name;
    EXPECT_EQ(batched.stats.layers, alone.stats.layers) << c.name;
    EXPECT_EQ(batched.stats.layer_pixels, alone.stats.layer_pixels) << c.name;
    // The page render draws its children the same way, in bands or not.
    const NodeId page = c.document->pages.front();
    const PixelBuffer scene_alone = one.execute([&] { return render_scene(*c.document, page, c.view, {}); });
    const PixelBuffer scene = eight.execute([&] { return render_scene(*c.document, page, c.view, {}); });
    EXPECT_EQ(differences(scene_alone, scene), "") << c.name;
    const PixelBuffer banded = eight.execute([&] { return render_parallel(*c.document, page, c.view, {}); });
    EXPECT_EQ(differences(scene_alone, banded), "") << c.name;
  }
}

}  // namespace
}  // namespace sketvane::render
