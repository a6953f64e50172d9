#include "text/decorations.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "doc/tree/node.hpp"
#include "text/shape_paragraphs.hpp"
#include "text/test_fonts_p.hpp"

// Decoration bands laid out with outline_ink.ttf (make_outline_fonts.py)
// standing in for the default family: advances 0.5 em, ascent 0.8 em,
// descent 0.2 em, underline at -0.1 em and 0.05 em thick, strikeout at
// 0.3 em; "x" has no ink below the baseline, "g" reaches 0.2 em below it.
// At 20 px a glyph is 10 px wide, the line 20 px tall, the baseline at 16.

namespace sketvane::text {
namespace {

using doc::TextData;

FontDatabase ink_db() {
  FontDatabase db;
  db.add_face(testing::load_fixture_as("outline_ink.ttf", "Inter"));
  return db;
}

TextData underlined(const std::string& characters, double size = 20) {
  TextData t;
  t.characters = characters;
  t.style.font_size = size;
  t.style.decoration = doc::TextDecoration::Underline;
  return t;
}

TextLayout lay(const TextData& t) {
  auto db = ink_db();
  return shape_paragraphs(db, t, std::nullopt, std::nullopt);
}

using Rect = std::array<double, 4>;

std::vector<Rect> rects(const TextLayout& l) {
  std::vector<Rect> out;
  for (const auto& d : l.decorations) out.push_back(d.rect);
  return out;
}

TEST(Decorations, BandPlacementTable) {
  struct Case {
    const char* what;
    double size;
    doc::TextDecoration decoration;
    std::optional<doc::DecorationLook> look;
    double top;        // below the baseline
    double thickness;
  };
  auto look = [](doc::LineHeight thickness, doc::LineHeight offset) {
    doc::DecorationLook l;
    l.thickness = thickness;
    l.offset = offset;
    return l;
  };
  using Px = doc::LineHeight::Pixels;
  using Pc = doc::LineHeight::Percent;
  const doc::LineHeight automatic{};
  const Case cases[] = {
      // t = 0.05 em = 1; top = baseline + 0.1 em - t / 2.
      {"font underline", 20, doc::TextDecoration::Underline, std::nullopt, 1.5, 1},
      {"font strikethrough", 20, doc::TextDecoration::Strikethrough, std::nullopt, -6.5, 1},
      {"thickness 200 % at 10 px clamps to the size", 10, doc::TextDecoration::Underline,
       look({Pc{200}}, automatic), 1 - 5, 10},
      {"thickness 0 px clamps to 0.1", 10, doc::TextDecoration::Underline, look({Px{0}}, automatic), 0.95, 0.1},
      {"thin font thickness is at least 0.5", 4, doc::TextDecoration::Underline, std::nullopt, 0.4 - 0.25, 0.5},
      {"offset 50 px at 10 px clamps to 10 below", 10, doc::TextDecoration::Underline, look(automatic, {Px{50}}),
       10, 0.5},
      {"offset -3 px", 20, doc::TextDecoration::Underline, look(automatic, {Px{-3}}), -3, 1},
      {"offset 10 %", 20, doc::TextDecoration::Underline, look(automatic, {Pc{10}}), 2, 1},
      {"non-finite offset counts as 0", 20, doc::TextDecoration::Underline, look(automatic, {Px{NAN}}), 0, 1},
      {"strikethrough ignores the offset", 20, doc::TextDecoration::Strikethrough, look(automatic, {Px{5}}), -6.5,
       1},
  };
  for (const Case& c : cases) {
    TextData t = underlined("xx", c.size);
    t.style.decoration = c.decoration;
    t.style.decoration_look = c.look;
    const TextLayout l = lay(t);
    ASSERT_EQ(l.decorations.size(), 1u) << c.what;
    const DecorationLine& d = l.decorations[0];
    const double baseline = l.lines[0].baseline;
    EXPECT_NEAR(d.rect[1] - baseline, c.top, 1e-9) << c.what;
    EXPECT_NEAR(d.rect[3] - d.rect[1], c.thickness, 1e-9) << c.what;
    EXPECT_NEAR(d.thickness, c.thickness, 1e-12) << c.what;
    EXPECT_EQ(d.rect[0], 0) << c.what;
    EXPECT_NEAR(d.rect[2], c.size, 1e-9) << c.what;
    EXPECT_EQ(d.look, 0) << c.what;
  }
}

TEST(Decorations, FirstCaseByHand) {
  const TextLayout l = lay(underlined("xx"));
  EXPECT_EQ(l.lines[0].baseline, 16);
  EXPECT_THAT(rects(l), ::testing::ElementsAre(Rect{0, 17.5, 20, 18.5}));
}

TEST(Decorations, RunsFollowStylesNotWords) {
  // One style across a space: one band over both words.
  EXPECT_THAT(rects(lay(underlined("xx xx"))), ::testing::ElementsAre(Rect{0, 17.5, 50, 18.5}));
  // A style change inside a word splits the band.
  TextData t = underlined("xxxx");
  doc::TextStyle other = t.style;
  other.fills = std::vector<doc::Paint>{doc::solid_paint({0, 0, 1, 1})};
  t.runs.push_back({2, 4, other});
  EXPECT_THAT(rects(lay(t)), ::testing::ElementsAre(Rect{0, 17.5, 20, 18.5}, Rect{20, 17.5, 40, 18.5}));
  // Without a decoration nothing is made.
  TextData plain = underlined("xx");
  plain.style.decoration = doc::TextDecoration::None;
  EXPECT_TRUE(lay(plain).decorations.empty());
}

TEST(Decorations, SkipInkCutsAroundDescenders) {
  TextData t = underlined("xgx xg");
  doc::DecorationLook look;
  look.skip_ink = true;
  t.style.decoration_look = look;
  // The band is 17.5..18.5, searched 17..19; each g (ink 1..9 px into its
  // cell, down to baseline + 4) leaves a gap one pixel wider on each side.
  EXPECT_THAT(rects(lay(t)), ::testing::ElementsAre(Rect{0, 17.5, 10, 18.5}, Rect{20, 17.5, 50, 18.5}));
  // Pieces of 0.5 px or less are dropped: nothing is left under a lone g.
  EXPECT_TRUE(rects(lay([&] {
                TextData g = t;
                g.characters = "g";
                return g;
              }())).empty());
  // A strikethrough never skips ink.
  t.style.decoration = doc::TextDecoration::Strikethrough;
  EXPECT_EQ(lay(t).decorations.size(), 1u);
}

TEST(Decorations, WavyBandsAreTallerByTheirAmplitude) {
  TextData t = underlined("xx");
  doc::DecorationLook look;
  look.style = doc::DecorationStyle::Wavy;
  t.style.decoration_look = look;
  const TextLayout l = lay(t);
  ASSERT_EQ(l.decorations.size(), 1u);
  // t = 1: 2 × (0.75 + 0.5) more than the thickness.
  EXPECT_DOUBLE_EQ(l.decorations[0].rect[3] - l.decorations[0].rect[1], 1 + 2.5);
  EXPECT_EQ(l.decorations[0].look, 2);
  EXPECT_EQ(l.decorations[0].thickness, 1);
}

TEST(Decorations, ColouredLooksGetSharedStyles) {
  // Base style underlined in half-transparent red; a middle run without a
  // decoration; the base style again at the end.
  TextData t = underlined("xxxxxx");
  t.style.fills = std::vector<doc::Paint>{doc::solid_paint({0, 0, 0, 1})};
  doc::DecorationLook look;
  look.color = doc::Color{1, 0, 0, 0.5f};
  t.style.decoration_look = look;
  doc::TextStyle plain = t.style;
  plain.decoration = doc::TextDecoration::None;
  t.runs.push_back({2, 4, plain});
  const TextLayout l = lay(t);
  ASSERT_EQ(l.styles.size(), 3u);
  ASSERT_EQ(l.decorations.size(), 2u);
  EXPECT_EQ(l.decorations[0].style, 2u);
  EXPECT_EQ(l.decorations[1].style, 2u);
  doc::Paint red = doc::solid_paint({1, 0, 0, 1});
  red.opacity = 0.5f;
  EXPECT_EQ(l.styles[2].fills, std::vector<doc::Paint>{red});
  // The copy keeps every other field of its run style.
  doc::TextStyle expect = l.styles[0];
  expect.fills = l.styles[2].fills;
  EXPECT_EQ(l.styles[2], expect);
}

// ---- paths ----

std::vector<geom::Point> moves(const geom::BezierPath& p) {
  std::vector<geom::Point> out;
  for (const auto& el : p.elements) {
    if (const auto* m = std::get_if<geom::MoveTo>(&el)) out.push_back(m->p);
  }
  return out;
}

TEST(DecorationPath, SolidIsItsRectangle) {
  const DecorationLine d{{1, 2, 11, 3}, 0, 0.001, 0};
  geom::BezierPath want;
  want.move_to({1, 2});
  want.line_to({11, 2});
  want.line_to({11, 3});
  want.line_to({1, 3});
  want.close_path();
  EXPECT_EQ(decoration_path(d), want);
}

TEST(DecorationPath, DotsTable) {
  struct Case {
    const char* what;
    double x1;
    double thickness;
    std::size_t dots;
    double first_right;  // where the first circle starts: its rightmost point
  };
  const Case cases[] = {
      {"10 px at thickness 2: centres 1, 5, 9", 10, 2, 3, 2},
      {"shorter than one dot still draws one", 0.5, 2, 1, 2},
      {"no thickness draws at 0.01", 0.0, 0, 1, 0.01},
      {"capped", 1e9, 1, kMaxDecorationPieces, 1},
  };
  for (const Case& c : cases) {
    const auto p = decoration_path({{0, 4, c.x1, 6}, 0, c.thickness, 1});
    const auto starts = moves(p);
    ASSERT_EQ(starts.size(), c.dots) << c.what;
    EXPECT_DOUBLE_EQ(starts[0].x, c.first_right) << c.what;
    EXPECT_DOUBLE_EQ(starts[0].y, 5) << c.what;
  }
  const auto three = moves(decoration_path({{0, 4, 10, 6}, 0, 2, 1}));
  EXPECT_DOUBLE_EQ(three[1].x, 6);
  EXPECT_DOUBLE_EQ(three[2].x, 10);
}

TEST(DecorationPath, DotsAreCubicCircles) {
  // Four quarter arcs for ordinary dots.
  const auto small = decoration_path({{0, 0, 1, 2}, 0, 2, 1});
  ASSERT_EQ(small.size(), 6u);
  const auto& q = std::get<geom::CurveTo>(small.elements[1]);
  EXPECT_NEAR(q.c1.x, 2, 1e-12);
  EXPECT_NEAR(q.c1.y, 1 + 0.551915024494, 1e-12);
  EXPECT_NEAR(q.p.x, 1, 1e-12);
  EXPECT_NEAR(q.p.y, 2, 1e-12);
  // A dot of radius 300 needs five arcs to stay within 0.05 px.
  const auto huge = decoration_path({{0, 0, 1, 600}, 0, 600, 1});
  EXPECT_EQ(huge.size(), 7u);
}

TEST(DecorationPath, WavyBandFollowsTheSine) {
  // t = 1: amplitude 1.25, wavelength 7.5; 15 px take 16 steps.
  const auto p = decoration_path({{0, 0, 15, 4}, 0, 1, 2});
  ASSERT_EQ(p.size(), 1u + 16 + 17 + 1);
  EXPECT_EQ(p.elements[0], geom::PathEl(geom::MoveTo{{0, 1.5}}));
  // Step 2 is x 1.875, a quarter wavelength: the crest, the amplitude past
  // the centre line (y down).
  const auto& crest = std::get<geom::LineTo>(p.elements[2]).p;
  EXPECT_DOUBLE_EQ(crest.x, 1.875);
  EXPECT_NEAR(crest.y, 2 + 1.25 - 0.5, 1e-12);
  // Back along the lower edge, ending under the start.
  EXPECT_EQ(p.elements[33], geom::PathEl(geom::LineTo{{0, 2.5}}));
  // Never fewer than 2 steps, never more than the cap.
  EXPECT_EQ(decoration_path({{0, 0, 0, 4}, 0, 1, 2}).size(), 1u + 2 + 3 + 1);
  EXPECT_EQ(decoration_path({{0, 0, 1e12, 4}, 0, 1, 2}).size(), 1u + kMaxDecorationPieces * 2 + 1 + 1);
}

}  // namespace
}  // namespace sketvane::text
