#include <gtest/gtest.h>

#include <cmath>
#include <latch>
#include <limits>
#include <optional>
#include <thread>
#include <vector>

#include "doc/tree/document_test_fixture.hpp"
#include "geom/path_boolean.hpp"
#include "render/geometry.hpp"
#include "render/geometry_cache.hpp"
#include "render/raster_path.hpp"
#include "render/text_test_support.hpp"

namespace sketvane::render {
namespace {

using doc::NodeType;

doc::Effect effect(doc::EffectKind kind) { return doc::Effect{std::move(kind), true}; }

TEST(NodeEffectReach, EachKindReachesAsFar) {
  doc::DropShadow drop;
  drop.radius = 4;
  drop.spread = -2;
  drop.offset = {3, 5};
  doc::InnerShadow inner;
  inner.radius = 4;
  inner.spread = 1;
  inner.offset = {2, 0};
  doc::LayerBlur huge;
  huge.radius = 20000;
  doc::LayerBlur progressive;
  progressive.radius = 3;
  progressive.blur_type = doc::BlurType::Progressive;
  progressive.start_radius = 7;
  doc::LayerBlur nan_blur;
  nan_blur.radius = std::numeric_limits<double>::quiet_NaN();
  doc::Texture texture;
  texture.radius = -6;
  struct Case {
    const char* name;
    NodeType type;
    doc::EffectKind kind;
    double reach;
  };
  const Case cases[] = {
      {"drop shadow counts four spreads", NodeType::Rectangle, drop, 24},
      {"inner shadow on a rectangle", NodeType::Rectangle, inner, 0},
      {"inner shadow on a group", NodeType::Group, inner, 11},
      {"blur clamped then doubled", NodeType::Rectangle, huge, 20000},
      {"progressive takes the larger radius", NodeType::Rectangle, progressive, 14},
      {"a blur that is not a number", NodeType::Rectangle, nan_blur, 0},
      {"noise", NodeType::Rectangle, doc::Noise{}, 0},
      {"texture", NodeType::Rectangle, texture, 6},
  };
  for (const Case& c : cases) {
    doc::Node node = doc::Node::make(2, doc::NodeKind::of_type(c.type), "n", 10, 10);
    node.cold_mut().effects = {effect(c.kind)};
    EXPECT_DOUBLE_EQ(node_effect_reach(node), c.reach) << c.name;
    node.cold_mut().effects[0].visible = false;
    EXPECT_EQ(node_effect_reach(node), 0) << c.name;
  }
}

TEST(LocalDrawnBounds, ChildrenClipsHiddenAndMasks) {
  doc::testing::TestDoc t;
  const doc::NodeId frame = t.add(NodeType::Frame, t.page, 0, 0, 100, 100);
  t.edit(frame).fills = {};
  t.edit(frame).strokes = {};
  t.edit(frame).clip = false;
  const doc::NodeId far = t.add(NodeType::Rectangle, frame, 500, 0, 100, 10);
  t.edit(far).strokes = {};
  const doc::NodeId hidden = t.add(NodeType::Rectangle, frame, -300, 0, 10, 10);
  t.edit(hidden).visible = false;
  const doc::NodeId mask = t.add(NodeType::Rectangle, frame, 0, 400, 10, 10);
  t.edit(mask).is_mask = true;
  t.edit(mask).strokes = {};

  const geom::Bounds open = local_drawn_bounds(t.doc, t.get(frame), 0, std::nullopt);
  EXPECT_DOUBLE_EQ(open.x1, 600);  // the far child counts
  EXPECT_DOUBLE_EQ(open.x0, 0);    // the hidden one does not
  EXPECT_DOUBLE_EQ(open.y1, 410);  // the mask does

  t.edit(frame).clip = true;
  const geom::Bounds clipped = local_drawn_bounds(t.doc, t.get(frame), 0, std::nullopt);
  EXPECT_EQ(clipped, (geom::Bounds{0, 0, 100, 100}));
}

TEST(LocalDrawnBounds, TextKeepsRoomForItsGlyphsAndStopsDeep) {
  doc::testing::TestDoc t;
  const doc::NodeId text = t.add(NodeType::Text, t.page, 0, 0, 50, 8);
  t.edit(text).strokes = {};
  const geom::Bounds b = local_drawn_bounds(t.doc, t.get(text), 0, std::nullopt);
  EXPECT_LE(b.x0, -10);
  EXPECT_GE(b.x1, 60);
  EXPECT_LE(b.y0, -5);
  EXPECT_GE(b.y1, 13);

  // Small text in the approximate mode is never laid out.
  testing::FixedTextServices fixed;
  fixed.layout->glyph_list = {{{0, 8}, 500, 10, 0}};
  const TextServices services = fixed.services();
  EXPECT_LT(local_drawn_bounds(t.doc, t.get(text), 0, 0.25, &services).x1, 500);
  EXPECT_EQ(fixed.calls, 0);
  EXPECT_DOUBLE_EQ(local_drawn_bounds(t.doc, t.get(text), 0, 1.0, &services).x1, 500);
  EXPECT_EQ(fixed.calls, 1);

  // A chain of 80 groups with a wide leaf: growth stops at the 64th level.
  doc::NodeId parent = t.page;
  doc::NodeId top = 0;
  for (int i = 0; i < 80; ++i) {
    parent = t.add(NodeType::Frame, parent, 0, 0, 10, 10);
    t.edit(parent).strokes = {};
    t.edit(parent).clip = false;
    if (i == 0) top = parent;
  }
  const doc::NodeId leaf = t.add(NodeType::Rectangle, parent, 0, 0, 1000, 10);
  t.edit(leaf).strokes = {};
  EXPECT_DOUBLE_EQ(local_drawn_bounds(t.doc, t.get(top), 0, std::nullopt).x1, 10);
}

// A text at (10, 0) in a group in a 100 × 100 frame at (100, 50) that
// clips: where the text can be seen, in its own coordinates, as the clips,
// the roots, the effects and the transforms of its ancestors make it.
TEST(NodeVisibleArea, ClipsRootsEffectsAndTransforms) {
  struct Case {
    const char* name;
    bool clip = true;
    bool text_is_root = false;
    geom::Transform frame{1, 0, 0, 1, 100, 50};
    geom::Transform text{1, 0, 0, 1, 10, 0};
    double text_shadow = 0;   // a drop shadow's offset down, on the text
    double group_shadow = 0;  // and on the group between it and the frame
    double frame_shadow = 0;  // and on the frame itself
    std::optional<geom::Bounds> output;
    std::optional<geom::Bounds> want;
  };
  const Case cases[] = {
      {.name = "the frame's box", .want = geom::Bounds{-10, 0, 90, 100}},
      // Turned a quarter with the frame, the area turns with them.
      {.name = "turned", .frame = {0, 1, -1, 0, 100, 50}, .want = geom::Bounds{-10, 0, 90, 100}},
      {.name = "skewed text", .text = {1, 0, 1, 1, 10, 0}, .want = geom::Bounds{-110, 0, 90, 100}},
      {.name = "shadow of the text", .text_shadow = 30, .want = geom::Bounds{-40, -30, 120, 130}},
      {.name = "shadow of a group between", .group_shadow = 40, .want = geom::Bounds{-50, -40, 130, 140}},
      // The frame's own shadow is drawn from what its clip left.
      {.name = "shadow of the clipping frame", .frame_shadow = 40, .want = geom::Bounds{-10, 0, 90, 100}},
      {.name = "output inside the frame",
       .output = geom::Bounds{150, 50, 160, 70},
       .want = geom::Bounds{40, 0, 50, 20}},
      {.name = "output beside the frame: the frame alone",
       .output = geom::Bounds{500, 500, 600, 600},
       .want = geom::Bounds{-10, 0, 90, 100}},
      {.name = "output grown by the frame's shadow",
       .frame_shadow = 40,
       .output = geom::Bounds{0, 0, 110, 60},
       .want = geom::Bounds{-10, 0, 40, 50}},
      {.name = "no clip", .clip = false},
      {.name = "no clip, an output",
       .clip = false,
       .output = geom::Bounds{0, 0, 120, 60},
       .want = geom::Bounds{-110, -50, 10, 10}},
      // Exported alone, the text is drawn without the frame around it.
      {.name = "the text a root", .text_is_root = true},
      {.name = "a text without an inverse", .text = {0, 0, 0, 0, 10, 0}},
  };
  const auto shadow = [](double down) {
    doc::DropShadow d;
    d.radius = 0;
    d.spread = 0;
    d.offset = {0, down};
    return std::vector<doc::Effect>{effect(d)};
  };
  for (const Case& c : cases) {
    doc::testing::TestDoc t;
    const doc::NodeId frame = t.add(NodeType::Frame, t.page, 0, 0, 100, 100);
    t.edit(frame).clip = c.clip;
    t.edit(frame).transform = c.frame;
    const doc::NodeId group = t.add(NodeType::Group, frame, 0, 0, 100, 100);
    const doc::NodeId text = t.add(NodeType::Text, group, 0, 0, 50, 20);
    t.edit(text).transform = c.text;
    if (c.text_shadow != 0) t.edit(text).cold_mut().effects = shadow(c.text_shadow);
    if (c.group_shadow != 0) t.edit(group).cold_mut().effects = shadow(c.group_shadow);
    if (c.frame_shadow != 0) t.edit(frame).cold_mut().effects = shadow(c.frame_shadow);
    const std::vector<doc::NodeId> roots{c.text_is_root ? text : frame};
    const auto area = node_visible_area(t.doc, text, roots, c.output);
    ASSERT_EQ(area.has_value(), c.want.has_value()) << c.name;
    if (!area) continue;
    EXPECT_NEAR(area->x0, c.want->x0, 1e-9) << c.name;
    EXPECT_NEAR(area->y0, c.want->y0, 1e-9) << c.name;
    EXPECT_NEAR(area->x1, c.want->x1, 1e-9) << c.name;
    EXPECT_NEAR(area->y1, c.want->y1, 1e-9) << c.name;
  }
}

TEST(MaskOutline, ContainersGiveTheirChildren) {
  doc::testing::TestDoc t;
  const doc::NodeId frame = t.add(NodeType::Frame, t.page, 0, 0, 100, 100);
  t.edit(frame).fills = {doc::solid_paint({1, 1, 1, 1})};
  t.edit(frame).fills.mut()[0].visible = false;
  t.add(NodeType::Rectangle, frame, 10, 10, 10, 10);
  t.add(NodeType::Rectangle, frame, 50, 50, 10, 10);
  auto outline = mask_outline(t.doc, t.get(frame), 0);
  ASSERT_TRUE(outline.has_value());
  auto raster = to_raster_path(outline->path);
  ASSERT_TRUE(raster.has_value());
  EXPECT_EQ(raster->bounds, (geom::Bounds{10, 10, 60, 60}));  // no frame box

  t.edit(frame).fills.mut()[0].visible = true;
  raster = to_raster_path(mask_outline(t.doc, t.get(frame), 0)->path);
  EXPECT_EQ(raster->bounds, (geom::Bounds{0, 0, 100, 100}));
}

TEST(RenderPath, BooleanChildrenCombineWithTheirOwnOperation) {
  boolean_cache().clear();
  doc::testing::TestDoc t;
  const doc::NodeId boolean = t.add(NodeType::BooleanOp, t.page, 0, 0, 30, 10);
  t.add(NodeType::Rectangle, boolean, 0, 0, 20, 10);
  const doc::NodeId second = t.add(NodeType::Rectangle, boolean, 10, 0, 20, 10);
  t.edit(second).bool_op = doc::BoolOp::Intersect;
  auto path = render_path(t.doc, t.get(boolean), 0);
  ASSERT_TRUE(path.has_value());
  EXPECT_TRUE(path->even_odd);
  EXPECT_EQ(to_raster_path(path->path)->bounds, (geom::Bounds{10, 0, 20, 10}));

  t.edit(second).visible = false;
  EXPECT_EQ(to_raster_path(render_path(t.doc, t.get(boolean), 0)->path)->bounds,
            (geom::Bounds{0, 0, 20, 10}));
}

// Combined one after another, every prefix is cached; in runs, the prefix
// at the end of each run, and the one before the last operand once the last
// operand has changed, so that dragging it costs one step either way.
TEST(RenderPath, BooleanResumesFromTheCachedPrefix) {
  struct Case {
    const char* name;
    bool runs;
    std::size_t first, moved, moved_again;  // cache entries after each
  };
  const Case cases[] = {
      // Prefixes of two, three, four and five operands, then each new whole.
      {"one after another", false, 4, 5, 6},
      // The whole and a note of its prefix of four; once moved the prefix
      // of four and the new whole; then only each new whole.
      {"in runs", true, 2, 4, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    set_boolean_runs(c.runs);
    boolean_cache().clear();
    doc::testing::TestDoc t;
    const doc::NodeId boolean = t.add(NodeType::BooleanOp, t.page, 0, 0, 100, 10);
    doc::NodeId last = 0;
    for (int i = 0; i < 5; ++i) last = t.add(NodeType::Rectangle, boolean, i * 15, 0, 10, 10);
    ASSERT_TRUE(render_path(t.doc, t.get(boolean), 0).has_value());
    EXPECT_EQ(boolean_cache().size(), c.first);
    t.edit(last).transform.e = 80;
    auto moved = render_path(t.doc, t.get(boolean), 0);
    EXPECT_EQ(boolean_cache().size(), c.moved);
    EXPECT_DOUBLE_EQ(to_raster_path(moved->path)->bounds.x1, 90);
    t.edit(last).transform.e = 85;
    moved = render_path(t.doc, t.get(boolean), 0);
    EXPECT_EQ(boolean_cache().size(), c.moved_again);
    EXPECT_DOUBLE_EQ(to_raster_path(moved->path)->bounds.x1, 95);
  }
  set_boolean_runs(true);
}

// Children under mixed operators: each run of one operator (intersections
// one by one) gives, in runs, the region the steps give.
TEST(RenderPath, BooleanRunsCoverWhatTheStepsCover) {
  using doc::BoolOp;
  struct Case {
    const char* name;
    std::vector<BoolOp> ops;  // of the children after the first
  };
  const Case cases[] = {
      {"unions", {BoolOp::Union, BoolOp::Union, BoolOp::Union, BoolOp::Union}},
      {"exclusions", {BoolOp::Exclude, BoolOp::Exclude, BoolOp::Exclude, BoolOp::Exclude}},
      {"subtractions after a union", {BoolOp::Union, BoolOp::Union, BoolOp::Subtract, BoolOp::Subtract}},
      {"intersections between exclusions",
       {BoolOp::Exclude, BoolOp::Exclude, BoolOp::Intersect, BoolOp::Intersect, BoolOp::Exclude, BoolOp::Exclude}},
      {"each its own", {BoolOp::Subtract, BoolOp::Union, BoolOp::Exclude, BoolOp::Intersect}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    doc::testing::TestDoc t;
    const doc::NodeId boolean = t.add(NodeType::BooleanOp, t.page, 0, 0, 100, 100);
    t.add(NodeType::Ellipse, boolean, 0, 0, 60, 60);
    for (std::size_t i = 0; i < c.ops.size(); ++i) {
      const double at = 8.0 * static_cast<double>(i + 1);
      const doc::NodeId child = t.add(i % 2 ? NodeType::Ellipse : NodeType::Star, boolean, at, at * 0.7, 50, 45);
      t.edit(child).bool_op = c.ops[i];
    }
    std::optional<RenderPath> shapes[2];
    for (int runs = 0; runs < 2; ++runs) {
      set_boolean_runs(runs == 1);
      boolean_cache().clear();
      shapes[runs] = render_path(t.doc, t.get(boolean), 0);
      ASSERT_TRUE(shapes[runs].has_value());
    }
    set_boolean_runs(true);
    // The operands made regions one after another on this thread: the
    // same points as on the pool.
    set_boolean_operands_on_pool(false);
    boolean_cache().clear();
    const auto alone = render_path(t.doc, t.get(boolean), 0);
    set_boolean_operands_on_pool(true);
    ASSERT_TRUE(alone.has_value());
    EXPECT_EQ(alone->path, shapes[1]->path);
    auto between = geom::path_boolean(shapes[0]->path, shapes[1]->path, geom::BooleanOp::Xor);
    ASSERT_TRUE(between.has_value());
    const auto area = geom::filled_area(*between);
    const auto whole = geom::filled_area(shapes[0]->path);
    ASSERT_TRUE(area && whole);
    EXPECT_GT(*whole, 100);
    EXPECT_LT(*area, 1e-2);
  }
}

TEST(ToRasterPath, ConvertsOrRefuses) {
  geom::BezierPath square;
  square.move_to({0, 0});
  square.line_to({4, 0});
  square.quad_to({4, 4}, {0, 4});
  square.close_path();
  square.close_path();
  auto raster = to_raster_path(square);
  ASSERT_TRUE(raster.has_value());
  EXPECT_EQ(raster->verbs, (std::vector<RasterVerb>{RasterVerb::Move, RasterVerb::Line, RasterVerb::Quad,
                                                    RasterVerb::Close}));
  EXPECT_EQ(raster->points.size(), 8u);

  geom::BezierPath only_move;
  only_move.move_to({1, 1});
  EXPECT_FALSE(to_raster_path(only_move).has_value());
  EXPECT_FALSE(to_raster_path(geom::BezierPath{}).has_value());
  geom::BezierPath huge;
  huge.move_to({0, 0});
  huge.line_to({1e300, 0});  // beyond 32-bit floats
  EXPECT_FALSE(to_raster_path(huge).has_value());
}

TEST(GeometryCache, EvictsTheOlderHalfWhenFull) {
  GeometryCache cache;
  auto path = std::make_shared<const geom::BezierPath>();
  for (std::uint64_t i = 0; i < GeometryCache::kCapacity; ++i) cache.insert(i, path);
  EXPECT_NE(cache.find(0), nullptr);  // refreshed: now the newest
  cache.insert(GeometryCache::kCapacity, path);
  EXPECT_EQ(cache.size(), GeometryCache::kCapacity - 2048 + 1);
  EXPECT_NE(cache.find(0), nullptr);
  EXPECT_EQ(cache.find(1), nullptr);
  EXPECT_NE(cache.find(GeometryCache::kCapacity - 1), nullptr);
}

TEST(GeometryCache, ASecondAskerWaitsForTheDigestBeingWorkedOut) {
  // Whether the second asks before or after the first is done, it gets the
  // first's path, or works the digest out itself once the first gives up.
  struct Case {
    const char* name;
    bool inserted;
  };
  const Case cases[] = {{"inserted", true}, {"given up", false}};
  for (const Case& c : cases) {
    GeometryCache cache;
    auto path = std::make_shared<const geom::BezierPath>();
    bool first = false;
    EXPECT_EQ(cache.find_or_claim(7, first), nullptr) << c.name;
    EXPECT_TRUE(first) << c.name;
    SharedPath seen;
    bool second = false;
    std::thread asker([&] { seen = cache.find_or_claim(7, second); });
    if (c.inserted)
      cache.insert(7, path);
    else
      cache.give_up(7);
    asker.join();
    EXPECT_EQ(seen, c.inserted ? path : nullptr) << c.name;
    EXPECT_EQ(second, !c.inserted) << c.name;
    EXPECT_EQ(cache.claims(), c.inserted ? 1u : 2u) << c.name;
  }
}

TEST(RenderPath, ABooleanAskedForByManyThreadsAtOnceIsWorkedOutOnce) {
  boolean_cache().clear();
  doc::testing::TestDoc t;
  const doc::NodeId boolean = t.add(NodeType::BooleanOp, t.page, 0, 0, 300, 300);
  for (int i = 0; i < 3; ++i) {
    const doc::NodeId star = t.add(NodeType::Star, boolean, i * 40, i * 25, 200, 200);
    auto* shape = t.edit(star).as<doc::NodeKind::Star>();
    shape->count = 400;
    shape->inner_ratio = 0.6;
  }
  const std::uint64_t before = boolean_cache().claims();
  constexpr int kAskers = 6;
  std::vector<std::optional<RenderPath>> paths(kAskers);
  std::latch start(kAskers);
  std::vector<std::thread> askers;
  for (int k = 0; k < kAskers; ++k) {
    askers.emplace_back([&, k] {
      start.arrive_and_wait();
      paths[k] = render_path(t.doc, t.get(boolean), 0);
    });
  }
  for (std::thread& asker : askers) asker.join();
  // The whole result once; the prefix of two operands only by the thread
  // that worked out the whole.
  EXPECT_EQ(boolean_cache().claims() - before, 1u);
  ASSERT_TRUE(paths[0].has_value());
  EXPECT_FALSE(paths[0]->path.elements.empty());
  for (const auto& path : paths) {
    ASSERT_TRUE(path.has_value());
    EXPECT_EQ(path->path.elements, paths[0]->path.elements);
  }
}

}  // namespace
}  // namespace sketvane::render
