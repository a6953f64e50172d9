#include "ui/icons.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "ui/icon_gallery.hpp"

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


// Everything an icon draws as the extents of its ink: each point grown by
// half the stroke it carries, and a fingerprint of the whole drawing.
struct InkRecorder : IconSink {
  float min_x = 1e9f, min_y = 1e9f, max_x = -1e9f, max_y = -1e9f;
  std::size_t shapes = 0;
  std::vector<float> fingerprint;
  float shortest_segment = 1e9f;
  void add(Point p, float half) {
    min_x = std::min(min_x, p.x - half);
    min_y = std::min(min_y, p.y - half);
    max_x = std::max(max_x, p.x + half);
    max_y = std::max(max_y, p.y + half);
    fingerprint.push_back(p.x);
    fingerprint.push_back(p.y);
  }
  void polyline(const std::vector<Point>& p, bool closed, float width, Rgba) override {
    ++shapes;
    fingerprint.push_back(closed ? -1.0f : -2.0f);
    for (auto q : p) add(q, width / 2);
    for (std::size_t i = 0; i + 1 < p.size() + (closed ? 1 : 0); ++i) {
      const Point a = p[i], b = p[(i + 1) % p.size()];
      shortest_segment = std::min(shortest_segment, std::hypot(a.x - b.x, a.y - b.y));
    }
  }
  void convex_fill(const std::vector<Point>& p, Rgba) override {
    ++shapes;
    fingerprint.push_back(-5.0f);
    for (auto q : p) add(q, 0);
  }
  void triangles(const std::vector<Point>& c, Rgba) override {
    ++shapes;
    fingerprint.push_back(-6.0f);
    for (auto q : c) add(q, 0);
  }
  void rect(Point a, Point b, float radius, float width, Rgba) override {
    ++shapes;
    fingerprint.push_back(-3.0f - radius);
    add(a, width / 2);
    add(b, width / 2);
  }
  void solid_rect(Point a, Point b, float radius, Rgba) override {
    ++shapes;
    fingerprint.push_back(-4.0f - radius);
    add(a, 0);
    add(b, 0);
  }
};

TEST(IconsTest, EveryIconHasADrawingInsideItsBox) {
  // Sizes the editor uses, at one and two pixels per point. Snapping may
  // move an edge by up to one pixel; at 16 points and 1 pixel per point it
  // moves nothing, so there the ink must stay inside the grid exactly.
  struct Case {
    float side, pixels_per_point, slack_pixels;
  };
  const Case cases[] = {{16, 1, 0}, {12, 1, 1}, {24, 1, 1}, {32, 1, 1}, {16, 2, 1}, {20, 1.5f, 1}};
  for (std::size_t i = 0; i < kIconCount; ++i) {
    const auto icon = static_cast<Icon>(i);
    EXPECT_TRUE(icon_has_drawing(icon)) << icon_name(icon);
    for (const Case& c : cases) {
      InkRecorder ink;
      const IconPen pen = fit_icon({0, 0, c.side, c.side}, c.pixels_per_point, kInk, &ink);
      draw_icon(pen, icon);
      const float slack = c.slack_pixels * pen.pixel + 1e-3f;
      const float far = pen.origin_x + 16 * pen.scale;
      SCOPED_TRACE(std::string(icon_name(icon)) + " at " + std::to_string(c.side) + " points");
      ASSERT_GT(ink.shapes, 0u);
      // A stub segment makes the toolkit's mitred join shoot a spike out of
      // the path (the Hand's thumb meets its arc 0.01 units off).
      EXPECT_GE(ink.shortest_segment, 0.05f * pen.scale);
      EXPECT_GE(ink.min_x, pen.origin_x - slack);
      EXPECT_GE(ink.min_y, pen.origin_y - slack);
      EXPECT_LE(ink.max_x, far + slack);
      EXPECT_LE(ink.max_y, pen.origin_y + 16 * pen.scale + slack);
    }
  }
}

TEST(IconsTest, NoTwoIconsLookTheSame) {
  std::vector<std::vector<float>> drawings;
  for (std::size_t i = 0; i < kIconCount; ++i) {
    InkRecorder ink;
    draw_icon(fit_icon({0, 0, 16, 16}, 1.0f, kInk, &ink), static_cast<Icon>(i));
    for (std::size_t j = 0; j < drawings.size(); ++j) {
      EXPECT_NE(ink.fingerprint, drawings[j]) << icon_name(static_cast<Icon>(i)) << " repeats "
                                              << icon_name(static_cast<Icon>(j));
    }
    drawings.push_back(std::move(ink.fingerprint));
  }
}

