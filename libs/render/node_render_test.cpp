/*
 * Exercises the single-layer drawing entries on small documents built with SolidLayers, where
 * expected pixels and bounds can be worked out by hand. Drawing is checked against a full page
 * render, against exact pixel values and against the caller's document staying as it was. Bounds
 * are compared with doc::render_bounds plus the effect reach, and silhouettes run through one
 * table of layer kinds. Id 999 stands for a layer that was never added.
 */
#include <gtest/gtest.h>

#include "doc/tree/geometry.hpp"
#include "geom/transform.hpp"
#include "render/geometry.hpp"
#include "render/layer_test_support.hpp"
#include "render/node_render.hpp"
#include "render/node_render_p.hpp"
#include "render/page_render.hpp"
#include "render/render.hpp"
#include "render/stroke.hpp"

namespace sketvane::render {
namespace {

using doc::NodeType;
using testing::px;
using testing::Px;
using Layers = testing::SolidLayers;

doc::Effect effect(doc::EffectKind kind) { return doc::Effect{std::move(kind), true}; }

// Draws an ellipse inside a rotated frame directly and through the page renderer, and expects
// identical bytes. This shows that draw_nodes applies the ancestors' transforms even though only
// the inner layer is listed.
TEST(DrawNodes, PlacesALayerAsThePageDoes) {
  Layers l;
  const doc::NodeId frame = l.add(NodeType::Frame, l.t.page, 0, 0, 30, 20, doc::Color{0, 0, 1, 1});
  l.t.edit(frame).transform = geom::rotate_about(geom::Transform{1, 0, 0, 1, 20, 10}, 0, 0, 35);
  const doc::NodeId inner = l.add(NodeType::Ellipse, frame, 5, 3, 14, 9, doc::Color{1, 0, 0, 1});
  // A transparent page background keeps the page render from filling pixels that draw_nodes leaves
  // untouched.
  l.t.edit(l.t.page).as<doc::NodeKind::Page>()->background = {0, 0, 0, 0};
  // The negative origin and fractional zoom make the comparison cover offset and scaling as well
  // as rotation.
  const CanvasViewport viewport{-4, -2, 1.5, 64, 64};
  PixelBuffer drawn = *PixelBuffer::make(64, 64);
  const doc::NodeId ids[] = {inner};
  draw_nodes(l.t.doc, ids, viewport, drawn, 0);
  RenderOptions options;
  options.only_node = inner;
  const PixelBuffer page = render_scene(l.t.doc, l.t.page, viewport, options);
  EXPECT_EQ(drawn.pixels, page.pixels);
  // Two blank buffers would also compare equal, so at least one byte has to be non-zero.
  EXPECT_NE(std::count(drawn.pixels.begin(), drawn.pixels.end(), 0), std::ptrdiff_t(drawn.pixels.size()));
}

TEST(RenderNodePixmap, CoversTheRenderBounds) {
  Layers l;
  const doc::NodeId rect = l.add(NodeType::Rectangle, l.t.page, 10, 20, 8, 4, doc::Color{1, 0, 0, 1});
  l.stroke(rect, doc::StrokeAlign::Outside, 1);
  const auto bounds = doc::render_bounds(l.t.doc, rect);
  ASSERT_TRUE(bounds.has_value());
  const auto out = render_node_pixmap(l.t.doc, rect, 2);
  ASSERT_TRUE(out.has_value());
  EXPECT_EQ(out->width, 20u);  // (8 + 2 × 1) × 2
  // (4 + 2 × 1) × 2, the outside stroke adding one unit above and one below.
  EXPECT_EQ(out->height, 12u);
  EXPECT_EQ(px(*out, 0, 0), (Px{0, 0, 0, 255}));    // the outside stroke
  EXPECT_EQ(px(*out, 10, 6), (Px{255, 0, 0, 255}));  // the fill
  EXPECT_FALSE(render_node_pixmap(l.t.doc, 999, 1).has_value());
}

// Calls the edit directly on a bare node, without drawing, so each dropped or kept property can be
// read back.
TEST(RasterizeNode, PrepareDropsWhatTheRequestSays) {
  doc::Node n = doc::Node::make(2, doc::NodeKind::of_type(NodeType::Rectangle), "n", 10, 10);
  n.is_mask = true;
  n.opacity = 0.5f;
  n.blend = doc::BlendMode::Multiply;
  n.cold_mut().effects = {effect(doc::DropShadow{}), effect(doc::Glass{}), effect(doc::BackgroundBlur{}),
                          effect(doc::LayerBlur{}), effect(doc::Noise{})};
  doc::Node kept = n;
  node_render_detail::prepare_for_raster(kept, false);
  EXPECT_FALSE(kept.is_mask);
  EXPECT_EQ(kept.opacity, 0.5f);
  EXPECT_EQ(kept.blend, doc::BlendMode::Multiply);
  // Glass and the background blur are gone from the five effects; the remaining three keep their
  // order, which the indexed checks below rely on.
  ASSERT_EQ(kept.cold().effects.size(), 3u);
  EXPECT_TRUE(std::holds_alternative<doc::DropShadow>(kept.cold().effects[0].kind));
  EXPECT_TRUE(std::holds_alternative<doc::LayerBlur>(kept.cold().effects[1].kind));
  EXPECT_TRUE(std::holds_alternative<doc::Noise>(kept.cold().effects[2].kind));
  doc::Node content = n;
  node_render_detail::prepare_for_raster(content, true);
  EXPECT_FALSE(content.is_mask);
  EXPECT_EQ(content.opacity, 1.0f);
  EXPECT_EQ(content.blend, doc::BlendMode::Normal);
  EXPECT_TRUE(content.cold().effects.empty());
}

// Rasterizes one half-transparent layer both ways, then checks that neither call left a trace in
// the document passed in.
TEST(RasterizeNode, ContentOnlyIsOpaqueAndTheCallersDocumentStays) {
  Layers l;
  const doc::NodeId rect = l.add(NodeType::Rectangle, l.t.page, 2, 2, 6, 6, doc::Color{1, 0, 0, 1});
  l.t.edit(rect).opacity = 0.5f;
  l.t.edit(rect).cold_mut().effects = {effect(doc::DropShadow{}), effect(doc::Glass{})};
  // Empties the change record after the setup edits, so the check at the end sees only what
  // rasterize_node might have added.
  l.t.doc.take_changed();
  const doc::Document before = l.t.doc;
  const CanvasViewport viewport{0, 0, 1, 10, 10};

  const auto content = rasterize_node(l.t.doc, rect, viewport, true);
  ASSERT_TRUE(content.has_value());
  // The layer spans 2 to 8 on both axes, so (5, 5) lies inside it and (0, 0) outside. Full alpha
  // shows the 0.5 opacity was dropped.
  EXPECT_EQ(px(*content, 5, 5), (Px{255, 0, 0, 255}));
  EXPECT_EQ(px(*content, 0, 0), (Px{0, 0, 0, 0}));
  const auto styled = rasterize_node(l.t.doc, rect, viewport, false);
  ASSERT_TRUE(styled.has_value());
  // Here the opacity is kept: 0.5 × 255 = 127.5, stored as 128.
  EXPECT_EQ(px(*styled, 5, 5)[3], 128);

  // Nothing reached the caller's document.
  EXPECT_TRUE(l.t.doc.changed.to_set().empty());
  EXPECT_EQ(l.t.doc.nodes(), before.nodes());
  EXPECT_EQ(l.t.doc.node(rect)->cold().effects.size(), 2u);
  EXPECT_EQ(l.t.doc.node(rect)->opacity, 0.5f);
}

// First shows that draw_nodes skips a lone mask, then that rasterize_node paints the same layer
// because it clears the flag on its copy. The rest covers a missing id and viewport sides below
// and above the limits.
TEST(RasterizeNode, MaskIsDrawnPlainlyAndSizesAreClamped) {
  Layers l;
  const doc::NodeId mask = l.add(NodeType::Rectangle, l.t.page, 0, 0, 4, 4, doc::Color{0, 1, 0, 1});
  l.t.edit(mask).is_mask = true;
  const CanvasViewport viewport{0, 0, 1, 4, 4};
  PixelBuffer plain = *PixelBuffer::make(4, 4);
  const doc::NodeId ids[] = {mask};
  draw_nodes(l.t.doc, ids, viewport, plain, 0);
  EXPECT_EQ(px(plain, 2, 2), (Px{0, 0, 0, 0}));  // a mask is not drawn on its own
  const auto out = rasterize_node(l.t.doc, mask, viewport, false);
  ASSERT_TRUE(out.has_value());
  EXPECT_EQ(px(*out, 2, 2), (Px{0, 255, 0, 255}));

  EXPECT_FALSE(rasterize_node(l.t.doc, 999, viewport, false).has_value());
  // A 0 × 0 viewport is raised to one pixel on each side rather than refused.
  const auto empty = rasterize_node(l.t.doc, mask, {0, 0, 1, 0, 0}, false);
  ASSERT_TRUE(empty.has_value());
  EXPECT_EQ(empty->width, 1u);
  EXPECT_EQ(empty->height, 1u);
  // 20000 exceeds kMaxSide, so the width is cut to the limit and the call still succeeds.
  const auto wide = rasterize_node(l.t.doc, mask, {0, 0, 1, 20000, 1}, true);
  ASSERT_TRUE(wide.has_value());
  EXPECT_EQ(wide->width, kMaxSide);
}

// Places a blurred layer in a frame scaled by 2, so the reach, which is in the layer's own units,
// has to be doubled to match bounds in page coordinates.
TEST(NodeRenderBounds, GrowsByEffectReachAtWorldScale) {
  Layers l;
  const doc::NodeId frame = l.add(NodeType::Frame, l.t.page, 0, 0, 100, 100, std::nullopt);
  l.t.edit(frame).transform = {2, 0, 0, 2, 5, 5};
  const doc::NodeId rect = l.add(NodeType::Rectangle, frame, 10, 10, 20, 20, doc::Color{1, 0, 0, 1});
  doc::LayerBlur blur;
  blur.radius = 4;
  l.t.edit(rect).cold_mut().effects = {effect(blur)};
  const double reach = node_effect_reach(l.t.get(rect));
  // With a reach of 0 the grown and plain bounds would coincide, and the comparisons below would
  // prove nothing.
  ASSERT_GT(reach, 0);
  const auto plain = doc::render_bounds(l.t.doc, rect);
  const auto grown = node_render_bounds(l.t.doc, rect);
  ASSERT_TRUE(plain && grown);
  // The frame's determinant is 2 × 2 = 4 and its root 2, hence twice the reach on each edge.
  EXPECT_DOUBLE_EQ(grown->x0, plain->x0 - 2 * reach);
  EXPECT_DOUBLE_EQ(grown->y1, plain->y1 + 2 * reach);
  // A singular transform counts as scale 1.
  l.t.edit(frame).transform = {0, 0, 0, 0, 5, 5};
  // Both bounds are taken again because the transform edit invalidates the earlier ones.
  const auto flat_plain = doc::render_bounds(l.t.doc, rect);
  const auto flat = node_render_bounds(l.t.doc, rect);
  ASSERT_TRUE(flat_plain && flat);
  EXPECT_DOUBLE_EQ(flat->x1, flat_plain->x1 + reach);
  EXPECT_FALSE(node_render_bounds(l.t.doc, 999).has_value());
}

// Builds one layer for each path through node_silhouette, then checks the number, order, fill rule
// and path of the pieces it returns.
TEST(NodeSilhouette, PiecesByKind) {
  Layers l;
  const doc::Color red{1, 0, 0, 1};
  const auto visible = [](const doc::Paint& p) { return p.visible; };
  const auto none = [](const doc::Paint&) { return false; };

  const doc::NodeId group = l.add(NodeType::Group, l.t.page, 0, 0, 10, 10, std::nullopt);
  l.add(NodeType::Rectangle, group, 0, 0, 10, 10, red);
  const doc::NodeId clipping = l.add(NodeType::Frame, l.t.page, 0, 0, 40, 30, red);
  l.t.edit(clipping).clip = true;
  // The child is larger than the 40 × 30 frame, yet the expected piece is the frame's own path,
  // because a clipping frame's outline does not depend on its children.
  l.add(NodeType::Rectangle, clipping, 0, 0, 50, 50, red);
  const doc::NodeId open_frame = l.add(NodeType::Frame, l.t.page, 0, 0, 40, 30, red);
  l.add(NodeType::Rectangle, open_frame, 0, 0, 5, 5, red);
  const doc::NodeId centred = l.add(NodeType::Rectangle, l.t.page, 0, 0, 20, 10, std::nullopt);
  l.stroke(centred, doc::StrokeAlign::Center);
  const doc::NodeId filled_inside = l.add(NodeType::Rectangle, l.t.page, 0, 0, 20, 10, red);
  l.stroke(filled_inside, doc::StrokeAlign::Inside);
  const doc::NodeId dashed = l.add(NodeType::Rectangle, l.t.page, 0, 0, 20, 10, red);
  l.stroke(dashed, doc::StrokeAlign::Outside);
  // Dashes switch an outside stroke from even-odd to the plain rule, so this layer differs from
  // the solid aligned case in its flag.
  l.t.edit(dashed).stroke.mut().dashes = {2, 2};
  const doc::NodeId sides = l.add(NodeType::Rectangle, l.t.page, 0, 0, 20, 10, std::nullopt);
  l.stroke(sides, doc::StrokeAlign::Center);
  // Per-side weights force even-odd even though the stroke is centred, which would otherwise give
  // false.
  l.t.edit(sides).stroke.mut().sides = {{1, 2, 3, 4}};
  const doc::NodeId line = l.add(NodeType::Line, l.t.page, 0, 0, 20, 0, red);
  l.stroke(line, doc::StrokeAlign::Center);
  const doc::NodeId text = l.add(NodeType::Text, l.t.page, 0, 0, 20, 10, red);
  l.stroke(text, doc::StrokeAlign::Outside);
  const doc::NodeId weightless = l.add(NodeType::Rectangle, l.t.page, 0, 0, 20, 10, std::nullopt);
  // A weight of 0 makes has_stroke false; with no fill either, no piece is left and the result is
  // none.
  l.stroke(weightless, doc::StrokeAlign::Center, 0);

  struct Case {
    const char* name;
    doc::NodeId id;
    // Selects the predicate: true counts visible fills, false counts no fill at all.
    bool counted;
    // Expected pieces: whether each is the fill (else the stroke) and its rule.
    std::optional<std::vector<std::pair<bool, bool>>> pieces;
  };
  using P = std::vector<std::pair<bool, bool>>;
  const Case cases[] = {
      {"group", group, true, std::nullopt},
      {"page", l.t.page, true, std::nullopt},
      {"clipping frame with fill and children", clipping, true, P{{true, false}}},
      {"clipping frame, fill not counted", clipping, false, std::nullopt},
      {"frame that does not clip", open_frame, true, std::nullopt},
      {"centred stroke alone", centred, true, P{{false, false}}},
      {"fill and inside stroke", filled_inside, true, P{{true, false}, {false, true}}},
      {"fill not counted", filled_inside, false, P{{false, true}}},
      {"dashed outside stroke", dashed, true, P{{true, false}, {false, false}}},
      {"per-side weights", sides, true, P{{false, true}}},
      {"line", line, true, P{{false, false}}},
      {"stroked text", text, true, std::nullopt},
      {"weightless stroke, no fill", weightless, true, std::nullopt},
  };
  for (const Case& c : cases) {
    const doc::Node& node = *l.t.doc.node(c.id);
    // With the second predicate the inside-stroked rectangle loses its fill piece but keeps the
    // stroke, while the clipping frame loses its whole silhouette.
    const auto got = c.counted ? node_silhouette(l.t.doc, node, visible) : node_silhouette(l.t.doc, node, none);
    ASSERT_EQ(got.has_value(), c.pieces.has_value()) << c.name;
    if (!got) continue;
    // A fatal check, since the loop below indexes the expected list by the position of each
    // returned piece.
    ASSERT_EQ(got->size(), c.pieces->size()) << c.name;
    for (std::size_t i = 0; i < got->size(); ++i) {
      const auto [is_fill, even_odd] = (*c.pieces)[i];
      const SilhouettePiece& piece = (*got)[i];
      EXPECT_EQ(piece.even_odd, even_odd) << c.name << " piece " << i;
      if (is_fill) {
        EXPECT_EQ(piece.path, render_path(l.t.doc, node, 0)->path) << c.name;
      } else {
        // The expected path comes from the same stroke functions node_silhouette calls, so this
        // checks which path was chosen, not its geometry. node_has_fill is passed where
        // node_silhouette passes its area flag.
        EXPECT_EQ(piece.path, *stroke_path(node, *stroke_geometry(l.t.doc, node), node_has_fill(node))) << c.name;
      }
    }
  }
}

}  // namespace
}  // namespace sketvane::render
