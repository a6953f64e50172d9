#include "render/scene_index.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include "doc/tree/tree.hpp"
#include "render/layer_test_support.hpp"
#include "render/page_render.hpp"
#include "render/retained_scene.hpp"
#include "render/text_test_support.hpp"

namespace sketvane::render {
namespace {

using doc::NodeType;
using testing::differences;
using Snapshot = std::shared_ptr<const doc::Document>;

// A strip of clipping frames full of small layers (strokes, curves,
// shadows, blurs, background blurs), with a few more kinds of leaf laid
// over it: two fills, a gradient, a turned one, a hidden one, one at half
// opacity, a mask with what it masks, a line and a stroked vector-free
// star.
doc::testing::TestDoc varied_page() {
  doc::testing::TestDoc t = testing::strip_page();
  testing::SolidLayers p;
  p.t = std::move(t);
  const doc::NodeId frame = p.add(NodeType::Frame, p.t.page, 100, 150, 300, 40, {1, 1, 1, 1});
  for (int i = 0; i < 40; ++i) {
    const NodeType type = i % 5 == 0 ? NodeType::Ellipse : i % 7 == 0 ? NodeType::Star : NodeType::Rectangle;
    const doc::NodeId id = p.add(type, frame, i * 7.3, (i % 4) * 9.1, 6, 8, {0.2f, float(i % 3) / 2, 0.7f, 1});
    doc::Node& n = p.t.edit(id);
    if (i % 3 == 0) n.fills = {doc::solid_paint({1, 0, 0, 1}), doc::solid_paint({0, 0, 1, 0.5f})};
    if (i % 4 == 1) {
      doc::Gradient g;
      g.from = {0, 0.5};
      g.to = {1, 0.5};
      g.stops = {{0, {1, 0, 0, 1}}, {1, {0, 1, 0, 1}}};
      doc::Paint paint;
      paint.kind = g;
      n.fills = {paint};
    }
    if (i % 6 == 2) n.transform = geom::Transform{0.8, 0.6, -0.6, 0.8, i * 7.3, 5};
    if (i % 9 == 4) n.visible = false;
    if (i % 8 == 3) n.opacity = 0.5f;
    if (i % 10 == 7) p.stroke(id, doc::StrokeAlign::Inside, 1.5);
  }
  const doc::NodeId mask = p.add(NodeType::Rectangle, frame, 2, 2, 30, 20, {0, 0, 0, 1});
  p.t.edit(mask).is_mask = true;
  p.add(NodeType::Ellipse, frame, 0, 0, 40, 30, {0.1f, 0.9f, 0.1f, 1});
  const doc::NodeId line = p.add(NodeType::Line, p.t.page, 120, 170, 90, 0, std::nullopt);
  p.stroke(line, doc::StrokeAlign::Center, 3);
  return std::move(p.t);
}

// The document's whole page in a small picture at each zoom.
CanvasViewport whole_page(double zoom) { return {-20, 100, zoom, 360, 120}; }

// Drawing through an index of the document gives the picture drawn from
// the records alone, byte for byte, zoomed out (where small layers are
// approximated) and in, with layers skipped or outlined; an index of
// another document is not read.
TEST(SceneIndex, PicturesWithTheIndexAreThePicturesWithout) {
  struct Case {
    const char* name;
    std::function<doc::Document()> page;
  };
  const Case cases[] = {
      {"varied", [] { return varied_page().doc; }},
      {"generated", [] { return testing::generated_page(5, 150); }},
  };
  for (const Case& c : cases) {
    const Snapshot document = std::make_shared<const doc::Document>(c.page());
    const doc::NodeId page = document->pages.front();
    const SceneIndex index(document);
    const doc::Node& page_node = *document->node(page);
    const doc::NodeId first_child = page_node.children.empty() ? 0 : page_node.children[0];
    RenderOptions skipping;
    skipping.skip_ids = {first_child};
    RenderOptions outlined;
    outlined.outline_ids = {first_child};
    RenderOptions exact;
    exact.allow_approximate = false;
    RenderOptions plain_options;
    const double reach = document_backdrop_reach(*document);
    for (const double zoom : {0.02, 0.07, 0.26, 0.8}) {
      for (const RenderOptions* options : {&plain_options, &skipping, &outlined, &exact}) {
        CanvasViewport viewport = whole_page(zoom);
        viewport.x = -20 / zoom;
        const PixelBuffer plain = render_parallel(*document, page, viewport, *options, nullptr, reach);
        const PixelBuffer indexed = render_parallel(*document, page, viewport, *options, nullptr, reach, true, &index);
        EXPECT_EQ(differences(plain, indexed), "") << c.name << " at zoom " << zoom;
      }
    }
    // The walk read the index: what it knows is the page's children and
    // the frames drawn.
    EXPECT_GT(index.size(), 1u) << c.name;
    const Snapshot other = std::make_shared<const doc::Document>(*document);
    const CanvasViewport viewport = whole_page(0.1);
    EXPECT_EQ(differences(render_parallel(*other, page, viewport, {}, nullptr, reach),
                          render_parallel(*other, page, viewport, {}, nullptr, reach, true, &index)),
              "")
        << c.name;
  }
}

// A grid of clipping screens, each with a filled header frame holding an
// ellipse, a group of a card and an avatar, and small layers of its own,
// and no background blur or glass anywhere. Some screens also hold a layer
// of its own (half opacity, a shadow, a multiply blend) or a mask with
// what it masks.
doc::testing::TestDoc screens_page() {
  testing::SolidLayers p;
  p.set_background({0.9f, 0.92f, 0.95f, 1});
  for (int k = 0; k < 24; ++k) {
    const doc::NodeId screen =
        p.add(NodeType::Frame, p.t.page, (k % 6) * 130.0, (k / 6) * 95.0, 110, 80, {1, 1, 1, 1});
    p.t.edit(screen).clip = true;
    const doc::NodeId header = p.add(NodeType::Frame, screen, 0, 0, 110, 14, {0.95f, 0.95f, 0.95f, 1});
    p.t.edit(header).clip = true;
    p.add(NodeType::Ellipse, header, 90, 2, 9, 9, {0.6f, 0.6f, 0.6f, 1});
    const doc::NodeId card = p.add(NodeType::Group, screen, 6, 20, 50, 24, std::nullopt);
    p.add(NodeType::Rectangle, card, 6, 20, 50, 24, {0.93f, 0.95f, 1, 1});
    p.add(NodeType::Ellipse, card, 9, 23, 12, 12, {0.4f, 0.5f, 0.9f, 1});
    for (int j = 0; j < 10; ++j) {
      const NodeType type = j % 3 == 0 ? NodeType::Ellipse : NodeType::Rectangle;
      p.add(type, screen, 62 + (j % 4) * 11.5, 20 + (j / 4) * 13.5, 8, 8,
            {float(j % 4) / 3, float(k % 5) / 4, 0.5f, 1});
    }
    if (k % 4 == 1) {
      const doc::NodeId half = p.add(NodeType::Rectangle, screen, 10, 50, 60, 22, {0.9f, 0.2f, 0.1f, 1});
      p.t.edit(half).opacity = 0.5f;
    }
    if (k % 5 == 2) {
      const doc::NodeId shadowed = p.add(NodeType::Rectangle, screen, 20, 52, 40, 18, {0.2f, 0.8f, 0.3f, 1});
      p.t.edit(shadowed).cold_mut().effects = {doc::Effect{testing::shadow(2, 3, 4), true}};
    }
    if (k % 6 == 3) {
      const doc::NodeId multiplied = p.add(NodeType::Ellipse, screen, 70, 46, 30, 30, {0.3f, 0.3f, 0.9f, 1});
      p.t.edit(multiplied).blend = doc::BlendMode::Multiply;
    }
    if (k % 7 == 4) {
      const doc::NodeId mask = p.add(NodeType::Ellipse, screen, 5, 45, 40, 30, {0, 0, 0, 1});
      p.t.edit(mask).is_mask = true;
      p.add(NodeType::Rectangle, screen, 0, 40, 60, 40, {0.8f, 0.6f, 0.1f, 1});
    }
  }
  return std::move(p.t);
}

// Zoomed out over many small screens, through the index of a document the
// caller knows has no background blur or glass, the pictures drawn on
// many threads are the pictures drawn from the records alone and on one
// thread, byte for byte: at every zoom that approximates small layers, and
// at one that does not, whether a screen's children hold layers of their
// own, a mask, or nothing but plain small layers.
TEST(SceneIndex, ScreensZoomedOutWithoutBackdropsAreThePicturesWithout) {
  const Snapshot document = std::make_shared<const doc::Document>(screens_page().doc);
  const doc::NodeId page = document->pages.front();
  const double reach = document_backdrop_reach(*document);
  tbb::task_arena one(1);
  tbb::task_arena eight(8);
  for (const double zoom : {0.05, 0.12, 0.3, 0.45, 0.8}) {
    const SceneIndex index(document);
    const CanvasViewport viewport{-10, -10, zoom, 640, 400};
    const PixelBuffer alone = one.execute([&] { return render_parallel(*document, page, viewport, {}, nullptr, reach); });
    const PixelBuffer plain =
        eight.execute([&] { return render_parallel(*document, page, viewport, {}, nullptr, reach, false); });
    const PixelBuffer indexed =
        eight.execute([&] { return render_parallel(*document, page, viewport, {}, nullptr, reach, false, &index); });
    EXPECT_EQ(differences(alone, plain), "") << "zoom " << zoom;
    EXPECT_EQ(differences(alone, indexed), "") << "zoom " << zoom;
    EXPECT_GT(index.size(), 1u) << "zoom " << zoom;
  }
}

// Texts whose ink lies far to the right of their own box, left of the
// view with their ink in it: alone on the page and held by a group, of a
// small and a large font. Zoomed out, a text whose font is too small to
// read is greeked and culled by its own box, and one that is laid out is
// drawn where its ink is, so the index may give a group's box for a zoom
// only while every text in it is greeked: the pictures through it are the
// pictures without it, byte for byte.
TEST(SceneIndex, TextsZoomedOutAreCulledByTheBoxTheirZoomGives) {
  doc::testing::TestDoc t;
  testing::FixedTextServices fixed;
  fixed.layout->glyph_list = {{{300, 60}, 80, 60, 0}};
  const TextServices services = fixed.services();
  const auto text = [&](doc::NodeId parent, double x, double y, double size) {
    const doc::NodeId id = t.add(NodeType::Text, parent, x, y, 40, 20);
    doc::Node& n = t.edit(id);
    n.fills = {doc::solid_paint({0, 0, 1, 1})};
    n.strokes = {};
    n.as<doc::NodeKind::Text>()->characters = "Hello";
    n.as<doc::NodeKind::Text>()->style.font_size = size;
  };
  const doc::NodeId group = t.add(NodeType::Group, t.page, -200, 40, 40, 200);
  text(group, 0, 0, 12);
  text(group, 0, 150, 40);
  text(t.page, -200, 400, 12);
  text(t.page, -200, 600, 40);
  t.doc.take_changed();
  const Snapshot document = std::make_shared<const doc::Document>(t.doc);
  const double reach = document_backdrop_reach(*document);
  // The small font is greeked below zoom 1/3, the large one below 0.1.
  for (const double zoom : {0.05, 0.15, 0.3, 0.45}) {
    const SceneIndex index(document);
    const CanvasViewport viewport{0, 0, zoom, 640, 400};
    const PixelBuffer plain = render_parallel(*document, t.page, viewport, {}, &services, reach, false);
    const PixelBuffer indexed = render_parallel(*document, t.page, viewport, {}, &services, reach, false, &index);
    EXPECT_EQ(differences(plain, indexed), "") << "zoom " << zoom;
    // Ink shows where a text is laid out: pixels unlike the page's own.
    const std::uint8_t* page_pixel = plain.at(639, 399);
    bool any_ink = false;
    for (std::size_t i = 0; i < plain.pixels.size(); i += 4)
      any_ink = any_ink || !std::equal(page_pixel, page_pixel + 4, plain.pixels.begin() + static_cast<std::ptrdiff_t>(i));
    EXPECT_EQ(any_ink, zoom > 0.1) << "zoom " << zoom;
  }
}

// Zooming in and out over the varied page with edits between frames: every
// frame the canvas draws whole is the full redraw of its snapshot byte for
// byte, and the index the canvas keeps is always its snapshot's, so an
// edit is never drawn from what was known of the record before it.
TEST(SceneIndex, ZoomFramesAreFullRedrawsAcrossEdits) {
  doc::testing::TestDoc t = varied_page();
  t.doc.take_changed();
  const doc::NodeId page = t.page;
  const doc::Node& page_node = t.get(page);
  const doc::NodeId frame = page_node.children[5];
  const doc::NodeId leaf = t.get(frame).children[2];
  const doc::NodeId other_leaf = t.get(frame).children[4];
  const std::vector<std::function<void(doc::testing::TestDoc&)>> edits = {
      [&](doc::testing::TestDoc& d) { d.edit(leaf).fills = {doc::solid_paint({0, 0, 0, 1})}; },
      [&](doc::testing::TestDoc& d) { d.edit(leaf).transform.e += 9; },
      [&](doc::testing::TestDoc& d) { d.edit(other_leaf).visible = false; },
      [&](doc::testing::TestDoc& d) {
        doc::Node& n = d.edit(other_leaf);
        n.visible = true;
        n.strokes = {doc::solid_paint({1, 1, 0, 1})};
        n.stroke.mut().weight = 4;
      },
      [&](doc::testing::TestDoc& d) { d.edit(leaf).width = 40; },
      [&](doc::testing::TestDoc& d) { d.add(NodeType::Rectangle, frame, 3, 3, 5, 5); },
      [&](doc::testing::TestDoc& d) { EXPECT_TRUE(doc::remove_node(d.doc, other_leaf).has_value()); },
  };
  RetainedSlot slot;
  Snapshot snapshot = std::make_shared<const doc::Document>(t.doc);
  double zoom = 0.04;
  std::size_t full = 0;
  for (int step = 0; step < 36; ++step) {
    zoom *= (step / 9) % 2 == 0 ? 1.3 : 1 / 1.3;
    if (step % 5 == 4) {
      edits[static_cast<std::size_t>(step / 5) % edits.size()](t);
      t.doc.take_changed();
      snapshot = std::make_shared<const doc::Document>(t.doc);
    }
    const CanvasViewport viewport{-20 / zoom, 100, zoom, 360, 120};
    const auto out = render_canvas_frame(slot, snapshot, page, viewport, {});
    ASSERT_TRUE(out.has_value());
    ASSERT_TRUE(slot.has_value());
    ASSERT_NE(slot->index, nullptr);
    EXPECT_EQ(&slot->index->document(), snapshot.get()) << "step " << step;
    if (!std::holds_alternative<RedrawFull>(out->redraw)) continue;
    ++full;
    const PixelBuffer reference = render_parallel(*snapshot, page, out->viewport, {}, nullptr,
                                                  document_backdrop_reach(*snapshot));
    EXPECT_EQ(differences(*out->pixels, reference), "") << "step " << step << " zoom " << zoom;
  }
  EXPECT_EQ(full, 36u);
}

// Thousands of containers looked up from many threads at once, each
// twice: every one is found with its own children, the second time as
// the same list, and every list is kept once, however the lists were
// spread and however often the index grew while the others were read.
TEST(SceneIndex, ManyContainersLookedUpAtOnceEachKeepTheirOwnList) {
  doc::testing::TestDoc t;
  std::vector<doc::NodeId> frames;
  for (int i = 0; i < 3000; ++i) {
    const doc::NodeId frame = t.add(NodeType::Frame, t.page, (i % 60) * 20.0, (i / 60) * 20.0, 16, 16);
    for (int k = 0; k <= i % 3; ++k) t.add(NodeType::Rectangle, frame, k, k, 4, 4);
    frames.push_back(frame);
  }
  const Snapshot document = std::make_shared<const doc::Document>(t.doc);
  const SceneIndex index(document);
  std::vector<const KnownChildren*> first(frames.size(), nullptr);
  std::vector<const KnownChildren*> second(frames.size(), nullptr);
  tbb::parallel_for(std::size_t{0}, frames.size() * 2, [&](std::size_t k) {
    // Both rounds interleave: half the lookups find lists the others add.
    const std::size_t i = k / 2;
    (k % 2 == 0 ? first : second)[i] = &index.children(*document->node(frames[i]));
  });
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const doc::Node& frame = *document->node(frames[i]);
    ASSERT_NE(first[i], nullptr);
    EXPECT_EQ(first[i]->ids, std::vector<doc::NodeId>(frame.children.begin(), frame.children.end())) << i;
    EXPECT_EQ(first[i], second[i]) << i;
    EXPECT_EQ(&index.children(frame), first[i]) << i;
  }
  EXPECT_EQ(index.size(), frames.size());
}

}  // namespace
}  // namespace sketvane::render
