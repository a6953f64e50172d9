#include <gtest/gtest.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "geom/transform.hpp"
#include "render/layer_test_support.hpp"
#include "render/page_render.hpp"

namespace sketvane::render {
namespace {

using doc::NodeType;
using testing::px;
using testing::Px;

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

doc::Effect background_blur(double radius) {
  doc::BackgroundBlur blur;
  blur.radius = radius;
  return doc::Effect{blur, true};
}

using Page = testing::SolidLayers;

// ---- the band rule ----

TEST(PlanBands, CountsRowsAndOverlap) {
  struct Case {
    const char* name;
    std::uint32_t width, height;
    double zoom;
    double reach;
    std::uint32_t threads;
    std::optional<BandPlan> plan;
  };
  const Case cases[] = {
      {"8 threads", 1000, 1000, 1, 0, 8, BandPlan{8, 125, 0}},
      {"150 rows make one band", 1000, 150, 1, 0, 8, std::nullopt},
      {"300,000 pixels stay whole", 600, 500, 1, 0, 16, std::nullopt},
      {"300,500 pixels band", 601, 500, 1, 0, 16, BandPlan{5, 100, 0}},
      {"blur 20 at zoom 2", 1000, 1000, 2, 20, 8, BandPlan{8, 125, 63}},
      {"blur 1000 overlaps more than a band", 1000, 1000, 1, 1000, 8, std::nullopt},
      {"one thread", 4000, 4000, 1, 0, 1, std::nullopt},
      {"no threads counts as one", 4000, 4000, 1, 0, 0, std::nullopt},
      {"at most 16 bands", 2000, 4000, 1, 0, 64, BandPlan{16, 250, 0}},
      {"last band shorter", 1000, 1001, 1, 0, 8, BandPlan{8, 126, 0}},
      {"zoom 0", 1000, 1000, 0, 0, 8, std::nullopt},
      {"negative zoom", 1000, 1000, -1, 5, 8, std::nullopt},
      {"zoom NaN", 1000, 1000, kNan, 0, 8, std::nullopt},
  };
  for (const Case& c : cases) {
    const CanvasViewport viewport{0, 0, c.zoom, c.width, c.height};
    EXPECT_EQ(plan_bands(viewport, c.reach, c.threads), c.plan) << c.name;
  }
}

TEST(DocumentBackdropReach, LargestVisibleBackdropEffect) {
  Page p;
  const doc::NodeId a = p.add(NodeType::Rectangle, p.t.page, 0, 0, 10, 10, {1, 0, 0, 1});
  const doc::NodeId b = p.add(NodeType::Rectangle, p.t.page, 0, 0, 10, 10, {1, 0, 0, 1});
  EXPECT_EQ(document_backdrop_reach(p.t.doc), 0);
  // A glass effect with every value NaN: 4 + 0.8 × 20 × 1.125 / 1.5 = 16.
  doc::Glass glass{kNan, kNan, kNan, kNan, kNan, kNan, kNan};
  p.t.edit(a).cold_mut().effects = {doc::Effect{glass, true}};
  EXPECT_DOUBLE_EQ(document_backdrop_reach(p.t.doc), 16);
  // A hidden layer still counts; a hidden effect does not.
  p.t.edit(b).visible = false;
  p.t.edit(b).cold_mut().effects = {background_blur(20), doc::Effect{doc::DropShadow{}, true}};
  EXPECT_DOUBLE_EQ(document_backdrop_reach(p.t.doc), 20);
  p.t.edit(b).cold_mut().effects = {doc::Effect{background_blur(30).kind, false}};
  EXPECT_DOUBLE_EQ(document_backdrop_reach(p.t.doc), 16);
  // Other pages count too.
  const doc::NodeId other = *doc::add_page(p.t.doc, "Two");
  const doc::NodeId c = p.add(NodeType::Ellipse, other, 0, 0, 5, 5, {0, 0, 1, 1});
  p.t.edit(c).cold_mut().effects = {background_blur(40)};
  EXPECT_DOUBLE_EQ(document_backdrop_reach(p.t.doc), 40);
}

// ---- the background ----

TEST(RenderScene, BackgroundAndOutlineContrast) {
  struct Case {
    const char* name;
    std::optional<doc::Color> page_colour;
    std::optional<doc::Color> option_colour;
    Px pixel;
  };
  const Case cases[] = {
      {"page background", doc::Color{0, 0, 1, 1}, std::nullopt, {0, 0, 255, 255}},
      {"options override", doc::Color{0, 0, 1, 1}, doc::Color{1, 0, 0, 1}, {255, 0, 0, 255}},
      {"alpha 2 paints black", doc::Color{1, 1, 1, 2}, std::nullopt, {0, 0, 0, 255}},
      {"NaN red paints black", std::nullopt, doc::Color{NAN, 0, 0, 1}, {0, 0, 0, 255}},
      {"half transparent is premultiplied", std::nullopt, doc::Color{1, 1, 1, 0.5f}, {128, 128, 128, 128}},
  };
  for (const Case& c : cases) {
    Page p;
    if (c.page_colour) p.set_background(*c.page_colour);
    RenderOptions options;
    options.background = c.option_colour;
    const PixelBuffer out = render_scene(p.t.doc, p.t.page, {0, 0, 1, 4, 3}, options);
    EXPECT_EQ(out.width, 4u);
    EXPECT_EQ(out.height, 3u);
    EXPECT_EQ(px(out, 0, 0), c.pixel) << c.name;
    EXPECT_EQ(px(out, 3, 2), c.pixel) << c.name;
  }
  EXPECT_TRUE(light_outlines_for({0, 0, 0, 1}));
  EXPECT_FALSE(light_outlines_for({1, 1, 1, 1}));
  EXPECT_FALSE(light_outlines_for({0.5f, 0.5f, 0.5f, 1}));  // L ≈ 0.21
  EXPECT_TRUE(light_outlines_for({0.4f, 0.4f, 0.4f, 1}));   // L ≈ 0.13
}

TEST(RenderScene, MissingPageAndClampedSize) {
  Page p;
  // No layer: transparent, or the options' colour alone.
  PixelBuffer out = render_scene(p.t.doc, 999, {0, 0, 1, 0, 2}, {});
  EXPECT_EQ(out.width, 1u);
  EXPECT_EQ(px(out, 0, 1), (Px{0, 0, 0, 0}));
  RenderOptions options;
  options.background = doc::Color{0, 1, 0, 1};
  out = render_scene(p.t.doc, 999, {0, 0, 1, 2, 2}, options);
  EXPECT_EQ(px(out, 1, 1), (Px{0, 255, 0, 255}));
  out = render_scene(p.t.doc, p.t.page, {0, 0, 1, 20000, 1}, {});
  EXPECT_EQ(out.width, 16384u);
}

TEST(RenderScene, OutlinesAreLightOnADarkPage) {
  for (const bool dark : {true, false}) {
    Page p;
    p.set_background(dark ? doc::Color{0, 0, 0, 1} : doc::Color{1, 1, 1, 1});
    p.add(NodeType::Rectangle, p.t.page, 2.5, 2.5, 11, 11, {1, 0, 0, 1});
    RenderOptions options;
    options.outline_all = true;
    const PixelBuffer out = render_scene(p.t.doc, p.t.page, {0, 0, 1, 16, 16}, options);
    // The one-pixel outline covers column 2; the fill is not drawn in outline mode.
    const Px edge = px(out, 2, 8);
    EXPECT_EQ(edge[0], edge[1]) << dark;
    if (dark) {
      EXPECT_GT(edge[0], 200);
    } else {
      EXPECT_LT(edge[0], 60);
    }
    EXPECT_EQ(px(out, 8, 8), dark ? (Px{0, 0, 0, 255}) : (Px{255, 255, 255, 255}));
  }
}

// ---- a layer drawn alone ----

TEST(RenderScene, OnlyNodeDrawsAloneUnderItsAncestors) {
  Page p;
  const doc::NodeId frame = p.add(NodeType::Frame, p.t.page, 10, 0, 20, 20, {0, 0, 1, 1});
  const doc::NodeId inner = p.add(NodeType::Rectangle, frame, 2, 2, 4, 4, {1, 0, 0, 1});
  p.add(NodeType::Rectangle, p.t.page, 0, 0, 5, 5, {0, 1, 0, 1});
  RenderOptions options;
  options.background = doc::Color{1, 1, 1, 1};
  options.only_node = inner;
  PixelBuffer out = render_scene(p.t.doc, p.t.page, {0, 0, 1, 32, 32}, options);
  EXPECT_EQ(px(out, 13, 3), (Px{255, 0, 0, 255}));     // under the frame's transform
  EXPECT_EQ(px(out, 20, 15), (Px{255, 255, 255, 255}));  // the frame is not drawn
  EXPECT_EQ(px(out, 1, 1), (Px{255, 255, 255, 255}));    // nor its sibling

  // On another page: the whole page is drawn.
  const doc::NodeId other = *doc::add_page(p.t.doc, "Two");
  const doc::NodeId elsewhere = p.add(NodeType::Rectangle, other, 0, 0, 5, 5, {1, 0, 1, 1});
  options.only_node = elsewhere;
  out = render_scene(p.t.doc, p.t.page, {0, 0, 1, 32, 32}, options);
  EXPECT_EQ(px(out, 1, 1), (Px{0, 255, 0, 255}));
  EXPECT_EQ(px(out, 20, 15), (Px{0, 0, 255, 255}));
  // A missing layer or the page itself: the whole page too.
  for (doc::NodeId id : {doc::NodeId{4242}, p.t.page}) {
    options.only_node = id;
    out = render_scene(p.t.doc, p.t.page, {0, 0, 1, 32, 32}, options);
    EXPECT_EQ(px(out, 1, 1), (Px{0, 255, 0, 255})) << id;
  }
}

// ---- bands against the single picture ----

// A page of overlapping content that crosses band edges on purpose: rows of
// rectangles, ellipses and stars with strokes, a clipping frame whose
// children overflow it, a rotated group and thin lines.
doc::testing::TestDoc busy_page(std::uint32_t width, std::uint32_t height) {
  Page p;
  p.set_background({0.95f, 0.95f, 0.9f, 1});
  int i = 0;
  for (double y = -7; y < height; y += 23) {
    for (double x = -5; x < width; x += 31, ++i) {
      const NodeType type = i % 3 == 0 ? NodeType::Ellipse : i % 5 == 0 ? NodeType::Star : NodeType::Rectangle;
      const doc::NodeId id = p.add(type, p.t.page, x, y, 27, 19 + i % 7,
                                   {float(i % 11) / 10, float(i % 7) / 6, float(i % 5) / 4, i % 4 ? 1.0f : 0.6f});
      doc::Node& n = p.t.edit(id);
      if (auto* star = n.as<doc::NodeKind::Star>()) star->inner_ratio = 0.45;
      if (i % 2 == 0) {
        n.strokes = {doc::solid_paint({0, 0, 0, 1})};
        n.stroke.mut().weight = 1 + i % 3;
        n.stroke.mut().align = i % 4 == 0 ? doc::StrokeAlign::Center : doc::StrokeAlign::Outside;
      }
      if (i % 9 == 0) n.opacity = 0.5f;
    }
  }
  const doc::NodeId clip = p.add(NodeType::Frame, p.t.page, 40, 80, 300, 150, {1, 1, 1, 1});
  p.t.edit(clip).clip = true;
  p.t.edit(clip).cold_mut().corners.radii = {12, 12, 12, 12};
  for (int k = 0; k < 12; ++k) {
    p.add(NodeType::Ellipse, clip, k * 30.0 - 20, k * 13.0 - 30, 70, 70, {0.2f, 0.1f * (k % 10), 0.8f, 0.7f});
  }
  const doc::NodeId group = p.add(NodeType::Group, p.t.page, 0, 0, 1, 1, std::nullopt);
  p.t.edit(group).transform = geom::rotate_about(geom::Transform{1, 0, 0, 1, 200, 150}, 0, 0, 30);
  for (int k = 0; k < 6; ++k) {
    const doc::NodeId r = p.add(NodeType::Rectangle, group, k * 40.0, k * 25.0, 60, 40, {1, 0.5f, 0, 1});
    p.t.edit(r).strokes = {doc::solid_paint({0, 0, 0.5f, 1})};
    p.t.edit(r).stroke.mut().weight = 3;
    p.t.edit(r).stroke.mut().dashes = {6, 3};
  }
  for (int k = 0; k < 10; ++k) {
    const doc::NodeId line = p.t.add(NodeType::Line, p.t.page, 5, k * 47.0 + 3, width - 10.0, 0);
    p.t.edit(line).strokes = {doc::solid_paint({0, 0, 0, 1})};
    p.t.edit(line).stroke.mut().weight = 0.5 + k % 3;
  }
  return std::move(p.t);
}

TEST(RenderParallel, BandsDrawTheSinglePicture) {
  constexpr std::uint32_t kWidth = 700;
  constexpr std::uint32_t kHeight = 500;  // 350,000 pixels: 5 bands of 100 rows on 8 threads
  doc::testing::TestDoc t = busy_page(kWidth, kHeight);
  struct Case {
    const char* name;
    CanvasViewport viewport;
    bool backdrop;  // a backdrop effect somewhere makes the bands overlap
  };
  const Case cases[] = {
      {"zoom 1", {0, 0, 1, kWidth, kHeight}, false},
      {"zoom 2, moved", {30, 41, 2, kWidth, kHeight}, false},
      {"zoom 0.5, approximate", {-20, -10, 0.5, kWidth, kHeight}, false},
      {"overlapping bands", {0, 3, 1, kWidth, kHeight}, true},
  };
  tbb::task_arena arena(8);
  for (const Case& c : cases) {
    if (c.backdrop) {
      // Hidden, so that only the band overlap changes, not the picture.
      const doc::NodeId holder = t.add(NodeType::Rectangle, t.page, 0, 0, 1, 1);
      t.edit(holder).visible = false;
      t.edit(holder).cold_mut().effects = {background_blur(10)};
    }
    const auto plan = plan_bands(c.viewport, document_backdrop_reach(t.doc), 8);
    ASSERT_TRUE(plan.has_value()) << c.name;
    EXPECT_EQ(plan->count, 5u) << c.name;
    EXPECT_EQ(plan->overlap, c.backdrop ? 18u : 0u) << c.name;  // ceil(10 × 1.5 + 3)
    const PixelBuffer single = render_scene(t.doc, t.page, c.viewport, {});
    const PixelBuffer banded = arena.execute([&] { return render_parallel(t.doc, t.page, c.viewport, {}); });
    EXPECT_EQ(testing::differences(single, banded), "") << c.name;
    if (c.backdrop) continue;
    // Told that no layer reads behind itself, the bands ask none and draw
    // the same picture.
    const double reach = document_backdrop_reach(t.doc);
    const PixelBuffer unasked =
        arena.execute([&] { return render_parallel(t.doc, t.page, c.viewport, {}, nullptr, reach, false); });
    EXPECT_EQ(unasked.pixels, single.pixels) << c.name;
  }
  // One thread: the same picture, drawn in one piece.
  tbb::task_arena one(1);
  const CanvasViewport viewport{0, 0, 1, kWidth, kHeight};
  const PixelBuffer alone = one.execute([&] { return render_parallel(t.doc, t.page, viewport, {}); });
  EXPECT_EQ(alone.pixels, render_scene(t.doc, t.page, viewport, {}).pixels);
}

TEST(RenderParallel, BandsDrawTheSinglePictureOfAStripOfEffects) {
  doc::testing::TestDoc t = testing::strip_page();
  const CanvasViewport cases[] = {
      {0, 0, 1, 1200, 500},
      {13.3, 97.1, 1.7, 1200, 500},
      {-10, -100, 0.4, 1000, 600},
      {-3, -1000, 0.13, 1000, 2000},
      {2.9, 121.4, 3.3, 1100, 480},
  };
  tbb::task_arena arena(8);
  for (const CanvasViewport& viewport : cases) {
    const std::string name = "at (" + std::to_string(viewport.x) + ", " + std::to_string(viewport.y) + ") zoom " +
                             std::to_string(viewport.zoom);
    const double reach = document_backdrop_reach(t.doc);
    const auto least = plan_bands(viewport, reach, 8);
    const auto plan = plan_page_bands(t.doc, t.page, viewport, {}, nullptr, reach, 8);
    ASSERT_TRUE(least.has_value()) << name;
    // The strip is drawn in bands, with more rows around each than the
    // background blurs read: the shadows and blurs of the frames that hold
    // them carry what those read further.
    ASSERT_TRUE(plan.has_value()) << name;
    EXPECT_EQ(plan->count, least->count) << name;
    EXPECT_GT(plan->overlap, least->overlap) << name;
    const PixelBuffer single = render_scene(t.doc, t.page, viewport, {});
    const PixelBuffer banded = arena.execute([&] { return render_parallel(t.doc, t.page, viewport, {}); });
    EXPECT_EQ(testing::differences(single, banded), "") << name;
  }
}

// The picture put together from each band of the plan drawn on its own;
// a band that draws nothing leaves its rows clear (and fails the test).
PixelBuffer banded_picture(const doc::testing::TestDoc& t, const CanvasViewport& viewport, const BandPlan& plan) {
  PixelBuffer bands = *PixelBuffer::make(viewport.width, viewport.height);
  for (std::uint32_t b = 0; b < plan.count; ++b) {
    const BandResult band = render_band(b, plan, viewport, viewport.zoom, t.doc, t.page, {});
    EXPECT_TRUE(band.pixels.has_value()) << "band " << b;
    if (!band.pixels) continue;
    for (std::uint32_t r = 0; r < band.pixels->height && band.first_row + r < bands.height; ++r)
      std::memcpy(bands.row(band.first_row + r), band.pixels->row(r), std::size_t{bands.width} * 4);
  }
  return bands;
}

TEST(RenderParallel, ColumnTilesDrawTheSinglePicture) {
  doc::testing::TestDoc t = testing::strip_page();
  struct Case {
    const char* name;
    CanvasViewport viewport;
  };
  const Case cases[] = {
      {"zoom 1", {0, 0, 1, 1200, 500}},
      {"zoom 1.7, moved", {13.3, 97.1, 1.7, 1200, 500}},
      {"zoom 0.4, approximate", {-10, -100, 0.4, 1000, 600}},
      {"zoom 0.13, approximate", {-3, -1000, 0.13, 1000, 2000}},
  };
  tbb::task_arena arena(8);
  for (const Case& c : cases) {
    const double reach = document_backdrop_reach(t.doc);
    const auto plan = plan_page_bands(t.doc, t.page, c.viewport, {}, nullptr, reach, 8);
    ASSERT_TRUE(plan.has_value()) << c.name;
    const std::vector<std::uint32_t> columns = plan_band_columns(t.doc, t.page, c.viewport, *plan, {}, 8);
    ASSERT_EQ(columns.size(), plan->count) << c.name;
    // The strip meets one or two bands, which take the pool between them.
    EXPECT_GE(*std::max_element(columns.begin(), columns.end()), 4u) << c.name;
    // The tiles give the bands' pixels (the bands themselves are checked
    // against the single picture above), and so the single picture.
    const PixelBuffer bands = banded_picture(t, c.viewport, *plan);
    const PixelBuffer tiled = arena.execute([&] { return render_parallel(t.doc, t.page, c.viewport, {}); });
    EXPECT_EQ(testing::differences(bands, tiled), "") << c.name;
    EXPECT_EQ(testing::differences(render_scene(t.doc, t.page, c.viewport, {}), tiled), "") << c.name;
  }
  // Layers spread over every band keep one tile per band; only_node too.
  const doc::testing::TestDoc busy = busy_page(700, 500);
  const CanvasViewport viewport{0, 0, 1, 700, 500};
  const auto plan = plan_bands(viewport, 0, 8);
  ASSERT_TRUE(plan.has_value());
  EXPECT_EQ(plan_band_columns(busy.doc, busy.page, viewport, *plan, {}, 8), std::vector<std::uint32_t>(plan->count, 1));
  RenderOptions alone;
  alone.only_node = t.doc.node(t.page)->children.front();
  const CanvasViewport strip{0, 0, 1, 1200, 500};
  const auto strip_plan = plan_bands(strip, 0, 8);
  ASSERT_TRUE(strip_plan.has_value());
  EXPECT_EQ(plan_band_columns(t.doc, t.page, strip, *strip_plan, alone, 8),
            std::vector<std::uint32_t>(strip_plan->count, 1));
}

// A stroked polyline of `points` points wandering over the page (`wander`),
// in the frame `parent` or on the page.
doc::NodeId add_wander(doc::testing::TestDoc& t, doc::NodeId parent, std::size_t points) {
  const std::vector<geom::Point> at = testing::wander(points);
  const doc::NodeId id = t.add(NodeType::Vector, parent, 0, 0, 600, 500);
  doc::Node& n = t.edit(id);
  n.as<doc::NodeKind::Vector>()->network = doc::VectorNetwork::from_points(at, false);
  n.fills = {};
  n.strokes = {doc::solid_paint({0.1f, 0.2f, 0.6f, 1})};
  n.stroke.mut().weight = 1.5;
  n.stroke.mut().align = doc::StrokeAlign::Center;
  return id;
}

TEST(RenderParallel, ALongPathIsDrawnInOnePieceWithTheBandsPicture) {
  // Which pages hold a long path: only a visible vector of 2^14 segments or
  // more counts, on the page or deeper.
  struct Case {
    const char* name;
    std::size_t points;
    bool in_frame;
    bool hidden;
    bool long_path;
  };
  const Case cases[] = {
      {"one segment short", kLongPathSegments, false, false, false},
      {"long enough", kLongPathSegments + 1, false, false, true},
      {"in a frame", kLongPathSegments + 1, true, false, true},
      {"hidden", kLongPathSegments + 1, false, true, false},
  };
  for (const Case& c : cases) {
    doc::testing::TestDoc t;
    const doc::NodeId parent = c.in_frame ? t.add(NodeType::Frame, t.page, 0, 0, 600, 500) : t.page;
    const doc::NodeId path = add_wander(t, parent, c.points);
    t.edit(path).visible = !c.hidden;
    EXPECT_EQ(page_has_long_path(t.doc, t.page), c.long_path) << c.name;
  }
  // One such page is rendered in one piece, with the picture its bands
  // would have drawn and the plain one of render_scene.
  doc::testing::TestDoc t;
  add_wander(t, t.page, 40'000);
  const CanvasViewport viewport{0, 0, 1, 700, 500};  // 5 bands of 100 rows on 8 threads
  const auto plan = plan_bands(viewport, 0, 8);
  ASSERT_TRUE(plan.has_value());
  EXPECT_FALSE(plan_page_bands(t.doc, t.page, viewport, {}, nullptr, 0, 8).has_value());
  const PixelBuffer bands = banded_picture(t, viewport, *plan);
  tbb::task_arena arena(8);
  const PixelBuffer whole = arena.execute([&] { return render_parallel(t.doc, t.page, viewport, {}); });
  EXPECT_EQ(testing::differences(bands, whole), "");
  EXPECT_EQ(testing::differences(render_scene(t.doc, t.page, viewport, {}), whole), "");
  // The path is drawn.
  EXPECT_NE(whole.pixels, render_scene(doc::testing::TestDoc().doc, 1, viewport, {}).pixels);
}

TEST(RenderBand, CutsItsRowsOutOfTheOverlap) {
  Page p;
  // Each row y is painted in the grey value y (rows 0 … 255).
  for (int y = 0; y < 256; ++y) p.add(NodeType::Rectangle, p.t.page, 0, y, 4, 1, {y / 255.0f, 0, 0, 1});
  const CanvasViewport viewport{0, 0, 1, 4, 256};
  const BandPlan plan{3, 86, 10};
  for (std::uint32_t i = 0; i < 3; ++i) {
    const BandResult band = render_band(i, plan, viewport, 1, p.t.doc, p.t.page, {});
    EXPECT_EQ(band.first_row, i * 86);
    ASSERT_TRUE(band.pixels.has_value());
    EXPECT_EQ(band.pixels->height, i < 2 ? 86u : 84u);
    for (std::uint32_t r = 0; r < band.pixels->height; ++r) {
      EXPECT_EQ(px(*band.pixels, 1, r)[0], band.first_row + r) << "band " << i << " row " << r;
    }
  }
}

}  // namespace
}  // namespace sketvane::render
