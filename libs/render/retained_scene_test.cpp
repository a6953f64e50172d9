#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>

#include "doc/tree/geometry.hpp"
#include "render/geometry.hpp"
#include "render/layer_test_support.hpp"
#include "render/retained_scene.hpp"
#include "render/retained_scene_p.hpp"
#include "text/layout_generation.hpp"

namespace sketvane::render {
namespace {

using doc::NodeType;
using retained_detail::DeviceRect;
using Snapshot = std::shared_ptr<const doc::Document>;

// A page of a few solid layers and the snapshots taken of it as it is
// edited; every frame is checked against a fresh render of its viewport.
struct Canvas : testing::SolidLayers {
  RetainedSlot slot;
  Snapshot snapshot;

  Canvas() {
    set_background({1, 1, 1, 1});
    for (int i = 0; i < 12; ++i) add(NodeType::Rectangle, t.page, 15.0 * i, 11.0 * i, 25, 18, {0.1f * (i % 8), 0.3f, 0.6f, 1});
    add(NodeType::Ellipse, t.page, 40, 20, 70, 50, {1, 0.5f, 0, 0.8f});
    commit();
  }
  // A page built elsewhere instead of the few solid layers.
  explicit Canvas(doc::testing::TestDoc page) {
    t = std::move(page);
    commit();
  }
  void commit() {
    t.doc.take_changed();
    snapshot = std::make_shared<const doc::Document>(t.doc);
  }
  // One frame of the current snapshot, checked against a full render.
  FrameRedraw frame(const CanvasViewport& viewport, const RenderOptions& options = {}) {
    const auto out = render_canvas_frame(slot, snapshot, t.page, viewport, options);
    EXPECT_TRUE(out.has_value());
    if (!out) return RedrawFull{};
    EXPECT_TRUE(slot.has_value());
    EXPECT_EQ(out->pixels, &slot->pixels);
    const PixelBuffer full = render_scene(*snapshot, t.page, out->viewport, options);
    EXPECT_EQ(out->pixels->width, full.width);
    EXPECT_EQ(out->pixels->height, full.height);
    // Curves are flattened by the rasteriser relative to the origin of the
    // area rendered, so the anti-aliased edge pixels of a curve scrolled from
    // another origin may differ from a fresh render by a few levels; nothing
    // else may differ.
    constexpr int kEdgeLevels = 6;
    std::size_t differing = 0;
    int worst = 0;
    for (std::size_t i = 0; i < full.pixels.size(); ++i) {
      const int d = std::abs(int(out->pixels->pixels[i]) - int(full.pixels[i]));
      differing += d != 0;
      worst = std::max(worst, d);
    }
    EXPECT_LE(worst, kEdgeLevels) << "at " << viewport.x << "," << viewport.y << " zoom " << viewport.zoom;
    EXPECT_LE(differing, full.pixels.size() / 1000) << "at " << viewport.x << "," << viewport.y;
    return out->redraw;
  }
};

constexpr std::uint32_t kW = 200;
constexpr std::uint32_t kH = 150;
// The snapped frame is one pixel larger each way.
constexpr std::uint64_t kFrameW = kW + 1;
constexpr std::uint64_t kFrameH = kH + 1;

CanvasViewport view(double x, double y, double zoom = 1) { return {x, y, zoom, kW, kH}; }

FrameRedraw partial(std::uint64_t n) { return RedrawPartial{n}; }

TEST(RenderCanvasFrame, FirstFullThenUnchanged) {
  Canvas c;
  EXPECT_EQ(c.frame(view(0, 0)), FrameRedraw{RedrawFull{}});
  EXPECT_EQ(c.frame(view(0, 0)), FrameRedraw{RedrawUnchanged{}});
  // A fraction of a pixel that leaves floor(x × zoom) alone.
  EXPECT_EQ(c.frame(view(0.4, 0.9)), FrameRedraw{RedrawUnchanged{}});
  ASSERT_TRUE(c.slot.has_value());
  EXPECT_EQ(c.slot->origin_x, 0);
  EXPECT_EQ(c.slot->pixels.width, kFrameW);
}

TEST(RenderCanvasFrame, PanningRendersTheExposedStrips) {
  Canvas c;
  c.frame(view(0, 0));
  EXPECT_EQ(c.frame(view(3, 0)), partial(3 * kFrameH));
  EXPECT_EQ(c.frame(view(-2, 0)), partial(5 * kFrameH));
  EXPECT_EQ(c.frame(view(-2, 4)), partial(4 * kFrameW));
  EXPECT_EQ(c.frame(view(3, -3)), partial(5 * kFrameH + 7 * kFrameW));  // both strips, not merged
  // At zoom 2 a move of 1.5 units is 3 device pixels.
  EXPECT_EQ(c.frame(view(3, -3, 2)), FrameRedraw{RedrawFull{}});  // zoom changed
  EXPECT_EQ(c.frame(view(4.5, -3, 2)), partial(3 * kFrameH));
  // A jump of the frame's width or more, or a stale area over 60%.
  EXPECT_EQ(c.frame(view(4.5 + kFrameW / 2.0, -3, 2)), FrameRedraw{RedrawFull{}});
  EXPECT_EQ(c.frame(view(4.5 + kFrameW / 2.0 + 65, -3, 2)), FrameRedraw{RedrawFull{}});
}

// A strip as wide as the largest picture cannot be rendered with the extra
// pixels around it (the render would be clamped to 16384 and hold less than
// the strip): the frame is rendered in full instead of read past its end.
TEST(RenderCanvasFrame, StripOfTheLargestWidthRendersInFull) {
  Canvas c;
  const CanvasViewport widest{0, 0, 1, kMaxSide - 1, 2};
  EXPECT_EQ(c.frame(widest), FrameRedraw{RedrawFull{}});
  ASSERT_EQ(c.slot->pixels.width, kMaxSide);
  EXPECT_EQ(c.frame({0, 1, 1, kMaxSide - 1, 2}), FrameRedraw{RedrawFull{}});
  // One pixel narrower fits, and is patched.
  EXPECT_EQ(c.frame({0, 0, 1, kMaxSide - 3, 2}), FrameRedraw{RedrawFull{}});
  EXPECT_EQ(c.frame({0, 1, 1, kMaxSide - 3, 2}), partial(kMaxSide - 2));
}

TEST(RenderCanvasFrame, BackdropEffectsWidenTheStrips) {
  Canvas c;
  const doc::NodeId holder = c.add(NodeType::Rectangle, c.t.page, 500, 500, 5, 5, {0, 0, 0, 1});
  doc::BackgroundBlur blur;
  blur.radius = 2;
  c.t.edit(holder).cold_mut().effects = {doc::Effect{blur, true}};
  c.commit();
  c.frame(view(0, 0));
  // margin = ceil(2 × 1.5 × 1 + 3) = 6.
  EXPECT_EQ(c.frame(view(3, 0)), partial((3 + 6) * kFrameH));
}

TEST(RenderCanvasFrame, WhatForcesAFullRender) {
  Canvas c;
  c.frame(view(0, 0));
  RenderOptions options;
  options.canvas_flag = true;
  EXPECT_EQ(c.frame(view(0, 0), options), FrameRedraw{RedrawFull{}});
  options.outline_ids = {5};
  EXPECT_EQ(c.frame(view(0, 0), options), FrameRedraw{RedrawFull{}});
  EXPECT_EQ(c.frame(view(0, 0), options), FrameRedraw{RedrawUnchanged{}});
  options.outline_hidden = true;  // never reused
  EXPECT_EQ(c.frame(view(0, 0), options), FrameRedraw{RedrawFull{}});
  EXPECT_EQ(c.frame(view(0, 0), options), FrameRedraw{RedrawFull{}});
  options = {};
  options.background = doc::Color{0, 0, 0, 1};
  EXPECT_EQ(c.frame(view(0, 0), options), FrameRedraw{RedrawFull{}});
  EXPECT_EQ(c.frame(view(0, 0), options), FrameRedraw{RedrawUnchanged{}});
  EXPECT_EQ(c.frame({0, 0, 1, kW + 1, kH}, options), FrameRedraw{RedrawFull{}});  // size

  // The fonts changed under the text.
  text::clear_layout_cache();
  EXPECT_EQ(c.frame({0, 0, 1, kW + 1, kH}, options), FrameRedraw{RedrawFull{}});

  // The colour profile of the document.
  ASSERT_TRUE(c.t.doc.set_color_profile(doc::ColorProfile::DisplayP3, false));
  c.commit();
  EXPECT_EQ(c.frame({0, 0, 1, kW + 1, kH}, options), FrameRedraw{RedrawFull{}});

  // Another page.
  const doc::NodeId other = *doc::add_page(c.t.doc, "Two");
  c.commit();
  ASSERT_TRUE(render_canvas_frame(c.slot, c.snapshot, other, view(0, 0), options).has_value());
  EXPECT_EQ(c.frame(view(0, 0), options), FrameRedraw{RedrawFull{}});
}

TEST(RenderCanvasFrame, ViewportsThatCannotBeDrawn) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const CanvasViewport refused[] = {
      {0, 0, 0, kW, kH}, {0, 0, -1, kW, kH}, {0, 0, nan, kW, kH}, {0, 0, inf, kW, kH},
      {1e15, 0, 1, kW, kH}, {0, -2e15, 0.5, kW, kH}, {nan, 0, 1, kW, kH},
  };
  Canvas c;
  for (const CanvasViewport& v : refused) {
    c.frame(view(0, 0));
    ASSERT_TRUE(c.slot.has_value());
    EXPECT_FALSE(render_canvas_frame(c.slot, c.snapshot, c.t.page, v, {}).has_value()) << v.x << " " << v.zoom;
    EXPECT_FALSE(c.slot.has_value());
  }
  // The largest sides stay within 16384.
  const auto big = render_canvas_frame(c.slot, c.snapshot, c.t.page, {0, 0, 1, UINT32_MAX, 1}, {});
  ASSERT_TRUE(big.has_value());
  EXPECT_EQ(big->viewport.width, kMaxSide);
  EXPECT_EQ(big->viewport.height, 2u);
}

TEST(RenderCanvasFrame, SmallEditsRenderTheirBounds) {
  Canvas c;
  const doc::NodeId rect = c.add(NodeType::Rectangle, c.t.page, 120, 100, 10, 10, {1, 0, 0, 1});
  c.commit();
  c.frame(view(0, 0));
  // A new fill: its drawn bounds grown by one pixel, old and new merged.
  c.t.edit(rect).fills = {doc::solid_paint({0, 1, 0, 1})};
  c.commit();
  EXPECT_EQ(c.frame(view(0, 0)), partial(12 * 12));
  // Moved: where it was and where it is now.
  c.t.edit(rect).transform = {1, 0, 0, 1, 160, 100};
  c.commit();
  EXPECT_EQ(c.frame(view(0, 0)), partial(2 * 12 * 12));
  // An edit and a pan in one frame.
  c.t.edit(rect).fills = {doc::solid_paint({0, 0, 1, 1})};
  c.commit();
  EXPECT_EQ(c.frame(view(2, 0)), partial(2 * kFrameH + 12 * 12));
  // Off the view: nothing to render.
  c.t.edit(rect).transform = {1, 0, 0, 1, 1000, 1000};
  c.commit();
  EXPECT_EQ(c.frame(view(2, 0)), partial(12 * 12));  // only where it was
  c.t.edit(rect).fills = {doc::solid_paint({1, 1, 0, 1})};
  c.commit();
  EXPECT_EQ(c.frame(view(2, 0)), FrameRedraw{RedrawUnchanged{}});
  // A layer on another page changes nothing here.
  const doc::NodeId other = *doc::add_page(c.t.doc, "Two");
  c.add(NodeType::Rectangle, other, 0, 0, 50, 50, {0, 0, 0, 1});
  c.commit();
  EXPECT_EQ(c.frame(view(2, 0)), FrameRedraw{RedrawUnchanged{}});
}

TEST(RenderCanvasFrame, EditsThatNeedMoreThanTheirBounds) {
  Canvas c;
  // A group with a drop shadow: a change inside renders the group's bounds.
  const doc::NodeId group = c.add(NodeType::Group, c.t.page, 0, 0, 1, 1, std::nullopt);
  c.t.edit(group).cold_mut().effects = {doc::Effect{doc::DropShadow{}, true}};
  const doc::NodeId inside = c.add(NodeType::Rectangle, group, 100, 60, 10, 10, {1, 0, 0, 1});
  c.add(NodeType::Rectangle, group, 130, 80, 20, 20, {1, 0, 0, 1});
  ASSERT_TRUE(doc::fit_to_children(c.t.doc, group).has_value());
  c.commit();
  c.frame(view(0, 0));
  const auto group_box = retained_detail::device_rect(*drawn_bounds(*c.snapshot, group), 1);
  ASSERT_TRUE(group_box.has_value());
  c.t.edit(inside).fills = {doc::solid_paint({0, 1, 0, 1})};
  c.commit();
  EXPECT_EQ(c.frame(view(0, 0)), partial(static_cast<std::uint64_t>(group_box->area())));

  // Inside a pattern source: full.
  const doc::NodeId source = c.add(NodeType::Rectangle, c.t.page, 300, 300, 8, 8, {0, 0, 1, 1});
  const doc::NodeId patterned = c.add(NodeType::Rectangle, c.t.page, 10, 10, 30, 30, {0, 0, 0, 1});
  doc::Paint pattern;
  pattern.kind = doc::PatternPaint{source};
  c.t.edit(patterned).fills = {pattern};
  c.commit();
  c.frame(view(0, 0));
  c.t.edit(source).fills = {doc::solid_paint({1, 0, 1, 1})};
  c.commit();
  EXPECT_EQ(c.frame(view(0, 0)), FrameRedraw{RedrawFull{}});

  // The page's own background: full.
  c.t.edit(c.t.page).as<doc::NodeKind::Page>()->background = {0.5f, 0.5f, 0.5f, 1};
  c.commit();
  EXPECT_EQ(c.frame(view(0, 0)), FrameRedraw{RedrawFull{}});

  // A mask directly under the page: full.
  const doc::NodeId mask = c.add(NodeType::Rectangle, c.t.page, 20, 20, 10, 10, {0, 0, 0, 1});
  c.t.edit(mask).is_mask = true;
  c.commit();
  c.frame(view(0, 0));
  c.t.edit(mask).transform = {1, 0, 0, 1, 22, 20};
  c.commit();
  EXPECT_EQ(c.frame(view(0, 0)), FrameRedraw{RedrawFull{}});
}

TEST(RenderCanvasFrame, MoreThan4096ChangedRecordsRenderInFull) {
  Canvas c;
  // Layers on another page: their changes alone would leave this page as it is.
  const doc::NodeId other = *doc::add_page(c.t.doc, "Two");
  std::vector<doc::NodeId> ids;
  for (int i = 0; i < 4097; ++i) ids.push_back(c.t.add(NodeType::Rectangle, other, i, 0, 1, 1));
  c.commit();
  c.frame(view(0, 0));
  for (std::size_t i = 0; i < 4096; ++i) c.t.edit(ids[i]).opacity = 0.5f;
  c.commit();
  EXPECT_EQ(c.frame(view(0, 0)), FrameRedraw{RedrawUnchanged{}});
  for (doc::NodeId id : ids) c.t.edit(id).opacity = 0.25f;
  c.commit();
  EXPECT_EQ(c.frame(view(0, 0)), FrameRedraw{RedrawFull{}});
}

TEST(RenderCanvasFrame, NoiseTakesItsWholeLayer) {
  Canvas c;
  const doc::NodeId grainy = c.add(NodeType::Rectangle, c.t.page, 100, 40, 60, 60, {0.2f, 0.2f, 0.2f, 1});
  c.t.edit(grainy).cold_mut().effects = {doc::Effect{doc::Noise{}, true}};
  const doc::NodeId small = c.add(NodeType::Rectangle, c.t.page, 90, 30, 20, 20, {1, 0, 0, 1});
  c.commit();
  c.frame(view(0, 0));
  c.t.edit(small).fills = {doc::solid_paint({0, 1, 0, 1})};
  c.commit();
  const auto noise = retained_detail::device_rect(*drawn_bounds(*c.snapshot, grainy), 1);
  const auto edit = retained_detail::device_rect(*drawn_bounds(*c.snapshot, small), 1);
  ASSERT_TRUE(noise && edit);
  EXPECT_EQ(c.frame(view(0, 0)), partial(static_cast<std::uint64_t>(retained_detail::united(*noise, *edit).area())));
}

// The strip of shadowed and blurred frames with background blurs: a strip
// exposed by a pan, or an edit, whose edge cuts a frame that reads behind
// itself must be drawn with as many pixels around it as that frame and its
// own shadow and blur carry, as the bands are.
TEST(RenderCanvasFrame, PartialRedrawsOfAStripOfEffectsMatchFullRenders) {
  Canvas c(testing::strip_page(false));
  // Over the strip, two panels that blur what lies behind them, the first
  // blurred itself as well, the second over the first: what the second
  // reads depends on what the first read, further than either blur alone
  // reaches.
  const doc::NodeId lower = c.add(NodeType::Frame, c.t.page, 95, 190, 60, 34, {{1, 1, 1, 0.3f}});
  const doc::NodeId upper = c.add(NodeType::Frame, c.t.page, 130, 196, 70, 26, {{0.9f, 0.9f, 1, 0.4f}});
  {
    doc::BackgroundBlur behind;
    behind.radius = 10;
    doc::LayerBlur own;
    own.radius = 10;
    c.t.edit(lower).cold_mut().effects = {doc::Effect{behind, true}, doc::Effect{own, true}};
    behind.radius = 8;
    c.t.edit(upper).cold_mut().effects = {doc::Effect{behind, true}};
    c.commit();
  }
  // The layers in and beside the frames with background blurs (the first
  // also has a shadow and a layer blur, and the twelfth a shadow).
  std::vector<doc::NodeId> edited;
  for (const std::size_t k : {0, 1, 11, 16, 17, 18}) {
    const doc::Node* frame = c.t.doc.node(c.t.doc.node(c.t.page)->children[k]);
    edited.push_back(frame->children[k % 9]);
  }
  // A background blur at the picture's edge reads only what the picture
  // holds, so near the edges a frame drawn whole and one patched from
  // renders of other areas differ by a level here and there; inside, the
  // two are the same bytes (the panels carry an edge's pixels about 50
  // pixels in).
  constexpr std::uint32_t kEdge = 64;
  const auto inner_differences = [&](const CanvasFrame& frame) {
    const PixelBuffer full = render_scene(*c.snapshot, c.t.page, frame.viewport, {});
    PixelBuffer a = *PixelBuffer::make(full.width - 2 * kEdge, full.height - 2 * kEdge);
    PixelBuffer b = a;
    for (std::uint32_t y = 0; y < a.height; ++y) {
      std::memcpy(a.row(y), full.at(kEdge, y + kEdge), std::size_t{a.width} * 4);
      std::memcpy(b.row(y), frame.pixels->at(kEdge, y + kEdge), std::size_t{a.width} * 4);
    }
    return testing::differences(a, b);
  };
  std::mt19937 random(72);
  for (const double zoom : {1.0, 1.7}) {
    c.slot.reset();
    // Pans of a few pixels to a few dozen, the strip always in view, so the
    // exposed strips' edges cut through the frames.
    double x = -40 / zoom, y = 207 - 120 / zoom;
    int partial_frames = 0;
    for (int step = 0; step < 36; ++step) {
      const auto move = [&](int most) { return static_cast<int>(random() % (2 * most + 1)) - most; };
      x = std::clamp(x + move(25) / zoom, -150 / zoom, 450.0);
      y = std::clamp(y + move(20) / zoom, 207 - 180 / zoom, 207 - 60 / zoom);
      if (step % 4 == 3) {
        doc::Node& n = c.t.edit(edited[random() % edited.size()]);
        n.transform.f += move(2);
        n.fills = {doc::solid_paint({float(random() % 256) / 255, 0.2f, 0.1f, 1})};
        c.commit();
      }
      const auto frame = render_canvas_frame(c.slot, c.snapshot, c.t.page, {x, y, zoom, 320, 240}, {});
      ASSERT_TRUE(frame.has_value());
      EXPECT_EQ(inner_differences(*frame), "") << "step " << step << " zoom " << zoom;
      partial_frames += std::holds_alternative<RedrawPartial>(frame->redraw);
    }
    EXPECT_GT(partial_frames, 18) << "zoom " << zoom;
  }
}

// Random pans and edits: every frame must equal a full render.
TEST(RenderCanvasFrame, RandomWalkMatchesFullRenders) {
  Canvas c;
  std::mt19937 random(46);
  std::vector<doc::NodeId> layers;
  for (int i = 0; i < 8; ++i) layers.push_back(c.add(NodeType::Ellipse, c.t.page, 20.0 * i, 17.0 * i, 15, 12, {0, 0, 0, 1}));
  c.commit();
  double x = 0, y = 0;
  int partial_frames = 0;
  for (int step = 0; step < 40; ++step) {
    x += static_cast<int>(random() % 21) - 10;
    y += static_cast<int>(random() % 15) - 7;
    if (random() % 2) {
      const doc::NodeId id = layers[random() % layers.size()];
      doc::Node& n = c.t.edit(id);
      n.transform.e += static_cast<int>(random() % 9) - 4;
      n.fills = {doc::solid_paint({float(random() % 256) / 255, 0.5f, 0.5f, 1})};
      c.commit();
    }
    const FrameRedraw redraw = c.frame(view(x, y));
    partial_frames += std::holds_alternative<RedrawPartial>(redraw);
  }
  EXPECT_GT(partial_frames, 20);
}

// ---- the rectangle rules ----

TEST(ScrollPixels, MatchesAPlainShift) {
  const std::pair<int, int> moves[] = {{0, 0}, {3, 0}, {-3, 0}, {0, 2}, {0, -2}, {4, -3}, {-5, 5}, {6, 4}};
  for (const auto& [dx, dy] : moves) {
    PixelBuffer b = *PixelBuffer::make(7, 6);
    for (std::size_t i = 0; i < b.pixels.size(); ++i) b.pixels[i] = static_cast<std::uint8_t>(i);
    const PixelBuffer before = b;
    ASSERT_TRUE(scroll_pixels(b, dx, dy));
    for (int y = 0; y < 6; ++y) {
      for (int x = 0; x < 7; ++x) {
        const int sx = x + dx, sy = y + dy;
        const bool reached = sx >= 0 && sx < 7 && sy >= 0 && sy < 6;
        const std::uint8_t* expected = reached ? before.at(sx, sy) : before.at(x, y);
        EXPECT_EQ(std::memcmp(b.at(x, y), expected, 4), 0) << dx << "," << dy << " at " << x << "," << y;
      }
    }
  }
  PixelBuffer b = *PixelBuffer::make(7, 6);
  EXPECT_FALSE(scroll_pixels(b, 7, 0));
  EXPECT_FALSE(scroll_pixels(b, 0, -6));
  b.pixels.resize(10);
  EXPECT_FALSE(scroll_pixels(b, 1, 0));
}

TEST(StaleRects, MergeWhenTheUnionCostsNothing) {
  using R = DeviceRect;
  struct Case {
    const char* name;
    std::vector<R> in;
    std::vector<R> out;
  };
  const Case cases[] = {
      {"apart", {{0, 0, 10, 10}, {20, 0, 30, 10}}, {{0, 0, 10, 10}, {20, 0, 30, 10}}},
      {"inside", {{0, 0, 10, 10}, {2, 2, 5, 5}}, {{0, 0, 10, 10}}},
      {"side by side", {{0, 0, 10, 10}, {10, 0, 20, 10}}, {{0, 0, 20, 10}}},
      {"overlapping a lot", {{0, 0, 10, 10}, {1, 0, 11, 10}}, {{0, 0, 11, 10}}},
      {"chain collapses", {{0, 0, 10, 10}, {20, 0, 30, 10}, {10, 0, 20, 10}}, {{0, 0, 30, 10}}},
      {"L shape stays", {{0, 0, 10, 2}, {0, 0, 2, 10}}, {{0, 0, 10, 2}, {0, 0, 2, 10}}},
  };
  for (const Case& c : cases) {
    std::vector<R> rects = c.in;
    retained_detail::merge_stale_rects(rects);
    EXPECT_EQ(rects, c.out) << c.name;
  }
  // Nine apart become their bounding rectangle.
  std::vector<R> nine;
  for (int i = 0; i < 9; ++i) nine.push_back({i * 10, 0, i * 10 + 5, 5});
  retained_detail::merge_stale_rects(nine);
  EXPECT_EQ(nine, (std::vector<R>{{0, 0, 85, 5}}));
  std::vector<R> eight;
  for (int i = 0; i < 8; ++i) eight.push_back({i * 10, 0, i * 10 + 5, 5});
  retained_detail::merge_stale_rects(eight);
  EXPECT_EQ(eight.size(), 8u);
}

TEST(StaleRects, NoiseClampAndDeviceBoxes) {
  using R = DeviceRect;
  std::vector<R> stale{{0, 0, 10, 10}, {50, 50, 60, 60}};
  // Overlapping, touching only, already inside, and a chain reached in a second pass.
  const std::vector<R> noise{{5, 5, 20, 20}, {10, 0, 15, 5}, {52, 52, 55, 55}, {18, 18, 30, 30}};
  retained_detail::spread_over_noise(stale, noise);
  EXPECT_EQ(stale, (std::vector<R>{{0, 0, 30, 30}, {50, 50, 60, 60}}));

  std::vector<R> rects{{-5, -5, 5, 5}, {8, 8, 20, 20}, {11, 0, 12, 5}, {3, 3, 3, 9}};
  retained_detail::clamp_rects(rects, 10, 10);
  EXPECT_EQ(rects, (std::vector<R>{{0, 0, 5, 5}, {8, 8, 10, 10}}));

  EXPECT_EQ(retained_detail::device_rect({1.5, 2, 3.2, 4}, 2), (R{2, 3, 8, 9}));
  EXPECT_FALSE(retained_detail::device_rect({0, 0, 1e15, 1}, 1).has_value());
  EXPECT_FALSE(retained_detail::device_rect({0, std::nan(""), 1, 1}, 1).has_value());
}

TEST(NodeDamageRects, AncestorsThatWidenTheDamage) {
  Canvas c;
  const doc::NodeId frame = c.add(NodeType::Frame, c.t.page, 10, 10, 100, 100, {1, 1, 1, 1});
  const doc::NodeId mask = c.add(NodeType::Rectangle, frame, 0, 0, 10, 10, {0, 0, 0, 1});
  c.t.edit(mask).is_mask = true;
  const doc::NodeId plain = c.add(NodeType::Rectangle, frame, 20, 20, 10, 10, {0, 0, 0, 1});
  c.commit();
  std::vector<geom::Bounds> list;
  EXPECT_TRUE(node_damage_rects(c.t.doc, c.t.page, plain, list));
  EXPECT_EQ(list.size(), 1u);  // a frame without effects adds nothing
  list.clear();
  EXPECT_TRUE(node_damage_rects(c.t.doc, c.t.page, mask, list));
  ASSERT_EQ(list.size(), 2u);  // the mask and the parent it masks in
  EXPECT_EQ(list[1], *drawn_bounds(c.t.doc, frame));
  list.clear();
  EXPECT_TRUE(node_damage_rects(c.t.doc, c.t.page, 9999, list));  // gone: nothing
  EXPECT_FALSE(node_damage_rects(c.t.doc, c.t.page, c.t.page, list));
  const doc::NodeId other = *doc::add_page(c.t.doc, "Two");
  EXPECT_TRUE(node_damage_rects(c.t.doc, c.t.page, other, list));
  EXPECT_TRUE(list.empty());
}

TEST(BuildSceneSummary, CollectsEveryPage) {
  Canvas c;
  const doc::NodeId other = *doc::add_page(c.t.doc, "Two");
  const doc::NodeId grainy = c.add(NodeType::Rectangle, other, 0, 0, 10, 10, {0, 0, 0, 1});
  c.t.edit(grainy).visible = false;
  c.t.edit(grainy).cold_mut().effects = {doc::Effect{doc::Texture{}, true}, doc::Effect{doc::Noise{}, true}};
  const doc::NodeId hidden_noise = c.add(NodeType::Rectangle, other, 0, 0, 10, 10, {0, 0, 0, 1});
  c.t.edit(hidden_noise).cold_mut().effects = {doc::Effect{doc::Noise{}, false}};
  doc::Paint pattern;
  pattern.kind = doc::PatternPaint{grainy};
  c.t.edit(hidden_noise).fills = {pattern, pattern};
  c.t.edit(hidden_noise).strokes = {pattern};
  doc::BackgroundBlur blur;
  blur.radius = 7;
  c.t.edit(grainy).cold_mut().effects.push_back(doc::Effect{blur, true});
  const SceneSummary s = build_scene_summary(c.t.doc);
  EXPECT_EQ(s.noise_bounds.size(), 1u);
  EXPECT_EQ(s.pattern_sources, (std::vector<doc::NodeId>{grainy, grainy, grainy}));
  EXPECT_DOUBLE_EQ(s.backdrop_reach, 7);
  EXPECT_TRUE(s.backdrop_effects);
  // Glass reads what lies behind it even with no reach; a document without
  // background blurs or glass has no backdrop effects.
  Canvas plain;
  const doc::NodeId glassy = plain.add(NodeType::Rectangle, plain.t.page, 0, 0, 10, 10, {0, 0, 0, 1});
  EXPECT_FALSE(build_scene_summary(plain.t.doc).backdrop_effects);
  doc::Glass glass;
  glass.frost = 0;
  glass.refraction = 0;
  plain.t.edit(glassy).cold_mut().effects = {doc::Effect{glass, true}};
  const SceneSummary g = build_scene_summary(plain.t.doc);
  EXPECT_DOUBLE_EQ(g.backdrop_reach, 0);
  EXPECT_TRUE(g.backdrop_effects);
}

}  // namespace
}  // namespace sketvane::render
