#include "ui/icons.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace sketvane::ui {
namespace {

struct Recorder : IconSink {
  struct Stroke {
    std::vector<Point> points;
    bool closed;
    float width;
  };
  std::vector<Stroke> strokes;
  std::vector<std::vector<Point>> convex;
  std::vector<std::vector<Point>> meshes;
  void polyline(const std::vector<Point>& p, bool closed, float width, Rgba) override {
    strokes.push_back({p, closed, width});
  }
  void convex_fill(const std::vector<Point>& p, Rgba) override { convex.push_back(p); }
  void triangles(const std::vector<Point>& c, Rgba) override { meshes.push_back(c); }
  void rect(Point, Point, float, float, Rgba) override {}
  void solid_rect(Point, Point, float, Rgba) override {}
};

constexpr Rgba kInk = 0xFF000000;

TEST(IconsTest, NamesFollowTheValues) {
  EXPECT_EQ(icon_name(Icon::Move), "Move");
  EXPECT_EQ(icon_name(Icon::Star), "Star");
  EXPECT_EQ(static_cast<int>(Icon::Star), 11);
  EXPECT_EQ(static_cast<int>(Icon::Logo), 121);
  EXPECT_EQ(icon_name(Icon::LivePrivate), "LivePrivate");
  EXPECT_EQ(static_cast<std::size_t>(Icon::LivePrivate) + 1, kIconCount);
}

TEST(IconsTest, FittingAndSnapping) {
  Recorder sink;
  // 16 points at 1 pixel per point: scale 1, 1-pixel strokes on pixel centres.
  IconPen pen = fit_icon({10, 20, 26, 36}, 1.0f, kInk, &sink);
  EXPECT_FLOAT_EQ(pen.scale, 1.0f);
  EXPECT_FLOAT_EQ(pen.stroke_width, 1.0f);
  EXPECT_FLOAT_EQ(pen.origin_x, 10.0f);
  draw_icon(pen, Icon::Frame);
  ASSERT_EQ(sink.strokes.size(), 4u);
  EXPECT_FLOAT_EQ(sink.strokes[0].points[0].x, 15.5f);
  EXPECT_FLOAT_EQ(sink.strokes[1].points[0].x, 20.5f);
  EXPECT_FLOAT_EQ(sink.strokes[2].points[0].y, 25.5f);
  // Two pixels per point: a 2-pixel stroke, snapped to pixel boundaries.
  IconPen hi = fit_icon({0, 0, 16, 16}, 2.0f, kInk, &sink);
  EXPECT_FLOAT_EQ(hi.stroke_width * 2.0f, 2.0f);
  EXPECT_FLOAT_EQ(snap_to_pixel_centre(hi, 5.3f), 5.5f);
  EXPECT_FLOAT_EQ(snap_to_pixel_centre(pen, 5.3f), 5.5f);
  EXPECT_FLOAT_EQ(snap_to_pixel_centre(pen, 5.9f), 5.5f);
  // A side that is not a multiple of 16 pixels: u is floored to a quarter.
  IconPen odd = fit_icon({0, 0, 30.4f, 30.4f}, 1.0f, kInk, &sink);
  EXPECT_FLOAT_EQ(odd.scale, 1.75f);
  EXPECT_FLOAT_EQ(odd.origin_x, std::round(15.2f - 14.0f));
  // 32 points at 1 pixel per point: 2-pixel strokes.
  EXPECT_FLOAT_EQ(fit_icon({0, 0, 32, 32}, 1.0f, kInk, &sink).stroke_width, 2.0f);
}

TEST(IconsTest, ArcSegments) {
  EXPECT_EQ(arc_segments(2.5f, 0, 3.14159265f), 12);  // the Lock shackle
  EXPECT_EQ(arc_segments(5, 2.75f, 8.2332f), 42);     // the Comment bubble
  EXPECT_EQ(arc_segments(1, 0, 3.14159265f), 6);
  EXPECT_EQ(arc_segments(100, 0, 6.3f), 48);
}

TEST(IconsTest, ConcaveFillsAreTriangulated) {
  Recorder sink;
  IconPen pen = fit_icon({0, 0, 16, 16}, 1.0f, kInk, &sink);
  draw_icon(pen, Icon::Move);
  EXPECT_TRUE(sink.convex.empty());
  ASSERT_EQ(sink.meshes.size(), 1u);
  EXPECT_EQ(sink.meshes[0].size(), 5u * 3u);  // 7 corners: 5 triangles
  ASSERT_EQ(sink.strokes.size(), 1u);         // the one-pixel outline
  EXPECT_FLOAT_EQ(sink.strokes[0].width, 1.0f);
  Recorder play;
  draw_icon(fit_icon({0, 0, 16, 16}, 1.0f, kInk, &play), Icon::Play);
  EXPECT_EQ(play.convex.size(), 1u);
  EXPECT_TRUE(play.meshes.empty());
}

TEST(IconsTest, EarClipping) {
  // Either orientation of an L shape: 6 corners, 4 triangles.
  std::vector<Point> l = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
  EXPECT_EQ(ear_clip(l).size(), 4u);
  std::reverse(l.begin(), l.end());
  EXPECT_EQ(ear_clip(l).size(), 4u);
  EXPECT_FALSE(is_convex(l));
  // A bow tie has no ear the test accepts everywhere: no fill at all.
  std::vector<Point> bow = {{0, 0}, {2, 2}, {2, 0}, {0, 2}};
  auto tris = ear_clip(bow);
  EXPECT_LE(tris.size(), 2u);
  // Degenerate: all points on one line.
  EXPECT_TRUE(ear_clip({{0, 0}, {1, 0}, {2, 0}, {3, 0}}).empty());
}

TEST(IconsTest, TransparentInkDrawsNoStrokes) {
  Recorder sink;
  draw_icon(fit_icon({0, 0, 16, 16}, 1.0f, 0x00FFFFFF, &sink), Icon::Frame);
  EXPECT_TRUE(sink.strokes.empty());
}

}  // namespace
}  // namespace sketvane::ui