TEST(IconsTest, TurnArrowsAreMirrorImages) {
  // The arrowhead sits at the arc's end and looks along the direction of
  // travel, so Rotate and Reset mirror each other about x = 8.
  Recorder rotate, reset;
  draw_icon(fit_icon({0, 0, 16, 16}, 1.0f, kInk, &rotate), Icon::Rotate);
  draw_icon(fit_icon({0, 0, 16, 16}, 1.0f, kInk, &reset), Icon::Reset);
  ASSERT_EQ(rotate.strokes.size(), 2u);
  ASSERT_EQ(reset.strokes.size(), 2u);
  const auto& head = rotate.strokes[1].points;
  const auto& mirrored = reset.strokes[1].points;
  ASSERT_EQ(head.size(), 3u);
  ASSERT_EQ(mirrored.size(), 3u);
  EXPECT_NEAR(head[1].x, 4.4645f, 1e-3f);
  EXPECT_NEAR(head[1].y, 4.9645f, 1e-3f);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_NEAR(mirrored[2 - i].x, 16 - head[i].x, 1e-3f);
    EXPECT_NEAR(mirrored[2 - i].y, head[i].y, 1e-3f);
  }
  // The tip is the arc's last point; the arms trail behind it on the arc's
  // outer and inner side.
  EXPECT_NEAR(rotate.strokes[0].points.back().x, head[1].x, 1e-3f);
  EXPECT_NEAR(rotate.strokes[0].points.back().y, head[1].y, 1e-3f);
}

TEST(IconsTest, ComposedOperations) {
  Recorder sink;
  const IconPen pen = fit_icon({0, 0, 16, 16}, 1.0f, kInk, &sink);
  // A rounded corner: the straight legs, then a quarter arc about
  // (8.5, 8.5) between them.
  draw_icon(pen, Icon::CornerRadius);
  ASSERT_EQ(sink.strokes.size(), 1u);
  const auto& corner = sink.strokes[0].points;
  EXPECT_EQ(corner.front(), (Point{3.5f, 12.5f}));
  EXPECT_EQ(corner.back(), (Point{12.5f, 3.5f}));
  for (std::size_t i = 1; i + 1 < corner.size(); ++i) {
    EXPECT_NEAR(std::hypot(corner[i].x - 8.5f, corner[i].y - 8.5f), 5.0f, 1e-4f);
    EXPECT_LE(corner[i].x, 8.5f + 1e-4f);
    EXPECT_LE(corner[i].y, 8.5f + 1e-4f);
  }
  // The lasso's loop has 48 segments; joined arcs repeat no point.
  Recorder lasso;
  draw_icon(fit_icon({0, 0, 16, 16}, 1.0f, kInk, &lasso), Icon::Lasso);
  ASSERT_FALSE(lasso.strokes.empty());
  EXPECT_EQ(lasso.strokes[0].points.size(), 48u);
  Recorder eye;
  draw_icon(fit_icon({0, 0, 16, 16}, 1.0f, kInk, &eye), Icon::Eye);
  const auto& outline = eye.strokes[0].points;
  for (std::size_t i = 0; i < outline.size(); ++i) {
    const Point a = outline[i], b = outline[(i + 1) % outline.size()];
    EXPECT_GT(std::hypot(a.x - b.x, a.y - b.y), 1e-3f) << i;
  }
  // The slot's dashes: twelve snapped strokes on the square's four sides.
  Recorder slot;
  draw_icon(fit_icon({0, 0, 16, 16}, 1.0f, kInk, &slot), Icon::Slot);
  ASSERT_EQ(slot.strokes.size(), 14u);
  for (std::size_t i = 0; i < 12; ++i) {
    const auto& dash = slot.strokes[i].points;
    const bool vertical = dash[0].x == dash[1].x;
    const float across = vertical ? dash[0].x : dash[0].y;
    EXPECT_TRUE(across == 2.5f || across == 12.5f) << i;
  }
}

TEST(IconsTest, GalleryColumns) {
  const std::pair<float, int> cases[] = {{0, 1}, {137, 1}, {138, 1}, {255, 1}, {256, 2}, {1200, 10}, {-50, 1},
                                         {NAN, 1}, {1e9f, static_cast<int>(kIconCount)}};
  for (const auto& [width, columns] : cases) EXPECT_EQ(icon_gallery_columns(width), columns) << width;
}

}  // namespace
}  // namespace sketvane::ui
