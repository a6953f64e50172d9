// Layers are drawn a few at once on the thread pool, those that read behind
// themselves once what they read is composed, and composed where nothing
// earlier writes or reads; on one thread they are drawn one by one. The two
// give the same bytes.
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

using testing::background_blur;
using testing::frosted_glass;
using testing::patterns_over_readers;
using testing::shadow;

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
    if (k % 4 == 0) n.cold_mut().effects = {doc::Effect{shadow(6, 8, 12), true}};
    if (k % 5 == 0) {
      doc::LayerBlur blur;
      blur.radius = 5;
      n.cold_mut().effects.push_back(doc::Effect{blur, true});
    }
    // Plain layers, drawn straight into the picture.
    if (k % 6 == 2) p.add(NodeType::Rectangle, p.t.page, x + 40, y + 20, 30, 30, {0, 0, 0, 1});
    if (k % 6 == 5) p.add(NodeType::Ellipse, p.t.page, 880 - x, 580 - y, 24, 24, {1, 0, 0, 1});
    if (k % 9 == 4) {
      const NodeId frame = p.add(NodeType::Frame, p.t.page, x + 20, y + 10, 160, 110, {{1, 1, 1, 0.5f}});
      p.t.edit(frame).cold_mut().effects = {doc::Effect{shadow(-4, 4, 8), true}};
      for (int j = 0; j < 4; ++j) {
        const NodeId inner = p.add(NodeType::Rectangle, frame, j * 35, j * 20, 60, 50, {0.2f, float(j) / 3, 0.8f, 1});
        p.t.edit(inner).opacity = 0.7f;
      }
    }
    if (k == 21) {
      const doc::BackgroundBlur behind = background_blur(10);
      const NodeId pane = p.add(NodeType::Rectangle, p.t.page, 200, 150, 300, 120, {{1, 1, 1, 0.3f}});
      p.t.edit(pane).cold_mut().effects = {doc::Effect{behind, true}};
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
  const doc::BackgroundBlur behind = background_blur(6);
  const NodeId apart = p.add(NodeType::Rectangle, p.t.page, 820, 20, 100, 80, {{1, 1, 1, 0.4f}});
  p.t.edit(apart).cold_mut().effects = {doc::Effect{behind, true}};
  const NodeId over = p.add(NodeType::Ellipse, p.t.page, 700, 40, 180, 60, {0.3f, 0.8f, 0.2f, 1});
  p.t.edit(over).cold_mut().effects = {doc::Effect{shadow(3, 3, 6), true}};
  // A pattern whose source holds shadowed and blurred layers, which its
  // tile draws a few at once too.
  const NodeId source = p.add(NodeType::Frame, p.t.page, 2000, 0, 120, 90, std::nullopt);
  for (int j = 0; j < 6; ++j) {
    const NodeId cell = p.add(NodeType::Rectangle, source, j * 18, j * 9, 50, 40, {float(j) / 5, 0.2f, 0.6f, 1});
    p.t.edit(cell).opacity = 0.75f;
    if (j % 2 == 0) p.t.edit(cell).cold_mut().effects = {doc::Effect{shadow(2, 2, 5), true}};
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

// Backdrop readers in a grid of cells, each over layers of its own cell
// (drawn at once with the readers of other cells), in paint order among
// them: background blurs and glass, one inside a half-transparent frame,
// one in a group drawn straight into the picture, one with a shadow, and
// one reading the pixels of the cell beside it. Then readers over the
// readers before them, and layers over those: each must wait for what it
// reads and each later layer for the readers under it.
doc::testing::TestDoc readers_apart() {
  testing::SolidLayers p;
  p.set_background({0.9f, 0.92f, 0.95f, 1});
  const doc::BackgroundBlur behind = background_blur(8);
  const doc::Glass glass = frosted_glass(10, 3);
  for (int k = 0; k < 12; ++k) {
    const double x = (k % 4) * 230 + 10, y = (k / 4) * 200 + 10;
    const NodeId under = p.add(k % 2 ? NodeType::Ellipse : NodeType::Rectangle, p.t.page, x, y, 160, 120,
                               {float(k % 3) / 2, float(k % 5) / 4, 0.6f, 1});
    p.t.edit(under).cold_mut().effects = {doc::Effect{shadow(5, 6, 10), true}};
    const NodeId stripe = p.add(NodeType::Rectangle, p.t.page, x + 30, y + 50, 150, 14, {0.1f, 0.1f, 0.1f, 1});
    p.t.edit(stripe).opacity = 0.8f;
    NodeId parent = p.t.page;
    if (k % 4 == 1) {
      parent = p.add(NodeType::Frame, p.t.page, x, y, 200, 170, std::nullopt);
      p.t.edit(parent).opacity = 0.85f;
    } else if (k % 4 == 2) {
      parent = *doc::insert_new_node(p.t.doc, p.t.page, doc::NodeKind::of_type(NodeType::Group), "g", 0, 0, 1, 1);
    }
    const double px = parent == p.t.page || k % 4 == 2 ? x : 0, py = parent == p.t.page || k % 4 == 2 ? y : 0;
    // The reader of cell 7 reaches into cell 6.
    const double reach = k == 7 ? -90 : 0;
    const NodeId pane = p.add(k % 3 == 0 ? NodeType::Ellipse : NodeType::Rectangle, parent, px + 20 + reach, py + 30,
                              140, 90, {{1, 1, 1, 0.25f}});
    p.t.edit(pane).cold_mut().effects = {k % 2 ? doc::Effect{glass, true} : doc::Effect{behind, true}};
    if (k % 5 == 0) p.t.edit(pane).cold_mut().effects.push_back(doc::Effect{shadow(-4, 4, 6), true});
    // A plain layer drawn straight on the pane.
    p.add(NodeType::Rectangle, p.t.page, x + 60, y + 70, 20, 20, {0.8f, 0.1f, 0.1f, 1});
  }
  const NodeId across = p.add(NodeType::Rectangle, p.t.page, 100, 100, 500, 60, {{1, 1, 1, 0.2f}});
  p.t.edit(across).cold_mut().effects = {doc::Effect{behind, true}};
  const NodeId lens = p.add(NodeType::Ellipse, p.t.page, 420, 120, 200, 200, {{1, 1, 1, 0.1f}});
  p.t.edit(lens).cold_mut().effects = {doc::Effect{glass, true}};
  const NodeId top = p.add(NodeType::Ellipse, p.t.page, 380, 90, 120, 120, {0.2f, 0.7f, 0.3f, 1});
  p.t.edit(top).opacity = 0.6f;
  // A frame whose last child blurs what lies behind it past the frame's
  // side, drawn after a slow blurred child: the dark layer beside the
  // frame, outside its layer, must wait until the pane has read behind it.
  const NodeId frame = p.add(NodeType::Frame, p.t.page, 20, 620, 400, 150, std::nullopt);
  p.t.edit(frame).opacity = 0.9f;
  const NodeId slow = p.add(NodeType::Rectangle, frame, 0, 0, 200, 140, {0.9f, 0.5f, 0.1f, 1});
  doc::LayerBlur blur;
  blur.radius = 20;
  p.t.edit(slow).cold_mut().effects = {doc::Effect{blur, true}};
  const NodeId edge = p.add(NodeType::Rectangle, frame, 300, 20, 100, 100, {{1, 1, 1, 0.2f}});
  doc::BackgroundBlur wide = behind;
  wide.radius = 12;
  p.t.edit(edge).cold_mut().effects = {doc::Effect{wide, true}};
  p.add(NodeType::Rectangle, p.t.page, 422, 640, 30, 60, {0.05f, 0.05f, 0.1f, 1});
  return std::move(p.t);
}

// Readers over one another, each holding children that read nothing
// behind themselves (half-transparent, shadowed and pattern-filled layers,
// a frame of layers), which are drawn while the reader waits for those
// under it, and a child that reads behind itself: a glass frame, a
// clipping frame with rounded corners and a background blur whose children
// cross its sides, and a group holding a reader among its layers.
doc::testing::TestDoc readers_holding_layers() {
  testing::SolidLayers p;
  p.set_background({0.92f, 0.9f, 0.88f, 1});
  const doc::BackgroundBlur behind = background_blur(9);
  doc::Glass glass = frosted_glass(14, 2);
  glass.refraction = 0.9;
  const NodeId source = p.add(NodeType::Frame, p.t.page, 3000, 0, 60, 40, std::nullopt);
  for (int j = 0; j < 3; ++j) p.add(NodeType::Ellipse, source, j * 20, j * 10, 24, 24, {float(j) / 2, 0.3f, 0.7f, 1});
  doc::PatternPaint pattern;
  pattern.source = source;
  pattern.scale = 0.7;
  doc::Paint paint;
  paint.kind = pattern;
  for (int k = 0; k < 6; ++k) {
    const double x = 40 + k * 70, y = 30 + (k % 3) * 60;
    p.add(k % 2 ? NodeType::Ellipse : NodeType::Rectangle, p.t.page, x - 20, y + 10, 200, 90,
          {float(k % 3) / 2, 0.5f, float(k % 4) / 3, 1});
    NodeId reader;
    if (k % 3 == 0) {
      reader = p.add(NodeType::Frame, p.t.page, x, y, 240, 170, {{1, 1, 1, 0.15f}});
      p.t.edit(reader).cold_mut().effects = {doc::Effect{glass, true}};
    } else if (k % 3 == 1) {
      reader = p.add(NodeType::Frame, p.t.page, x, y, 220, 160, {{1, 1, 1, 0.2f}});
      doc::Node& n = p.t.edit(reader);
      n.clip = true;
      n.cold_mut().corners.radii = {18, 18, 18, 18};
      n.cold_mut().effects = {doc::Effect{behind, true}};
    } else {
      reader = *doc::insert_new_node(p.t.doc, p.t.page, doc::NodeKind::of_type(NodeType::Group), "g", 0, 0, 1, 1);
    }
    const double cx = k % 3 == 2 ? x : 0, cy = k % 3 == 2 ? y : 0;
    const NodeId half = p.add(NodeType::Rectangle, reader, cx - 15, cy + 20, 120, 60, {0.8f, 0.2f, 0.3f, 1});
    p.t.edit(half).opacity = 0.6f;
    const NodeId shadowed = p.add(NodeType::Ellipse, reader, cx + 90, cy + 40, 90, 70, {0.2f, 0.6f, 0.3f, 1});
    p.t.edit(shadowed).cold_mut().effects = {doc::Effect{shadow(-6, 8, 10), true}};
    const NodeId patterned = p.add(NodeType::Rectangle, reader, cx + 30, cy + 100, 150, 50, std::nullopt);
    p.t.edit(patterned).fills = {paint};
    p.add(NodeType::Rectangle, reader, cx + 10, cy + 5, 30, 30, {0.1f, 0.1f, 0.1f, 1});
    const NodeId inner = p.add(NodeType::Rectangle, reader, cx + 120, cy + 10, 100, 50, {{1, 1, 1, 0.3f}});
    p.t.edit(inner).cold_mut().effects = {k % 2 ? doc::Effect{behind, true} : doc::Effect{glass, true}};
    // A second child that reads, of another size, whose shapes are worked
    // out ahead beside the first's.
    const NodeId other = p.add(NodeType::Ellipse, reader, cx + 60, cy + 60, 70, 44, {{1, 1, 1, 0.25f}});
    p.t.edit(other).cold_mut().effects = {k % 2 ? doc::Effect{glass, true} : doc::Effect{behind, true}};
    const NodeId held = p.add(NodeType::Frame, reader, cx + 140, cy + 100, 120, 80, {{0.9f, 0.9f, 0.2f, 0.7f}});
    p.t.edit(held).opacity = 0.8f;
    for (int j = 0; j < 3; ++j) {
      const NodeId cell = p.add(NodeType::Rectangle, held, j * 30, j * 15, 50, 40, {0.3f, float(j) / 2, 0.8f, 1});
      p.t.edit(cell).opacity = 0.7f;
    }
  }
  return std::move(p.t);
}

// Containers drawn straight (frames that do not clip, and groups), with
// fills and strokes, overlapping one another, each holding children that
// cross its sides over its stroke: plain and half-transparent layers, a
// reader, a straight frame with its own stroke and children, a clipping
// frame and a group; then a reader over two of them and a layer over all.
doc::testing::TestDoc straight_containers() {
  testing::SolidLayers p;
  p.set_background({0.93f, 0.9f, 0.88f, 1});
  const doc::BackgroundBlur behind = background_blur(6);
  const doc::Glass glass = frosted_glass(8, 2);
  const doc::StrokeAlign aligns[] = {doc::StrokeAlign::Center, doc::StrokeAlign::Outside, doc::StrokeAlign::Inside};
  for (int k = 0; k < 8; ++k) {
    const double x = (k % 4) * 170 + 10 + (k / 4) * 40, y = (k / 4) * 150 + 10;
    const NodeId frame = p.add(NodeType::Frame, p.t.page, x, y, 200, 140, {float(k % 3) / 3, 0.7f, 0.8f, 1});
    p.stroke(frame, aligns[k % 3], 3);
    p.add(NodeType::Rectangle, frame, -10, 20, 60, 30, {0.9f, 0.2f, float(k % 2), 1});
    const NodeId soft = p.add(NodeType::Ellipse, frame, 150, 100, 70, 60, {0.2f, 0.3f, 0.9f, 1});
    p.t.edit(soft).opacity = 0.7f;
    if (k % 2) {
      const NodeId reader = p.add(NodeType::Rectangle, frame, 40, -8, 90, 50, {{1, 1, 1, 0.3f}});
      p.t.edit(reader).cold_mut().effects = {k % 4 == 1 ? doc::Effect{behind, true} : doc::Effect{glass, true}};
    }
    const NodeId inner = p.add(NodeType::Frame, frame, 100, 30, 80, 70, {0.95f, 0.95f, 0.6f, 1});
    p.stroke(inner, aligns[(k + 1) % 3], 2);
    p.add(NodeType::Rectangle, inner, 60, -5, 40, 30, {0.1f, 0.6f, 0.2f, 1});
    if (k % 4 == 3) {
      const NodeId clipping = p.add(NodeType::Frame, frame, 10, 80, 70, 50, {0.6f, 0.6f, 0.6f, 1});
      p.t.edit(clipping).clip = true;
      p.add(NodeType::Ellipse, clipping, 40, 20, 60, 60, {0.8f, 0.4f, 0.1f, 1});
    } else if (k % 4 == 2) {
      const NodeId group =
          *doc::insert_new_node(p.t.doc, frame, doc::NodeKind::of_type(NodeType::Group), "g", 0, 0, 1, 1);
      p.add(NodeType::Rectangle, group, 5, 110, 50, 40, {0.3f, 0.1f, 0.5f, 1});
      const NodeId half = p.add(NodeType::Ellipse, group, 30, 120, 40, 40, {0.9f, 0.9f, 0.1f, 1});
      p.t.edit(half).opacity = 0.5f;
    }
  }
  const NodeId across = p.add(NodeType::Rectangle, p.t.page, 150, 60, 260, 80, {{1, 1, 1, 0.2f}});
  p.t.edit(across).cold_mut().effects = {doc::Effect{glass, true}};
  const NodeId over = p.add(NodeType::Ellipse, p.t.page, 300, 120, 300, 90, {0.1f, 0.1f, 0.1f, 1});
  p.t.edit(over).opacity = 0.4f;
  return std::move(p.t);
}

// Clipping frames over one another at the page's corner, drawn apart one
// after another, each holding children that read nothing behind themselves
// (half-transparent, shadowed and pattern-filled layers), a reader, a
// layer at the very place of a reader before it, and a clipping frame
// holding the same, which holds the same once more. Frames
// in pairs lie at the same place with their children at the same places in
// other colours; some fill themselves with the pattern or round their
// corners. Then a reader that clips holding such a frame, and a reader
// over all.
doc::testing::TestDoc clipping_frames_nested() {
  testing::SolidLayers p;
  p.set_background({0.9f, 0.93f, 0.9f, 1});
  const doc::BackgroundBlur behind = background_blur(7);
  const doc::Glass glass = frosted_glass(9, 2);
  const NodeId source = p.add(NodeType::Frame, p.t.page, 3000, 0, 50, 40, std::nullopt);
  for (int j = 0; j < 3; ++j)
    p.add(NodeType::Rectangle, source, j * 15, j * 12, 22, 18, {0.2f, float(j) / 2, 0.6f, 1});
  doc::PatternPaint pattern;
  pattern.source = source;
  pattern.scale = 0.8;
  doc::Paint paint;
  paint.kind = pattern;
  const auto hold = [&](const auto& self, NodeId frame, int k, int levels) -> void {
    const float c = float(k % 4) / 3;
    p.add(NodeType::Rectangle, frame, -12, 10, 90, 40, {c, 0.3f, 0.5f, 1});
    const NodeId half = p.add(NodeType::Ellipse, frame, 40, -10, 120, 70, {0.8f, c, 0.2f, 1});
    p.t.edit(half).opacity = 0.6f;
    const NodeId shadowed = p.add(NodeType::Rectangle, frame, 100, 50, 80, 60, {0.2f, 0.7f, c, 1});
    p.t.edit(shadowed).cold_mut().effects = {doc::Effect{shadow(5, 6, 8), true}};
    const NodeId patterned = p.add(NodeType::Rectangle, frame, 10, 70, 140, 40, std::nullopt);
    p.t.edit(patterned).fills = {paint};
    const NodeId reader = p.add(NodeType::Rectangle, frame, 60, 30, 90, 50, {{1, 1, 1, 0.25f}});
    p.t.edit(reader).cold_mut().effects = {(k + levels) % 2 ? doc::Effect{glass, true} : doc::Effect{behind, true}};
    // A reader and a layer drawn ahead at the same place.
    const NodeId blurred = p.add(NodeType::Rectangle, frame, 170, 5, 60, 40, {{1, 1, 1, 0.3f}});
    p.t.edit(blurred).cold_mut().effects = {doc::Effect{behind, true}};
    const NodeId above = p.add(NodeType::Rectangle, frame, 170, 5, 60, 40, {0.9f, 0.2f, c, 1});
    p.t.edit(above).opacity = 0.5f;
    if (levels > 0) {
      const NodeId inner = p.add(NodeType::Frame, frame, 30, 20, 170, 110, {{0.95f, 0.9f, c, 0.8f}});
      doc::Node& n = p.t.edit(inner);
      n.clip = true;
      if (k % 2) n.cold_mut().corners.radii = {14, 14, 14, 14};
      self(self, inner, k + 1, levels - 1);
    }
    const NodeId over = p.add(NodeType::Ellipse, frame, 150, 90, 70, 50, {c, c, 0.9f, 1});
    p.t.edit(over).opacity = 0.7f;
  };
  for (int k = 0; k < 4; ++k) {
    const double at = (k / 2) * 20;
    const NodeId frame = p.add(NodeType::Frame, p.t.page, at, at * 0.75, 300, 220, {{0.9f, 0.8f, 0.7f, 1}});
    doc::Node& n = p.t.edit(frame);
    n.clip = true;
    if (k % 2 == 0) n.fills = {paint};
    if (k == 3) n.cold_mut().corners.radii = {20, 20, 20, 20};
    hold(hold, frame, k, 2);
    p.add(NodeType::Rectangle, p.t.page, 200 + k * 15, 150, 60, 30, {0.1f, 0.1f, float(k) / 3, 1});
  }
  const NodeId reading = p.add(NodeType::Frame, p.t.page, 10, 10, 280, 200, {{1, 1, 1, 0.2f}});
  p.t.edit(reading).clip = true;
  p.t.edit(reading).cold_mut().effects = {doc::Effect{behind, true}};
  hold(hold, reading, 1, 2);
  const NodeId lens = p.add(NodeType::Ellipse, p.t.page, 120, 60, 160, 140, {{1, 1, 1, 0.15f}});
  p.t.edit(lens).cold_mut().effects = {doc::Effect{glass, true}};
  return std::move(p.t);
}

// Clipping frames over one another at the page's corner, drawn apart one
// after another, each holding what is drawn ahead of it from deep down:
// a group drawn straight holding layers and a clipping frame with a
// reader; a reader that clips holding half-transparent layers and frames
// within frames down to a glass pane; and last a mask over the siblings
// after it, among them half-transparent and shadowed layers, a reader
// holding layers and a clipping frame holding a reader, drawn a few at
// once within the mask's group too. Then a reader over all.
doc::testing::TestDoc masks_in_frames_apart() {
  testing::SolidLayers p;
  p.set_background({0.9f, 0.91f, 0.93f, 1});
  const doc::BackgroundBlur behind = background_blur(6);
  const doc::Glass glass = frosted_glass(8, 2);
  const auto clipping = [&](NodeId parent, double x, double y, double w, double h, doc::Color fill) {
    const NodeId frame = p.add(NodeType::Frame, parent, x, y, w, h, fill);
    p.t.edit(frame).clip = true;
    return frame;
  };
  const auto half = [&](NodeId parent, double x, double y, doc::Color fill) {
    const NodeId id = p.add(NodeType::Ellipse, parent, x, y, 70, 50, fill);
    p.t.edit(id).opacity = 0.6f;
    return id;
  };
  const auto reader = [&](NodeId parent, double x, double y, bool glassy) {
    const NodeId id = p.add(NodeType::Rectangle, parent, x, y, 80, 46, {{1, 1, 1, 0.25f}});
    p.t.edit(id).cold_mut().effects = {glassy ? doc::Effect{glass, true} : doc::Effect{behind, true}};
    return id;
  };
  for (int k = 0; k < 3; ++k) {
    const float c = float(k) / 2;
    const NodeId frame = clipping(p.t.page, k * 12, k * 9, 330, 250, {0.85f, 0.8f, c, 1});
    half(frame, -15, 10, {c, 0.3f, 0.6f, 1});
    const NodeId group =
        *doc::insert_new_node(p.t.doc, frame, doc::NodeKind::of_type(NodeType::Group), "g", 0, 0, 1, 1);
    half(group, 30, 40, {0.9f, c, 0.2f, 1});
    const NodeId shadowed = p.add(NodeType::Rectangle, group, 120, 20, 60, 40, {0.2f, 0.7f, c, 1});
    p.t.edit(shadowed).cold_mut().effects = {doc::Effect{shadow(4, 5, 7), true}};
    const NodeId in_group = clipping(group, 60, 70, 120, 80, {0.7f, 0.9f, 0.8f, 1});
    half(in_group, 10, 10, {0.1f, 0.5f, c, 1});
    reader(in_group, 20, 20, k % 2 == 0);
    const NodeId pane = clipping(frame, 150, 30, 170, 150, {1, 1, 1, 0.2f});
    p.t.edit(pane).cold_mut().effects = {doc::Effect{behind, true}};
    const NodeId held = half(pane, 10, 5, {0.8f, 0.2f, 0.3f, 1});
    p.t.edit(held).cold_mut().effects = {doc::Effect{shadow(3, 4, 5), true}};
    NodeId deep = pane;
    for (int level = 0; level < 3; ++level) {
      deep = clipping(deep, 8, 12, 150 - level * 20, 120 - level * 20, {0.9f, 0.9f, float(level) / 2, 0.9f});
      half(deep, 20, 30, {c, float(level) / 2, 0.9f, 1});
    }
    reader(deep, 10, 20, true);
    // The mask's group: everything after the mask.
    const NodeId mask = p.add(NodeType::Ellipse, frame, 20, 100, 290, 140, {{1, 1, 1, 1}});
    p.t.edit(mask).is_mask = true;
    half(frame, 40, 120, {0.3f, 0.3f, 0.9f, 1});
    const NodeId blurred = p.add(NodeType::Rectangle, frame, 100, 150, 90, 60, {0.9f, 0.6f, c, 1});
    p.t.edit(blurred).cold_mut().effects = {doc::Effect{shadow(-3, 4, 6), true}};
    const NodeId masked_reader = p.add(NodeType::Frame, frame, 150, 110, 130, 100, {{1, 1, 1, 0.3f}});
    p.t.edit(masked_reader).cold_mut().effects = {k % 2 ? doc::Effect{glass, true} : doc::Effect{behind, true}};
    half(masked_reader, 30, 40, {0.2f, 0.8f, 0.4f, 1});
    const NodeId masked_frame = clipping(frame, 30, 170, 140, 70, {0.6f, 0.8f, c, 1});
    half(masked_frame, 5, 5, {0.9f, 0.1f, 0.5f, 1});
    reader(masked_frame, 40, 10, k % 2 == 1);
  }
  const NodeId lens = p.add(NodeType::Ellipse, p.t.page, 90, 60, 200, 150, {{1, 1, 1, 0.15f}});
  p.t.edit(lens).cold_mut().effects = {doc::Effect{glass, true}};
  return std::move(p.t);
}

// Clipping frames drawn apart, each first holding a glass pane that reads
// what lies under it, then two masks' groups drawn ahead of the frame: an
// alpha mask over half-transparent and blurred layers, a large plain
// rectangle, a clipping frame holding a shadowed layer and last a reader,
// so that each sibling must get right as far as the reader after it
// reads; and a vector mask over a shadowed layer and a half-transparent
// one. Then a reader over all.
doc::testing::TestDoc masked_siblings_ahead() {
  testing::SolidLayers p;
  p.set_background({0.93f, 0.9f, 0.88f, 1});
  const doc::Glass glass = frosted_glass(10, 3);
  for (int k = 0; k < 3; ++k) {
    const float c = float(k) / 2;
    const NodeId frame = p.add(NodeType::Frame, p.t.page, k * 40, k * 30, 420, 330, {0.8f, 0.85f, c, 1});
    p.t.edit(frame).clip = true;
    for (int j = 0; j < 4; ++j) p.add(NodeType::Ellipse, frame, j * 90, 20 + j * 25, 120, 90, {c, 0.2f * j, 0.7f, 1});
    const NodeId pane = p.add(NodeType::Rectangle, frame, 10, 10, 380, 260, {{1, 1, 1, 0.2f}});
    p.t.edit(pane).cold_mut().effects = {doc::Effect{glass, true}};
    const NodeId mask = p.add(NodeType::Ellipse, frame, 15, 40, 380, 270, {{1, 1, 1, 1}});
    p.t.edit(mask).is_mask = true;
    const NodeId half = p.add(NodeType::Ellipse, frame, 30, 60, 150, 100, {0.2f, 0.4f, c, 1});
    p.t.edit(half).opacity = 0.55f;
    const NodeId blurred = p.add(NodeType::Rectangle, frame, 150, 90, 120, 80, {0.9f, c, 0.3f, 1});
    doc::LayerBlur blur;
    blur.radius = 4;
    p.t.edit(blurred).cold_mut().effects = {doc::Effect{blur, true}};
    p.add(NodeType::Rectangle, frame, 20, 150, 360, 200, {0.3f, 0.6f, c, 1});
    const NodeId held = p.add(NodeType::Frame, frame, 200, 170, 150, 110, {0.95f, 0.95f, c, 1});
    p.t.edit(held).clip = true;
    const NodeId shadowed = p.add(NodeType::Rectangle, held, 20, 15, 70, 50, {0.6f, 0.1f, c, 1});
    p.t.edit(shadowed).cold_mut().effects = {doc::Effect{shadow(5, 6, 8), true}};
    const NodeId reading = p.add(NodeType::Rectangle, frame, 60, 120, 200, 90, {{1, 1, 1, 0.25f}});
    p.t.edit(reading).cold_mut().effects = {doc::Effect{background_blur(8 + 4 * k), true}};
    const NodeId outline = p.add(NodeType::Star, frame, 40, 20, 300, 280, {{0, 0, 0, 1}});
    p.t.edit(outline).is_mask = true;
    p.t.edit(outline).mask_type = doc::MaskType::Vector;
    const NodeId cast = p.add(NodeType::Rectangle, frame, 90, 60, 160, 120, {0.1f, 0.7f, c, 1});
    p.t.edit(cast).cold_mut().effects = {doc::Effect{shadow(-6, 7, 10), true}};
    const NodeId faint = p.add(NodeType::Ellipse, frame, 160, 130, 180, 140, {0.7f, 0.2f, c, 1});
    p.t.edit(faint).opacity = 0.4f;
  }
  const NodeId lens = p.add(NodeType::Ellipse, p.t.page, 100, 80, 220, 160, {{1, 1, 1, 0.15f}});
  p.t.edit(lens).cold_mut().effects = {doc::Effect{glass, true}};
  return std::move(p.t);
}

// Large shapes stroked through two paints each (centred, outside, inside
// and dashed strokes of rectangles, ellipses and stars, filled or not),
// each drawn straight after a shadowed layer that is still being drawn:
// their stroke outlines and coverage are worked out ahead on the pool.
// Half of them lie in a clipping frame drawn apart, whose drawer takes them
// drawn ahead; a stroked frame holds layers of its own, drawn between its
// fills and its strokes; and a stroked background blur reads over them,
// whose layer's fill and strokes get their coverage with its shapes.
doc::testing::TestDoc large_strokes() {
  testing::SolidLayers p;
  p.set_background({0.9f, 0.93f, 0.92f, 1});
  doc::Gradient ramp;
  ramp.from = {0, 0.5};
  ramp.to = {1, 0.5};
  ramp.stops = {{0, {1, 0, 0, 1}}, {1, {0, 0, 1, 0.6f}}};
  doc::Paint ramped;
  ramped.kind = ramp;
  const doc::StrokeAlign aligns[] = {doc::StrokeAlign::Center, doc::StrokeAlign::Outside,
                                     doc::StrokeAlign::Inside};
  const auto stroked = [&](NodeId id, int k) {
    p.stroke(id, aligns[k % 3], 4 + k % 5);
    doc::Node& n = p.t.edit(id);
    n.strokes = {doc::solid_paint({0.1f, 0.2f, float(k % 2), 0.7f}), ramped};
    if (k % 4 == 3) n.stroke.mut().dashes = {14, 6};
  };
  const NodeId clipping = p.add(NodeType::Frame, p.t.page, 380, 250, 480, 380, {0.8f, 0.85f, 0.9f, 1});
  p.t.edit(clipping).clip = true;
  const NodeType types[] = {NodeType::Rectangle, NodeType::Ellipse, NodeType::Star, NodeType::Rectangle};
  for (int k = 0; k < 8; ++k) {
    const NodeId parent = k < 4 ? p.t.page : clipping;
    const double x = (k % 4) * 120 + 10, y = (k % 2) * 40 + 10;
    const NodeId cast =
        p.add(NodeType::Rectangle, parent, x + 40, y + 30, 90, 70, {0.7f, float(k) / 7, 0.3f, 1});
    p.t.edit(cast).cold_mut().effects = {doc::Effect{shadow(5, 6, 9), true}};
    const std::optional<doc::Color> fill =
        k % 3 == 1 ? std::nullopt : std::optional<doc::Color>({0.3f, 0.6f, float(k % 4) / 3, 0.8f});
    stroked(p.add(types[k % 4], parent, x, y, 300, 260, fill), k);
  }
  const NodeId holder = p.add(NodeType::Frame, p.t.page, 40, 330, 320, 260, {0.95f, 0.9f, 0.7f, 1});
  stroked(holder, 1);
  for (int j = 0; j < 3; ++j) {
    const NodeId held =
        p.add(NodeType::Ellipse, holder, j * 90 - 20, 40 + j * 30, 140, 110, {0.2f, float(j) / 2, 0.7f, 1});
    p.t.edit(held).opacity = 0.6f;
  }
  const NodeId pane = p.add(NodeType::Rectangle, p.t.page, 200, 180, 360, 200, {{1, 1, 1, 0.25f}});
  p.t.edit(pane).cold_mut().effects = {doc::Effect{background_blur(7), true}};
  stroked(pane, 2);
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
  const doc::testing::TestDoc readers = readers_apart();
  const doc::testing::TestDoc holding = readers_holding_layers();
  const doc::testing::TestDoc straight = straight_containers();
  const doc::testing::TestDoc clipping = clipping_frames_nested();
  const doc::testing::TestDoc masks = masks_in_frames_apart();
  const doc::testing::TestDoc masked = masked_siblings_ahead();
  const doc::testing::TestDoc patterns = patterns_over_readers();
  const doc::testing::TestDoc strokes = large_strokes();
  const doc::Document generated = testing::generated_page(11, 700);
  struct Case {
    const char* name;
    const doc::Document* document;
    CanvasViewport view;
    // Whether records are drawn ahead on the pool.
    bool ahead = false;
    // Whether the shapes of readers are started as the picture starts.
    bool readers = false;
  };
  const Case cases[] = {
      {"layered page", &layered.doc, {0, 0, 1, 960, 640}, true, true},
      {"layered page moved, zoom 1.5", &layered.doc, {37.3, 21.9, 1.5, 900, 600}},
      {"layered page, zoom 0.4", &layered.doc, {-50, -20, 0.4, 500, 320}, true},
      {"readers apart", &readers.doc, {0, 0, 1, 940, 800}, false, true},
      {"readers apart, cut by the view", &readers.doc, {130, 70, 1.3, 700, 480}, false, true},
      {"readers holding layers", &holding.doc, {0, 0, 1, 720, 480}, true, true},
      {"readers holding layers, cut by the view", &holding.doc, {110, 60, 1.4, 420, 300}, true, true},
      {"straight containers", &straight.doc, {0, 0, 1, 760, 340}},
      {"straight containers, cut by the view", &straight.doc, {45, 30, 1.3, 500, 260}},
      {"clipping frames nested", &clipping.doc, {0, 0, 1, 420, 300}, true},
      {"clipping frames nested, cut by the view", &clipping.doc, {35, 25, 1.3, 260, 200}, true},
      {"masks in frames drawn apart", &masks.doc, {0, 0, 1, 380, 280}, true, true},
      {"masks in frames drawn apart, cut by the view", &masks.doc, {60, 40, 1.4, 260, 200}, true, true},
      {"masked siblings drawn ahead", &masked.doc, {0, 0, 1, 520, 400}, true},
      {"masked siblings drawn ahead, cut by the view", &masked.doc, {90, 70, 1.6, 300, 240}, true},
      {"patterns over readers", &patterns.doc, {0, 0, 1, 500, 320}},
      {"patterns over readers, cut by the view", &patterns.doc, {70, 40, 1.4, 300, 220}},
      {"large strokes", &strokes.doc, {0, 0, 1, 900, 660}, true},
      {"large strokes, cut by the view", &strokes.doc, {50, 35, 1.3, 640, 480}, true},
      // Pictures large enough for the page render to work out shapes and
      // pattern tiles ahead, shared by its bands or in one piece.
      {"patterns over readers, in bands", &patterns.doc, {0, 0, 1, 1000, 400}},
      {"patterns over readers, in one piece", &patterns.doc, {0, 0, 1, 2000, 180}},
      {"generated page", &generated, {0, 0, 1, 640, 400}},
      // Large layers: their effects run in pieces of rows on the pool.
      {"generated page, zoom 2.5", &generated, {10, 5, 2.5, 720, 480}},
  };
  tbb::task_arena one(1);
  tbb::task_arena eight(8);
  for (const Case& c : cases) {
    // The one-thread picture is drawn the plain way besides: each paint of
    // a shape works its coverage out for itself.
    set_shared_paint_coverage(false);
    const Drawn alone = draw_on(one, *c.document, c.view);
    set_shared_paint_coverage(true);
    const Drawn batched = draw_on(eight, *c.document, c.view);
    EXPECT_EQ(differences(alone.picture, batched.picture), "") << c.name;
    EXPECT_EQ(batched.stats.drawn, alone.stats.drawn) << c.name;
    EXPECT_EQ(batched.stats.layers, alone.stats.layers) << c.name;
    EXPECT_EQ(batched.stats.layer_pixels, alone.stats.layer_pixels) << c.name;
    // Every record drawn ahead is taken by the drawer that meets it, since
    // the walk ahead meets the records as that drawer will; on one thread
    // nothing is drawn ahead.
    EXPECT_EQ(batched.stats.taken_ahead, batched.stats.ahead) << c.name;
    EXPECT_EQ(alone.stats.ahead, 0u) << c.name;
    if (c.ahead) { EXPECT_GT(batched.stats.ahead, 0u) << c.name; }
    // Every pattern tile drawn ahead as the picture starts is taken by its
    // fill; on one thread none is drawn ahead.
    EXPECT_EQ(batched.stats.tiles_taken, batched.stats.tiles_ahead) << c.name;
    EXPECT_EQ(alone.stats.tiles_ahead, 0u) << c.name;
    // The shapes of the first readers started as the picture starts are
    // each taken by the layer drawn at the place they were started for,
    // since the walk meets the records as their drawers will; on one
    // thread none is started.
    EXPECT_EQ(batched.stats.first_readers_taken, batched.stats.first_readers) << c.name;
    EXPECT_EQ(alone.stats.first_readers, 0u) << c.name;
    if (c.readers) { EXPECT_GT(batched.stats.first_readers, 0u) << c.name; }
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
