#include "text/text_on_path.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "text/shape_paragraphs.hpp"
#include "text/test_fonts_p.hpp"

namespace sketvane::text {
namespace {

doc::TextPath path(const std::string& d, double start = 0, bool flip = false) { return doc::TextPath{d, start, flip}; }

geom::Point apply(const Affine& t, double x, double y) {
  return {t[0] * x + t[2] * y + t[4], t[1] * x + t[3] * y + t[5]};
}

void expect_affine(const std::optional<Affine>& got, const Affine& want) {
  ASSERT_TRUE(got);
  for (std::size_t i = 0; i < 6; ++i) EXPECT_NEAR((*got)[i], want[i], 1e-9) << i;
}

TEST(TextPath, PrepareTable) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    doc::TextPath p;
    double shift;
    std::optional<double> offset;  // none: no geometry
    bool closed = false;
  };
  const Case cases[] = {
      {"start 0.5 of 200", path("M0 0 L200 0", 0.5), 0, 100},
      {"start 2 counts as 1", path("M0 0 L200 0", 2), 0, 200},
      {"NaN start counts as 0", path("M0 0 L200 0", nan), 0, 0},
      {"negative start counts as 0", path("M0 0 L200 0", -1), 0, 0},
      {"alignment shift moves the start back", path("M0 0 L200 0"), 30, -30},
      {"closed by a close element", path("M0 0 L100 0 L100 100 Z"), 0, 0, true},
      {"closed by meeting its start", path("M0 0 L100 0 L100 100 L0 0"), 0, 0, true},
      {"only the first subpath", path("M0 0 L10 0 M50 50 L500 50", 1), 0, 10},
      {"unreadable data", path("M0 0 L"), 0, std::nullopt},
      {"empty data", path(""), 0, std::nullopt},
      {"zero length", path("M5 5 L5 5"), 0, std::nullopt},
  };
  for (const Case& c : cases) {
    auto g = prepare_text_path(c.p, c.shift, 7);
    ASSERT_EQ(g.has_value(), c.offset.has_value()) << c.what;
    if (!g) continue;
    EXPECT_DOUBLE_EQ(g->offset, *c.offset) << c.what;
    EXPECT_EQ(g->closed, c.closed) << c.what;
    EXPECT_EQ(g->baseline_shift, 7) << c.what;
    EXPECT_EQ(g->points.size(), g->lengths.size()) << c.what;
  }
}

TEST(TextPath, TransformAlongAStraightPath) {
  auto g = prepare_text_path(path("M0 0 L200 0"), 0, 10);
  ASSERT_TRUE(g);
  // Along +x: only a shift, the baseline (y 10) lying on the path.
  expect_affine(g->transform_at(50, 10), {1, 0, 0, 1, 0, -10});
  // Either end is on the path; beyond it nothing.
  EXPECT_TRUE(g->transform_at(200, 10));
  EXPECT_FALSE(g->transform_at(200.5, 10));
  EXPECT_FALSE(g->transform_at(-0.5, 10));
  EXPECT_FALSE(g->transform_at(std::numeric_limits<double>::infinity(), 10));
  // A path running down turns the glyph a quarter.
  auto down = prepare_text_path(path("M0 0 L0 100"), 0, 0);
  ASSERT_TRUE(down);
  const auto t = down->transform_at(20, 0);
  expect_affine(t, {0, 1, -1, 0, 0, 0});
  const geom::Point ahead = apply(*t, 21, 0);
  EXPECT_NEAR(ahead.x, 0, 1e-9);
  EXPECT_NEAR(ahead.y, 21, 1e-9);
}

TEST(TextPath, FlipRunsBackOnTheOtherSide) {
  auto g = prepare_text_path(path("M0 0 L200 0", 0, true), 0, 10);
  ASSERT_TRUE(g);
  const auto t = g->transform_at(0, 10);
  ASSERT_TRUE(t);
  // The first point stands at the far end, turned half a turn.
  const geom::Point start = apply(*t, 0, 10);
  EXPECT_NEAR(start.x, 200, 1e-9);
  EXPECT_NEAR(start.y, 0, 1e-9);
  EXPECT_NEAR((*t)[0], -1, 1e-12);
  EXPECT_NEAR((*t)[3], -1, 1e-12);
  // A point above the baseline lands below the path.
  EXPECT_NEAR(apply(*t, 0, 5).y, 5, 1e-9);
}

TEST(TextPath, ClosedPathsWrap) {
  // A square of side 100: length 400.
  auto g = prepare_text_path(path("M0 0 L100 0 L100 100 L0 100 Z"), 0, 0);
  ASSERT_TRUE(g);
  ASSERT_TRUE(g->closed);
  const auto once = g->transform_at(50, 0);
  const auto again = g->transform_at(450, 0);
  const auto before = g->transform_at(-350, 0);
  ASSERT_TRUE(once && again && before);
  expect_affine(again, {1, 0, 0, 1, (*once)[4] - 400, (*once)[5]});
  EXPECT_NEAR(apply(*before, -350, 0).x, 50, 1e-9);
}

// The layout stage: a 50 px word on a 25 px open path.
TEST(TextPath, LayoutPlacesGlyphsAndDropsDecorations) {
  FontDatabase db;
  db.add_face(testing::load_fixture_as("outline_ink.ttf", "Inter"));
  doc::TextData t;
  t.characters = "xxxxx";
  t.style.font_size = 20;
  t.style.decoration = doc::TextDecoration::Underline;
  t.path = path("M0 0 L25 0");
  const TextLayout l = shape_paragraphs(db, t, 300.0, 300.0);
  ASSERT_TRUE(l.path);
  EXPECT_TRUE(l.decorations.empty());
  ASSERT_EQ(l.glyphs.size(), 5u);
  // Centres 5, 15, 25 lie on the path; 35 and 45 fell off its end.
  for (std::size_t i = 0; i < 3; ++i) EXPECT_NE(l.glyphs[i].transform, (Affine{0, 0, 0, 0, 0, 0})) << i;
  for (std::size_t i = 3; i < 5; ++i) EXPECT_EQ(l.glyphs[i].transform, (Affine{0, 0, 0, 0, 0, 0})) << i;
  // The baseline lies on the path.
  const geom::Point origin = apply(l.glyphs[0].transform, l.glyphs[0].x, l.glyphs[0].y);
  EXPECT_NEAR(origin.y, 0, 1e-9);
  // Centred text starts half its width earlier.
  t.align_h = doc::TextAlignH::Center;
  const TextLayout centred = shape_paragraphs(db, t, 300.0, 300.0);
  EXPECT_DOUBLE_EQ(centred.path->offset, -25);
  // Unusable path data: no glyph is kept.
  t.path = path("not a path");
  const TextLayout none = shape_paragraphs(db, t, 300.0, 300.0);
  EXPECT_FALSE(none.path);
  EXPECT_TRUE(none.glyphs.empty());
  EXPECT_TRUE(none.decorations.empty());
}

}  // namespace
}  // namespace sketvane::text
