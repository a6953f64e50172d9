// Layers cut to the pixels a request needs draw those pixels exactly as
// layers as large as their buffers allow.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "doc/tree/tree.hpp"
#include "render/backdrop.hpp"
#include "render/draw.hpp"
#include "render/effects.hpp"
#include "render/layer_test_support.hpp"
#include "render/page_render.hpp"
#include "render/render.hpp"

namespace sketvane::render {
namespace {

using testing::differences;
using testing::generated_page;

using doc::NodeId;
using doc::NodeType;

// The page's children drawn into a view without needed pixels: every layer
// as large as its buffer allows.
PixelBuffer uncut(const doc::Document& document, const CanvasViewport& view, DrawStats* stats = nullptr) {
  PixelBuffer buffer = *PixelBuffer::make(view.width, view.height);
  RenderContext context;
  context.document = &document;
  context.zoom = view.zoom;
  context.stats = stats;
  const doc::Node& page = *document.node(document.pages.front());
  for (NodeId child : page.children) draw_node(context, buffer, child, view.view_transform(), 0);
  return buffer;
}

// The same through the page render, which cuts layers to the view.
PixelBuffer cut(const doc::Document& document, const CanvasViewport& view) {
  RenderOptions options;
  options.background = doc::Color{0, 0, 0, 0};
  return render_scene(document, document.pages.front(), view, options);
}

// The page's children drawn into the view with only `needed` of its pixels
// needed, as the page render cuts a part of a picture.
PixelBuffer cut_to(const doc::Document& document, const CanvasViewport& view, const PixelRect& needed,
                   DrawStats* stats = nullptr) {
  PixelBuffer buffer = *PixelBuffer::make(view.width, view.height);
  RenderContext context;
  context.document = &document;
  context.zoom = view.zoom;
  BackdropNeeds needs;
  context.needs = &needs;
  context.needed = needed;
  context.stats = stats;
  draw_each_child(context, buffer, *document.node(document.pages.front()), view.view_transform(), 0);
  return buffer;
}

PixelBuffer part(const PixelBuffer& picture, std::int64_t left, std::int64_t top, std::uint32_t width,
                 std::uint32_t height) {
  return *crop_pixels(picture, left, top, width, height);
}

NodeId add(doc::Document& d, NodeId parent, NodeType type, double x, double y, double w, double h,
           doc::Color fill) {
  const NodeId id = *doc::insert_new_node(d, parent, doc::NodeKind::of_type(type), "n", x, y, w, h);
  (**d.node_mut(id)).fills = {doc::solid_paint(fill)};
  return id;
}

void effects(doc::Document& d, NodeId id, std::vector<doc::Effect> list) {
  (**d.node_mut(id)).cold_mut().effects = std::move(list);
}

doc::DropShadow drop(double dx, double dy, double radius, double spread, bool behind = false) {
  doc::DropShadow s;
  s.color = {0.1f, 0.2f, 0.6f, 0.8f};
  s.offset = {dx, dy};
  s.radius = radius;
  s.spread = spread;
  s.show_behind = behind;
  return s;
}

doc::LayerBlur layer_blur(double radius) {
  doc::LayerBlur b;
  b.radius = radius;
  return b;
}

// Blurs and shadows on layers that cross the edges of a 200 × 150 view at
// (100, 80), nested in a half-transparent frame (whose layer then carries
// its children's), under a clipping frame and a mask, with texture and
// noise.
doc::Document blurs_and_shadows() {
  doc::Document d("Cut");
  const NodeId page = d.pages.front();
  const NodeId big = add(d, page, NodeType::Rectangle, 40, 60, 400, 60, {0.9f, 0.3f, 0.2f, 1});
  effects(d, big, {doc::Effect{layer_blur(18)}});
  const NodeId shadowed = add(d, page, NodeType::Ellipse, 250, 170, 120, 100, {0.2f, 0.7f, 0.3f, 1});
  effects(d, shadowed, {doc::Effect{drop(-30, 12, 24, 6)}, doc::Effect{drop(8, -40, 10, 0, true)}});
  doc::LayerBlur progressive = layer_blur(30);
  progressive.blur_type = doc::BlurType::Progressive;
  progressive.start_radius = 2;
  progressive.start = {0, 0.5};
  progressive.end = {1, 0.5};
  const NodeId ramp = add(d, page, NodeType::Rectangle, 60, 190, 90, 80, {0.3f, 0.3f, 0.9f, 1});
  effects(d, ramp, {doc::Effect{progressive}});

  const NodeId frame = add(d, page, NodeType::Frame, 160, 20, 180, 120, {0.95f, 0.9f, 0.6f, 1});
  (**d.node_mut(frame)).opacity = 0.8f;
  effects(d, frame, {doc::Effect{drop(0, 20, 16, 4)}});
  const NodeId child = add(d, frame, NodeType::Rectangle, -20, 40, 100, 50, {0.6f, 0.1f, 0.5f, 1});
  effects(d, child, {doc::Effect{layer_blur(12)}, doc::Effect{drop(14, 6, 8, 2)}});

  // A group with an inner shadow (made from its drawn pixels) and a texture.
  const NodeId group = *doc::insert_new_node(d, page, doc::NodeKind::of_type(NodeType::Group), "g", 0, 0, 1, 1);
  add(d, group, NodeType::Rectangle, 270, 60, 70, 70, {0.4f, 0.8f, 0.9f, 1});
  add(d, group, NodeType::Ellipse, 300, 100, 60, 60, {0.9f, 0.8f, 0.1f, 1});
  doc::InnerShadow inner;
  static_cast<doc::Shadow&>(inner) = drop(-6, 10, 12, 3);
  doc::Texture texture;
  texture.radius = 6;
  texture.size = 3;
  effects(d, group, {doc::Effect{inner}, doc::Effect{texture}});

  const NodeId clip = add(d, page, NodeType::Frame, 70, 100, 80, 60, {1, 1, 1, 1});
  (**d.node_mut(clip)).clip = true;
  const NodeId star = add(d, clip, NodeType::Star, 10, 10, 60, 60, {0.8f, 0.2f, 0.2f, 1});
  effects(d, star, {doc::Effect{drop(-20, 0, 14, 5)}});
  const NodeId holder = add(d, page, NodeType::Frame, 80, 200, 100, 60, {0, 0, 0, 0});
  const NodeId mask = add(d, holder, NodeType::Ellipse, 0, 0, 100, 60, {1, 1, 1, 1});
  (**d.node_mut(mask)).is_mask = true;
  const NodeId masked = add(d, holder, NodeType::Rectangle, -30, 10, 90, 40, {0.1f, 0.5f, 0.1f, 1});
  effects(d, masked, {doc::Effect{layer_blur(10)}});
  doc::Noise noise;
  noise.size = 2;
  const NodeId grain = add(d, page, NodeType::Rectangle, 280, 200, 50, 50, {0.5f, 0.5f, 0.5f, 1});
  effects(d, grain, {doc::Effect{noise}, doc::Effect{drop(5, 5, 6, 0)}});
  return d;
}

// The same page with layers that read what lies behind them: glass and
// background blurs over the blurs and shadows, one of them inside a
// half-transparent frame, so that what lies behind must be right beyond
// the view as far as they read.
doc::Document with_backdrops() {
  doc::Document d = blurs_and_shadows();
  const NodeId page = d.pages.front();
  doc::Glass glass;
  glass.depth = 16;
  glass.frost = 6;
  glass.splay = 0.4;
  const NodeId lens = add(d, page, NodeType::Ellipse, 70, 40, 120, 90, {1, 1, 1, 0.05f});
  effects(d, lens, {doc::Effect{glass}});
  doc::BackgroundBlur behind;
  behind.radius = 14;
  const NodeId frame = add(d, page, NodeType::Frame, 240, 120, 120, 80, {0, 0, 0, 0});
  (**d.node_mut(frame)).opacity = 0.7f;
  const NodeId pane = add(d, frame, NodeType::Rectangle, 20, 10, 100, 50, {1, 1, 1, 0.2f});
  effects(d, pane, {doc::Effect{behind}, doc::Effect{drop(0, 6, 8, 0)}});
  doc::BackgroundBlur ramp = behind;
  ramp.blur_type = doc::BlurType::Progressive;
  ramp.start_radius = 1;
  const NodeId strip = add(d, page, NodeType::Rectangle, 90, 150, 240, 24, {1, 1, 1, 0.1f});
  effects(d, strip, {doc::Effect{ramp}});
  return d;
}

TEST(NeededPixels, LayersCutToTheViewDrawItsPixelsAsUncutLayers) {
  const CanvasViewport view{100, 80, 1, 200, 150};
  const std::pair<const char*, doc::Document> pages[] = {{"blurs and shadows", blurs_and_shadows()},
                                                         {"backdrops", with_backdrops()}};
  for (const auto& [what, document] : pages) {
    DrawStats full;
    const PixelBuffer reference = uncut(document, view, &full);
    EXPECT_EQ(differences(cut(document, view), reference), "") << what;

    // Cut to a part of the view, the same part comes out, from smaller
    // offscreens.
    DrawStats some;
    const PixelBuffer buffer = cut_to(document, view, {60, 40, 120, 90}, &some);
    EXPECT_EQ(differences(part(buffer, 60, 40, 60, 50), part(reference, 60, 40, 60, 50)), "") << what;
    EXPECT_LT(some.layer_pixels, full.layer_pixels) << what;
  }
}

TEST(NeededPixels, AViewOfTheWholePageShowsWhatTheCutViewShows) {
  // The whole page in one picture: no layer is cut by the picture's edges.
  const doc::Document document = blurs_and_shadows();
  const PixelBuffer whole = uncut(document, {-400, -400, 1, 1400, 1200});
  for (const CanvasViewport view : {CanvasViewport{100, 80, 1, 200, 150}, CanvasViewport{250, 150, 1, 90, 70},
                                    CanvasViewport{0, 0, 1, 160, 110}}) {
    const PixelBuffer picture = cut(document, view);
    EXPECT_EQ(differences(picture, part(whole, static_cast<std::int64_t>(view.x + 400),
                                        static_cast<std::int64_t>(view.y + 400), view.width, view.height)),
              "")
        << "view at " << view.x << "," << view.y;
  }
}

TEST(NeededPixels, WhatLiesUnderAnOpaqueBoxOverTheViewIsNotDrawn) {
  doc::Document document = blurs_and_shadows();
  const NodeId page = document.pages.front();
  // A turned frame with an opaque fill over the whole view, holding a
  // blurred child; above it a shadowed star reaching into the view.
  const NodeId cover = add(document, page, NodeType::Frame, 0, 0, 600, 500, {0.2f, 0.25f, 0.3f, 1});
  (**document.node_mut(cover)).transform = {0.98, 0.2, -0.2, 0.98, 80, 10};
  const NodeId inside = add(document, cover, NodeType::Ellipse, 90, 120, 80, 60, {0.9f, 0.9f, 0.2f, 1});
  effects(document, inside, {doc::Effect{layer_blur(9)}});
  const NodeId star = add(document, page, NodeType::Star, 270, 180, 60, 60, {1, 0.5f, 0, 1});
  effects(document, star, {doc::Effect{drop(-12, 4, 10, 2)}});
  const CanvasViewport view{100, 80, 1, 200, 150};
  const NodeId ids[] = {page};
  auto drawn = [&](DrawStats& stats) {
    PixelBuffer buffer = *PixelBuffer::make(view.width, view.height);
    draw_nodes(document, ids, view, buffer, 0, nullptr, &stats);
    return buffer;
  };
  DrawStats stats;
  EXPECT_EQ(differences(drawn(stats), uncut(document, view)), "");
  EXPECT_EQ(differences(cut(document, view), uncut(document, view)), "");
  // The page, the cover, its child and the star.
  EXPECT_EQ(stats.drawn, 4u);

  // A cover that leaves a corner of the view open hides nothing.
  (**document.node_mut(cover)).transform = {0.98, 0.2, -0.2, 0.98, 160, 10};
  stats = {};
  EXPECT_EQ(differences(drawn(stats), uncut(document, view)), "");
  EXPECT_GT(stats.drawn, 4u);
}

TEST(NeededPixels, BandsWithCutLayersDrawTheWholePicture) {
  const doc::Document pages[] = {blurs_and_shadows(), with_backdrops()};
  for (const doc::Document& document : pages) {
    const CanvasViewport view{40, 20, 1, 700, 480};
    RenderOptions options;
    options.background = doc::Color{0, 0, 0, 0};
    const PixelBuffer one = render_scene(document, document.pages.front(), view, options);
    const double reach = document_backdrop_reach(document);
    const auto plan = plan_bands(view, reach, 4);
    ASSERT_TRUE(plan);
    PixelBuffer joined = *PixelBuffer::make(view.width, view.height);
    for (std::uint32_t i = 0; i < plan->count; ++i) {
      const BandResult band = render_band(i, *plan, view, 1, document, document.pages.front(), options);
      ASSERT_TRUE(band.pixels);
      copy_into(joined, 0, band.first_row, *band.pixels);
    }
    EXPECT_EQ(differences(joined, one), "") << "backdrop reach " << reach;
  }
}


TEST(NeededPixels, GeneratedPagesDrawTheSameViewWithCutLayers) {
  for (std::uint64_t seed : {7u, 11u, 23u}) {
    const doc::Document document = generated_page(seed, 1500);
    const CanvasViewport view{0, 0, 1, 360, 240};
    EXPECT_EQ(differences(cut(document, view), uncut(document, view)), "") << "seed " << seed;
  }
}

// Curved and slanted sides crossing the sides of the parts a 240 × 180 view
// is cut into: a large arc and a turned star in a clipping frame, inside a
// half-transparent frame drawn through a layer of its own, and an ellipse
// and a stroked polygon straight on the page. A part's layer and clip
// region start at the part's side, through the shapes.
doc::Document shapes_across_parts() {
  doc::Document d("Parts");
  const NodeId page = d.pages.front();
  const NodeId holder = add(d, page, NodeType::Frame, 0, 0, 240, 180, {0, 0, 0, 0});
  (**d.node_mut(holder)).opacity = 0.8f;
  const NodeId clip = add(d, holder, NodeType::Frame, 4, 3, 230, 170, {0.9f, 0.9f, 0.85f, 1});
  (**d.node_mut(clip)).clip = true;
  const NodeId arc = add(d, clip, NodeType::Ellipse, -40, 10, 300, 420, {0.2f, 0.4f, 0.8f, 1});
  auto& ring = *(**d.node_mut(arc)).as<doc::NodeKind::Ellipse>();
  ring.start = 0.4;
  ring.sweep = 4.9;
  ring.inner = 0.3;
  const NodeId star = add(d, clip, NodeType::Star, 60, 30, 140, 120, {0.8f, 0.3f, 0.2f, 0.9f});
  (**d.node_mut(star)).transform = {0.94, 0.34, -0.34, 0.94, 70, 20};
  add(d, page, NodeType::Ellipse, 30, 70, 190, 95, {0.1f, 0.6f, 0.3f, 0.7f});
  const NodeId polygon = add(d, page, NodeType::Polygon, 100, 20, 130, 150, {0.9f, 0.8f, 0.1f, 0.6f});
  (**d.node_mut(polygon)).strokes = {doc::solid_paint({0, 0, 0, 1})};
  (**d.node_mut(polygon)).stroke.mut().weight = 3;
  return d;
}

TEST(NeededPixels, ShapesCutAtAPartsSidesCoverItsPixelsAsWhole) {
  const doc::Document document = shapes_across_parts();
  const CanvasViewport view{0, 0, 1, 240, 180};
  const PixelBuffer whole = uncut(document, view);
  for (std::int64_t x0 = 0; x0 < 240; x0 += 60) {
    for (std::int64_t y0 = 0; y0 < 180; y0 += 45) {
      const PixelBuffer buffer = cut_to(document, view, {x0, y0, x0 + 60, y0 + 45});
      EXPECT_EQ(differences(part(buffer, x0, y0, 60, 45), part(whole, x0, y0, 60, 45)), "")
          << "part at " << x0 << "," << y0;
    }
  }
}

// An ellipse whose spread shadows, drawn from its outline stroked wider
// (or, for a shrinking spread, with the stroke's band cleared), are cut at
// the needed rectangle's sides through their curves: each cut gives the
// whole picture's pixels inside it.
TEST(NeededPixels, ASpreadShadowCutAtItsCurveGivesTheWholePicturesPixels) {
  const std::vector<doc::Effect> shadows[] = {
      {doc::Effect{drop(-30, 12, 24, 6)}, doc::Effect{drop(8, -40, 10, 0, true)}},
      {doc::Effect{drop(-30, 12, 24, 6)}, doc::Effect{drop(8, -40, 10, -4)}},
      {doc::Effect{drop(10, 20, 4, -9, true)}}};
  const PixelRect cuts[] = {{100, 100, 150, 150}, {96, 96, 154, 150},  {90, 90, 160, 150},
                            {110, 70, 200, 130},  {120, 60, 170, 100}, {130, 0, 200, 150},
                            {100, 95, 140, 125},  {150, 90, 165, 150}};
  const CanvasViewport view{100, 80, 1, 200, 150};
  for (std::size_t i = 0; i < std::size(shadows); ++i) {
    doc::Document d("Spread");
    const NodeId ellipse = add(d, d.pages.front(), NodeType::Ellipse, 250, 170, 120, 100, {0.2f, 0.7f, 0.3f, 1});
    effects(d, ellipse, shadows[i]);
    const PixelBuffer whole = uncut(d, view);
    for (const PixelRect& c : cuts) {
      const PixelBuffer buffer = cut_to(d, view, c);
      const auto w = static_cast<std::uint32_t>(c.x1 - c.x0);
      const auto h = static_cast<std::uint32_t>(c.y1 - c.y0);
      EXPECT_EQ(differences(part(buffer, c.x0, c.y0, w, h), part(whole, c.x0, c.y0, w, h)), "")
          << "shadows " << i << ", cut " << c.x0 << "," << c.y0 << " to " << c.x1 << "," << c.y1;
    }
  }
}

// Glass lenses over shapes that cross the sides of the parts a view is cut
// into: the parts' layers are cut only as far as the glass reads its
// backdrop, far nearer than its distance field sees its shape, and give
// the whole picture's pixels for every glass of the table.
TEST(NeededPixels, GlassCutToPartsOfAViewGivesTheWholePicturesPixels) {
  struct Case {
    double depth, refraction, dispersion, frost, splay, zoom;
  };
  // At a small zoom the glass is at least a pixel deep: it reads beyond the
  // pad its layer's backdrop is cropped with.
  const Case cases[] = {{16, 0.8, 0.5, 6, 0.4, 1}, {60, 1, 1, 0, 1, 1}, {90, 0.3, 0, 20, 0.7, 1},
                        {4, 1, 1, 1, 0, 1},        {2, 1, 1, 0.8, 0, 0.3}};
  for (const Case& c : cases) {
    const CanvasViewport view{0, 0, c.zoom, 240, 180};
    doc::Document d = shapes_across_parts();
    const NodeId page = d.pages.front();
    doc::Glass glass;
    glass.depth = c.depth;
    glass.refraction = c.refraction;
    glass.dispersion = c.dispersion;
    glass.frost = c.frost;
    glass.splay = c.splay;
    const NodeId lens = add(d, page, NodeType::Ellipse, 20, 15, 150, 100, {1, 1, 1, 0.05f});
    effects(d, lens, {doc::Effect{glass}});
    // A glass frame drawn through a half-transparent layer, with content
    // over its glass.
    const NodeId frame = add(d, page, NodeType::Frame, 100, 80, 120, 85, {1, 1, 1, 0.1f});
    (**d.node_mut(frame)).opacity = 0.8f;
    effects(d, frame, {doc::Effect{glass}});
    add(d, frame, NodeType::Rectangle, 20, 15, 40, 30, {0.1f, 0.3f, 0.8f, 1});
    const PixelBuffer whole = uncut(d, view);
    for (std::int64_t x0 = 0; x0 < 240; x0 += 60) {
      for (std::int64_t y0 = 0; y0 < 180; y0 += 45) {
        const PixelBuffer buffer = cut_to(d, view, {x0, y0, x0 + 60, y0 + 45});
        EXPECT_EQ(differences(part(buffer, x0, y0, 60, 45), part(whole, x0, y0, 60, 45)), "")
            << "depth " << c.depth << ", part at " << x0 << "," << y0;
      }
    }
  }
}

TEST(NeededPixels, AReadBehindNeedsWhatItsContentAndEffectsAdd) {
  doc::Document d("Needs");
  const NodeId page = d.pages.front();
  const NodeId plain = add(d, page, NodeType::Rectangle, 0, 0, 10, 10, {1, 0, 0, 1});
  effects(d, plain, {doc::Effect{layer_blur(8)}});
  doc::BackgroundBlur behind;
  behind.radius = 10;
  const NodeId frame = add(d, page, NodeType::Frame, 0, 0, 50, 50, {0, 0, 0, 0});
  const NodeId pane = add(d, frame, NodeType::Rectangle, 0, 0, 10, 10, {1, 1, 1, 0.5f});
  effects(d, pane, {doc::Effect{behind}});
  effects(d, frame, {doc::Effect{layer_blur(4)}});

  RenderContext context;
  context.document = &d;
  context.zoom = 2;
  BackdropNeeds needs;
  context.needs = &needs;
  // Nothing below the blurred rectangle reads behind it.
  EXPECT_EQ(backdrop_need(context, *d.node(plain), 0), 0);
  // The pane reads its pad (10 × 1.5 × 2 + 3 = 33 pixels); the frame adds
  // how far its blur carries its layer (sigma 4: three sigmas and 4 more,
  // beyond the 10 pixels of its three boxes).
  EXPECT_EQ(backdrop_need(context, *d.node(pane), 1), 33);
  EXPECT_EQ(layer_spread(*d.node(frame), 2), 16);
  EXPECT_EQ(backdrop_need(context, *d.node(frame), 0), 33 + 16);
}

doc::Paint gradient_paint(doc::GradientKind kind, geom::Point from, geom::Point to, geom::Point width) {
  doc::Gradient g;
  g.kind = kind;
  g.from = from;
  g.to = to;
  g.width = width;
  g.stops = {{0, {0.9f, 0.1f, 0.2f, 1}}, {0.4f, {0.2f, 0.9f, 0.3f, 0.7f}}, {1, {0.1f, 0.2f, 0.9f, 1}}};
  doc::Paint p;
  p.kind = g;
  return p;
}

// Every kind of gradient on turned and scaled layers at fractional places,
// and a pattern whose tile is a turned rectangle with a gradient, some of
// them inside a half-transparent frame drawn through a layer of its own.
doc::Document sources_across_parts() {
  doc::Document d("Sources");
  const NodeId page = d.pages.front();
  const NodeId linear = add(d, page, NodeType::Rectangle, 5.3, 7.7, 150, 90, {0, 0, 0, 0});
  (**d.node_mut(linear)).fills = {gradient_paint(doc::GradientKind::Linear, {0.1, 0.2}, {0.9, 0.7}, {0, 1})};
  (**d.node_mut(linear)).transform = {0.96, 0.28, -0.28, 0.96, 25.37, 3.71};
  const NodeId holder = add(d, page, NodeType::Frame, 0, 0, 240, 180, {0, 0, 0, 0});
  (**d.node_mut(holder)).opacity = 0.85f;
  const NodeId radial = add(d, holder, NodeType::Ellipse, 90.6, 20.2, 130, 100, {0, 0, 0, 0});
  (**d.node_mut(radial)).fills = {gradient_paint(doc::GradientKind::Radial, {0.4, 0.5}, {0.9, 0.6}, {0.3, 1})};
  const NodeId angular = add(d, holder, NodeType::Rectangle, 20.45, 100.15, 110, 70, {0, 0, 0, 0});
  (**d.node_mut(angular)).fills = {gradient_paint(doc::GradientKind::Angular, {0.5, 0.5}, {1, 0.4}, {0.4, 1})};
  const NodeId diamond = add(d, holder, NodeType::Rectangle, 150.7, 110.3, 85, 65, {0, 0, 0, 0});
  (**d.node_mut(diamond)).fills = {gradient_paint(doc::GradientKind::Diamond, {0.5, 0.5}, {1, 0.5}, {0.5, 1})};
  (**d.node_mut(diamond)).transform = {0.9, -0.2, 0.2, 0.9, 140.7, 120.3};
  // The pattern's source lies outside the view.
  const NodeId source = add(d, page, NodeType::Frame, 600, 0, 23, 17, {0.95f, 0.9f, 0.8f, 1});
  const NodeId tile = add(d, source, NodeType::Rectangle, 2.5, 1.5, 18, 13, {0, 0, 0, 0});
  (**d.node_mut(tile)).fills = {gradient_paint(doc::GradientKind::Linear, {0, 0.3}, {1, 0.6}, {0, 1})};
  (**d.node_mut(tile)).transform = {0.98, 0.17, -0.17, 0.98, 4.5, 0.5};
  doc::PatternPaint pattern;
  pattern.source = source;
  pattern.scale = 0.73;
  doc::Paint paint;
  paint.kind = pattern;
  const NodeId patterned = add(d, holder, NodeType::Rectangle, 60.3, 60.6, 120, 75, {0, 0, 0, 0});
  (**d.node_mut(patterned)).fills = {paint};
  return d;
}

// A part's layers and its pattern tiles start elsewhere than the whole
// picture's; every source keeps its place, whether the part is drawn into
// the view's buffer or into a buffer of its own at the part's corner.
TEST(NeededPixels, SourcesCutAtAPartsSidesAreWhereTheWholePicturePutsThem) {
  const doc::Document document = sources_across_parts();
  const CanvasViewport view{-0.4, 0.3, 1.3, 240, 180};
  const PixelBuffer whole = uncut(document, view);
  const doc::Node& page = *document.node(document.pages.front());
  struct Part {
    std::int64_t x;
    std::int64_t y;
    std::uint32_t w;
    std::uint32_t h;
  };
  const Part parts[] = {{0, 0, 60, 45},   {61, 0, 59, 45},  {37, 45, 83, 46},  {120, 90, 120, 90},
                        {0, 135, 240, 45}, {181, 17, 59, 133}, {1, 1, 238, 178}, {97, 63, 1, 77}};
  for (const Part& p : parts) {
    const PixelBuffer in_view = cut_to(document, view, {p.x, p.y, p.x + p.w, p.y + p.h});
    EXPECT_EQ(differences(part(in_view, p.x, p.y, p.w, p.h), part(whole, p.x, p.y, p.w, p.h)), "")
        << "part at " << p.x << "," << p.y;
    PixelBuffer own = *PixelBuffer::make(p.w, p.h);
    RenderContext context;
    context.document = &document;
    context.zoom = view.zoom;
    BackdropNeeds needs;
    context.needs = &needs;
    context.needed = PixelRect{0, 0, p.w, p.h};
    const geom::Transform moved =
        geom::affine_mul(geom::Transform{1, 0, 0, 1, -1.0 * p.x, -1.0 * p.y}, view.view_transform());
    draw_each_child(context, own, page, moved, 0);
    EXPECT_EQ(differences(own, part(whole, p.x, p.y, p.w, p.h)), "") << "own buffer at " << p.x << "," << p.y;
  }
}

}  // namespace
}  // namespace sketvane::render
