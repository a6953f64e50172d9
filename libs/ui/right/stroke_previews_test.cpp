#include "ui/right/stroke_previews.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace sketvane::ui {
namespace {

constexpr Rect kBox{100, 20, 164, 30};  // 64 × 10, cy 25

TEST(WidthProfilePreview, BandEdges) {
  // No profile: half the height, across the full width.
  ProfileBand band = width_profile_band(kBox, nullptr);
  EXPECT_EQ(band.top.front(), (PreviewPoint{100, 22.5f}));
  EXPECT_EQ(band.bottom.back(), (PreviewPoint{164, 27.5f}));
  EXPECT_EQ(band.top[20].x, 132.0f);

  // Falling to nothing still leaves half a point each side.
  const doc::WidthProfile wedge{{{0, 1, 0}, {1, 0, 0}}};
  band = width_profile_band(kBox, &wedge);
  EXPECT_EQ(band.top.front().y, 20.0f) << "the widest point reaches the edge";
  EXPECT_EQ(band.top.back().y, 24.5f);
  EXPECT_EQ(band.bottom.back().y, 25.5f);

  // The right side of scale 2 and bias 0.5 is 3 wide: it touches the bottom.
  const doc::WidthProfile leaning{{{0, 2, 0.5}, {1, 2, 0.5}}};
  band = width_profile_band(kBox, &leaning);
  EXPECT_FLOAT_EQ(band.bottom[10].y, 30.0f);
  EXPECT_FLOAT_EQ(band.top[10].y, 25.0f - 5.0f / 3.0f);
  EXPECT_NE(25.0f - band.top[10].y, band.bottom[10].y - 25.0f) << "one-sided: not symmetric";

  // A profile of no width at all keeps the least band.
  const doc::WidthProfile flat{{{0, 0, 0}, {1, 0, 0}}};
  band = width_profile_band(kBox, &flat);
  EXPECT_EQ(band.top[5].y, 24.5f);
  EXPECT_EQ(band.bottom[5].y, 25.5f);
}

TEST(StrokeCapPreview, TableOfCaps) {
  const Rect row{0, 0, 200, 26};  // tips at 186 (end) and 142 (start), cy 13
  using S = CapPicture::Shape;
  struct Case {
    doc::StrokeCap cap;
    bool start;
    float from, to, width;
    S shape;
    PreviewPoint first;  // the disc's centre or the first point
  };
  const Case cases[] = {
      {doc::StrokeCap::None, false, 142, 186, 4, S::None, {}},
      {doc::StrokeCap::Round, false, 142, 184, 4, S::Disc, {184, 13}},
      {doc::StrokeCap::Square, false, 142, 188, 4, S::None, {}},
      {doc::StrokeCap::Square, true, 186, 140, 4, S::None, {}},
      {doc::StrokeCap::LineArrow, false, 142, 186, 1.5f, S::Open, {180.5f, 7.5f}},
      {doc::StrokeCap::TriangleArrow, false, 142, 179, 1.5f, S::Filled, {186, 13}},
      {doc::StrokeCap::TriangleArrow, true, 186, 149, 1.5f, S::Filled, {142, 13}},
      {doc::StrokeCap::ReversedTriangle, false, 142, 178, 1.5f, S::Filled, {178, 13}},
      {doc::StrokeCap::CircleFilled, false, 142, 182, 1.5f, S::Disc, {182, 13}},
      {doc::StrokeCap::DiamondFilled, true, 186, 147, 1.5f, S::Filled, {142, 13}},
  };
  for (const Case& c : cases) {
    const CapPicture p = stroke_cap_picture(row, c.cap, c.start);
    const std::string name = std::to_string(static_cast<int>(c.cap)) + (c.start ? " start" : " end");
    EXPECT_EQ(p.line_from, c.from) << name;
    EXPECT_EQ(p.line_to, c.to) << name;
    EXPECT_EQ(p.y, 13.0f) << name;
    EXPECT_EQ(p.line_width, c.width) << name;
    EXPECT_EQ(p.shape, c.shape) << name;
    if (c.shape == S::Disc) { EXPECT_EQ(p.centre, c.first) << name; }
    if (c.shape == S::Open || c.shape == S::Filled) {
      ASSERT_FALSE(p.points.empty()) << name;
      EXPECT_EQ(p.points.front(), c.first) << name;
      EXPECT_LE(p.points.size(), 4u) << name;
    }
  }
  // The round cap's disc reaches the tip.
  const CapPicture round = stroke_cap_picture(row, doc::StrokeCap::Round, false);
  EXPECT_EQ(round.centre.x + round.radius, 186.0f);
  // The start's triangle points left, tip at max x − 58.
  const CapPicture left = stroke_cap_picture(row, doc::StrokeCap::TriangleArrow, true);
  EXPECT_LT(left.points[0].x, left.points[1].x);
}

TEST(BrushPreview, OutlinesInsideTheirBox) {
  EXPECT_TRUE(brush_outlines(kBox, "no such brush").empty());
  EXPECT_TRUE(brush_outlines(kBox, "").empty());
  for (const std::string_view preset : {"taper", "ink", "ribbon", "bristle", "dots", "stars", "confetti", "leaves"}) {
    const auto outlines = brush_outlines(kBox, preset);
    ASSERT_FALSE(outlines.empty()) << preset;
    float min_x = 1e9f, max_x = -1e9f, min_y = 1e9f, max_y = -1e9f;
    for (const auto& line : outlines) {
      for (const PreviewPoint& p : line) {
        min_x = std::min(min_x, p.x), max_x = std::max(max_x, p.x);
        min_y = std::min(min_y, p.y), max_y = std::max(max_y, p.y);
      }
    }
    // Stamps may reach a little past the ends and the stroke's width.
    EXPECT_GT(min_x, kBox.min_x - 12) << preset;
    EXPECT_LT(max_x, kBox.max_x + 12) << preset;
    EXPECT_GT(min_y, kBox.min_y - 12) << preset;
    EXPECT_LT(max_y, kBox.max_y + 12) << preset;
    EXPECT_LT(min_x, 132.0f) << preset << " spans the box";
    EXPECT_GT(max_x, 132.0f) << preset;
  }
}

}  // namespace
}  // namespace sketvane::ui
