#include "text/outlines.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "geom/bezier_path.hpp"
#include "text/decorations.hpp"
#include "text/layout_text.hpp"
#include "text/test_fonts_p.hpp"
#include "text/variation_coords.hpp"

// Outlines of the synthetic faces of tests/data/text/make_outline_fonts.py,
// whose points are written down there (1000 units per em).

namespace sketvane::text {
namespace {

using geom::BezierPath;
using geom::Point;

BezierPath path_of(std::initializer_list<geom::PathEl> els) { return BezierPath{els}; }

VariationCoords coords(std::vector<int> values) { return std::make_shared<const std::vector<int>>(std::move(values)); }

std::uint32_t glyph(const FontFace& face, char32_t c) { return face.charmap.at(c); }

TEST(GlyphPath, TrueTypeLinesAndQuadraticsInFontUnitsYDown) {
  auto face = testing::load_fixture("outline_var.ttf");
  ASSERT_TRUE(face);
  // The box (100, 0)-(500, 600): y negated, closed back to its start.
  EXPECT_EQ(*glyph_path(*face, glyph(*face, U'A'), default_coords()),
            path_of({geom::MoveTo{{100, 0}}, geom::LineTo{{100, -600}}, geom::LineTo{{500, -600}},
                     geom::LineTo{{500, 0}}, geom::LineTo{{100, 0}}, geom::ClosePath{}}));
  // The arch: one quadratic.
  const BezierPath arch = *glyph_path(*face, glyph(*face, U'B'), default_coords());
  ASSERT_GE(arch.size(), 2u);
  EXPECT_EQ(arch.elements[0], geom::PathEl(geom::MoveTo{{100, 0}}));
  EXPECT_EQ(arch.elements[1], geom::PathEl(geom::QuadTo{{300, -600}, {500, 0}}));
  EXPECT_EQ(arch.elements.back(), geom::PathEl(geom::ClosePath{}));
}

TEST(GlyphPath, CffCubics) {
  auto face = testing::load_fixture("outline_cff.otf");
  ASSERT_TRUE(face);
  const BezierPath c = *glyph_path(*face, glyph(*face, U'C'), default_coords());
  ASSERT_GE(c.size(), 3u);
  EXPECT_EQ(c.elements[0], geom::PathEl(geom::MoveTo{{0, 0}}));
  EXPECT_EQ(c.elements[1], geom::PathEl(geom::CurveTo{{0, -100}, {100, -200}, {200, -200}}));
  EXPECT_EQ(c.elements[2], geom::PathEl(geom::LineTo{{200, 0}}));
}

TEST(GlyphPath, VariationCoordinatesMoveThePoints) {
  auto face = testing::load_fixture("outline_var.ttf");
  ASSERT_TRUE(face);
  const std::uint32_t a = glyph(*face, U'A');
  // wght 900 is the axis maximum (+1.0, 16384 in 2.14): the right edge
  // moves 200 units; halfway (650) 100 units.
  doc::TextStyle style;
  style.variations = {{"wght", 900}};
  const VariationCoords heavy = normalized_coords(*face, variation_coords(*face, style));
  ASSERT_EQ(*heavy, std::vector<int>{16384});
  EXPECT_EQ(glyph_path(*face, a, heavy)->elements[2], geom::PathEl(geom::LineTo{{700, -600}}));
  EXPECT_EQ(glyph_path(*face, a, coords({8192}))->elements[2], geom::PathEl(geom::LineTo{{600, -600}}));
  // Points that the variation does not move stay put.
  EXPECT_EQ(glyph_path(*face, a, heavy)->elements[1], geom::PathEl(geom::LineTo{{100, -600}}));
}

TEST(GlyphPath, CacheSharesEqualKeysAndKeepsZerosApart) {
  auto face = testing::load_fixture("outline_var.ttf");
  ASSERT_TRUE(face);
  const std::uint32_t a = glyph(*face, U'A');
  const auto first = glyph_path(*face, a, coords({4000}));
  // An equal list in another object: the stored outline, not a new drawing.
  EXPECT_EQ(glyph_path(*face, a, coords({4000})).get(), first.get());
  EXPECT_EQ(face->outline_cache.size(), 1u);
  // All-zero coordinates draw the default instance under their own key.
  const auto plain = glyph_path(*face, a, default_coords());
  const auto zeros = glyph_path(*face, a, coords({0}));
  EXPECT_EQ(*zeros, *plain);
  EXPECT_NE(zeros.get(), plain.get());
  EXPECT_EQ(face->outline_cache.size(), 3u);
  // A null list is the empty list.
  EXPECT_EQ(glyph_path(*face, a, nullptr).get(), plain.get());
  // A glyph the face does not have: an empty outline.
  EXPECT_TRUE(glyph_path(*face, 999, default_coords())->empty());
}

TEST(GlyphPath, CacheEmptiesPastItsLimit) {
  GlyphOutlineCache cache;
  auto outline = std::make_shared<const BezierPath>();
  for (std::uint32_t g = 0; g <= GlyphOutlineCache::kLimit; ++g) cache.store(g, nullptr, outline);
  EXPECT_EQ(cache.size(), GlyphOutlineCache::kLimit + 1);
  cache.store(GlyphOutlineCache::kLimit + 1, nullptr, outline);
  EXPECT_EQ(cache.size(), 1u);
  EXPECT_TRUE(cache.find(GlyphOutlineCache::kLimit + 1, nullptr));
  EXPECT_FALSE(cache.find(0, nullptr));
}

TEST(GlyphPath, ThreadsShareOneFace) {
  auto face = testing::load_fixture("outline_var.ttf");
  ASSERT_TRUE(face);
  const std::uint32_t a = glyph(*face, U'A');
  const BezierPath want = *glyph_path(*face, a, coords({100}));
  std::vector<std::thread> threads;
  std::atomic<int> wrong{0};
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int k = 0; k < 200; ++k) {
        // Every thread misses on some keys of its own and hits shared ones.
        (void)glyph_path(*face, a, coords({t * 1000 + k}));
        if (*glyph_path(*face, a, coords({100})) != want) ++wrong;
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(wrong.load(), 0);
}

LayoutGlyph placed(const FontFacePtr& face, char32_t c, double x, double y, double size) {
  LayoutGlyph g;
  g.shaped_with = GlyphFace(face, default_coords());
  g.glyph_id = glyph(*face, c);
  g.x = x;
  g.y = y;
  g.size = size;
  g.advance = 0.6 * size;
  g.start = 0;
  g.end = 1;
  return g;
}

TEST(GlyphOutline, ScalesMovesAndPlaces) {
  auto face = testing::load_fixture("outline_var.ttf");
  ASSERT_TRUE(face);
  // 10 px: 1 unit is 0.01 px; the box's corner (100, 0) lands at pen + (1, 0).
  LayoutGlyph g = placed(face, U'A', 5, 20, 10);
  BezierPath p = glyph_outline(g);
  EXPECT_EQ(p.elements[0], geom::PathEl(geom::MoveTo{{6, 20}}));
  EXPECT_EQ(p.elements[2], geom::PathEl(geom::LineTo{{10, 14}}));
  // A quarter turn then a shift: (u, v) -> (-v + 100, u).
  g.transform = {0, 1, -1, 0, 100, 0};
  p = glyph_outline(g);
  EXPECT_EQ(p.elements[0], geom::PathEl(geom::MoveTo{{80, 6}}));
  EXPECT_EQ(p.elements[2], geom::PathEl(geom::LineTo{{86, 10}}));
  // Off the end of a text path: not drawn at all.
  g.transform = {0, 0, 0, 0, 0, 0};
  EXPECT_TRUE(glyph_outline(g).empty());
}

TEST(TextOutline, GlyphsThenDecorations) {
  auto face = testing::load_fixture("outline_var.ttf");
  ASSERT_TRUE(face);
  TextLayout l;
  l.glyphs = {placed(face, U'A', 0, 10, 10), placed(face, U'B', 6, 10, 10)};
  l.decorations.push_back({{0, 11, 12, 12}, 0, 1, 0});
  const BezierPath all = text_outline(l);
  BezierPath want = glyph_outline(l.glyphs[0]);
  for (const auto& el : glyph_outline(l.glyphs[1]).elements) want.elements.push_back(el);
  for (const auto& el : decoration_path(l.decorations[0]).elements) want.elements.push_back(el);
  EXPECT_EQ(all, want);
}

TEST(InkBounds, GlyphBoxesLinesAndDecorations) {
  auto face = testing::load_fixture("outline_var.ttf");
  ASSERT_TRUE(face);
  TextLayout l;
  EXPECT_EQ(layout_ink_bounds(l), std::nullopt);
  l.lines.push_back(LayoutLine{.glyph_start = 0, .glyph_end = 1, .top = 2, .height = 12});
  l.glyphs = {placed(face, U'A', 4, 10, 10)};
  // The advance box (4..10) and the line (2..14), grown by half the size.
  EXPECT_EQ(layout_ink_bounds(l), (geom::Bounds{-1, -3, 15, 19}));
  // A decoration band reaching further; one with a NaN start is passed over.
  l.decorations.push_back({{0, 16, 30, 21}, 0, 1, 0});
  l.decorations.push_back({{NAN, 0, 500, 500}, 0, 1, 0});
  EXPECT_EQ(layout_ink_bounds(l), (geom::Bounds{-1, -3, 30, 21}));
  // A line whose range does not fit the glyphs adds nothing.
  l.decorations.clear();
  l.lines[0].glyph_end = 4;
  EXPECT_EQ(layout_ink_bounds(l), std::nullopt);
}

TEST(TextNodeOutline, FollowsTheLayerAndItsAlignment) {
  const auto rect = doc::Node::make(1, doc::NodeKind::of_type(doc::NodeType::Rectangle), "Box", 10, 10);
  EXPECT_EQ(text_node_outline(rect), std::nullopt);
  auto node = doc::Node::make(2, doc::NodeKind::of_type(doc::NodeType::Text), "Text", 200, 100);
  auto* text = node.as<doc::NodeKind::Text>();
  ASSERT_TRUE(text);
  text->characters = "Hi";
  text->style.font_family = "Liberation Sans";
  text->style.font_size = 20;
  text->auto_resize = doc::TextAutoResize::None;
  text->align_v = doc::TextAlignV::Bottom;
  auto laid = layout_text_node(node);
  ASSERT_TRUE(laid);
  const auto outline = text_node_outline(node);
  ASSERT_TRUE(outline);
  ASSERT_FALSE(outline->empty());
  const double offset = 100 - laid->first->height;
  EXPECT_EQ(*outline, geom::map_points(text_outline(*laid->first),
                                       [&](Point p) { return Point{p.x, p.y + offset}; }));
}

}  // namespace
}  // namespace sketvane::text
