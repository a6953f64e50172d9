/*
 * Draws icons as vector strokes and fills designed on a 16 by 16 grid with y growing downwards.
 * fit_icon turns a rectangle and a pixel density into an IconPen: a scale, an origin on the pixel
 * grid and a stroke of whole pixels. draw_icon wraps that in the local Pen, which converts grid
 * units to points, snaps straight edges to pixels and hands finished shapes to an IconSink.
 * paint_icon ties these together with a sink that writes into an ImGui draw list. Shapes appear in
 * call order, so later ones cover earlier ones.
 */
#include "ui/icons.hpp"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <numbers>
#include <utility>

namespace sketvane::ui {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

#define SKETVANE_ICON_NAME(name) #name,
// The strings follow the order of the SKETVANE_ICONS list and icon_name indexes them by enum
// value, so the two orders must agree.
constexpr std::array<std::string_view, kIconCount> kNames = {SKETVANE_ICONS(SKETVANE_ICON_NAME)};
#undef SKETVANE_ICON_NAME

// The turn taken at b on the way from a to c. With y pointing down, a positive value is a
// clockwise turn on screen, and zero means the three points lie on one line: (0,0), (1,0), (1,1)
// gives 1.
float cross(Point a, Point b, Point c) { return (b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x); }

// The pen's operations in grid units.
class Pen {
 public:
  // Keeps a reference, not a copy, so the IconPen must outlive this object.
  explicit Pen(const IconPen& p) : p_(p) {}

  Point at(float x, float y) const { return {p_.origin_x + x * p_.scale, p_.origin_y + y * p_.scale}; }
  // Moves a coordinate to the nearest boundary between device pixels, which is where the ends of
  // lines and the edges of fills belong.
  float round_px(float c) const { return std::round(c / p_.pixel) * p_.pixel; }
  Point centre(Point q) const { return {snap_to_pixel_centre(p_, q.x), snap_to_pixel_centre(p_, q.y)}; }
  // The top byte of a colour is its alpha. Outlines are skipped when they would be invisible; the
  // fill methods do not ask this, as they use the fill colour.
  bool strokes() const { return (p_.stroke_color >> 24) != 0 && p_.stroke_width > 0; }

  // Level and upright lines are snapped so that they cover whole pixels; slanted ones have no
  // pixel row to follow and keep their exact ends.
  void line(float x0, float y0, float x1, float y1) const {
    if (!strokes()) return;
    Point a = at(x0, y0), b = at(x1, y1);
    if (y0 == y1) {
      // Along the line the ends go to pixel boundaries, across it the middle goes where the stroke
      // width needs it. At 16 points and 1 pixel per point, a line at y = 5.5 from x = 2 to 14
      // fills row 5, columns 2 to 13.
      a = {round_px(a.x), snap_to_pixel_centre(p_, a.y)};
      // Takes the snapped y of the first end, so the line stays exactly level.
      b = {round_px(b.x), a.y};
    } else if (x0 == x1) {
      a = {snap_to_pixel_centre(p_, a.x), round_px(a.y)};
      b = {a.x, round_px(b.y)};
    }
    p_.sink->polyline({a, b}, false, p_.stroke_width, p_.stroke_color);
  }
  // For curves and free slants: the points keep their exact places, because snapping each one
  // would make a smooth curve bumpy.
  void polyline(const std::vector<Point>& grid, bool closed) const {
    if (!strokes()) return;
    std::vector<Point> pts;
    for (auto q : grid) pts.push_back(at(q.x, q.y));
    stroke(std::move(pts), closed, p_.stroke_width, p_.stroke_color);
  }
  // Like polyline, but each corner is snapped, so that level and upright edges are sharp. Slanted
  // edges may change their angle slightly, by less than a pixel at either end.
  void crisp(const std::vector<Point>& grid, bool closed) const {
    if (!strokes()) return;
    std::vector<Point> pts;
    for (auto q : grid) pts.push_back(centre(at(q.x, q.y)));
    stroke(std::move(pts), closed, p_.stroke_width, p_.stroke_color);
  }
  // Paths joined from arcs repeat, or nearly repeat, the points where an
  // arc meets the next stretch. A segment a twentieth of a unit long has no direction
  // worth following, and the toolkit's mitred join on it would shoot a
  // spike out of the path, so such points are merged.
  void stroke(std::vector<Point> pts, bool closed, float width, Rgba colour) const {
    // The tolerance grows with the icon, with a small floor so that it does not vanish at tiny
    // scales.
    const float near = std::max(0.05f * p_.scale, 1e-3f);
    auto same = [near](Point a, Point b) { return std::fabs(a.x - b.x) < near && std::fabs(a.y - b.y) < near; };
    pts.erase(std::unique(pts.begin(), pts.end(), same), pts.end());
    // In a closed path the sink joins the last point to the first itself, so a repeated start
    // would add a segment without length. The size test keeps at least two points.
    if (closed && pts.size() > 2 && same(pts.front(), pts.back())) pts.pop_back();
    p_.sink->polyline(pts, closed, width, colour);
  }
  // The radius is rounded to whole points, so one below half a point becomes 0 and gives square
  // corners.
  float radius_points(float r) const { return std::clamp(std::round(r * p_.scale), 0.0f, 255.0f); }
  void rect(float x0, float y0, float x1, float y1, float r = 0) const {
    if (!strokes()) return;
    p_.sink->rect(centre(at(x0, y0)), centre(at(x1, y1)), radius_points(r), p_.stroke_width, p_.stroke_color);
  }
  // Edges go to pixel boundaries, not centres as in rect, because a fill covers exactly the area
  // between its edges. That is why the drawings below give fills whole numbers where outlines have
  // halves.
  void solid_rect(float x0, float y0, float x1, float y1, float r = 0) const {
    Point a = at(x0, y0), b = at(x1, y1);
    p_.sink->solid_rect({round_px(a.x), round_px(a.y)}, {round_px(b.x), round_px(b.y)}, radius_points(r),
                        p_.fill_color);
  }
  // Appends points from a0 to a1, both ends included, so calls can be chained into one path.
  // Angles are in radians from the right, growing clockwise on screen; a1 below a0 runs the other
  // way. The radius is in grid units, so the number of points does not depend on the size drawn.
  static void arc_points(std::vector<Point>& out, float cx, float cy, float r, float a0, float a1) {
    int n = arc_segments(r, a0, a1);
    for (int i = 0; i <= n; ++i) {
      float t = a0 + (a1 - a0) * static_cast<float>(i) / static_cast<float>(n);
      out.push_back({cx + r * std::cos(t), cy + r * std::sin(t)});
    }
  }
  void circle(float cx, float cy, float r) const {
    std::vector<Point> pts;
    arc_points(pts, cx, cy, r, 0, 2 * kPi);
    // The point at a full turn repeats the one at zero, and the closed flag already joins the
    // ends.
    pts.pop_back();
    polyline(pts, true);
  }
  // Fills do not go through stroke, which merges repeated points, so the doubled end point has to
  // be dropped here.
  void dot(float cx, float cy, float r) const {
    std::vector<Point> grid;
    arc_points(grid, cx, cy, r, 0, 2 * kPi);
    grid.pop_back();
    std::vector<Point> pts;
    for (auto q : grid) pts.push_back(at(q.x, q.y));
    p_.sink->convex_fill(pts, p_.fill_color);
  }
  void arc(float cx, float cy, float r, float a0, float a1) const {
    std::vector<Point> pts;
    arc_points(pts, cx, cy, r, a0, a1);
    polyline(pts, false);
  }
  // The two arms lie 135 degrees to either side of the heading, with the tip at (x, y). With the
  // tip at (13, 5.5), angle 0 and arm 2.5, the arms end near (11.2, 7.3) and (11.2, 3.7).
  void arrowhead(float x, float y, float angle, float arm) const {
    polyline({{x + arm * std::cos(angle + 3 * kPi / 4), y + arm * std::sin(angle + 3 * kPi / 4)},
              {x, y},
              {x + arm * std::cos(angle + 5 * kPi / 4), y + arm * std::sin(angle + 5 * kPi / 4)}},
             false);
  }
  // A polyline of its own width (grid units) in the fill colour.
  void heavy(const std::vector<Point>& grid, float width) const {
    std::vector<Point> pts;
    for (auto q : grid) pts.push_back(at(q.x, q.y));
    // This width scales with the icon and is not rounded to whole pixels, unlike the pen's own
    // stroke width.
    stroke(std::move(pts), false, width * p_.scale, p_.fill_color);
  }
  // A stadium around the segment a–b.
  void capsule(Point a, Point b, float r) const {
    // One half circle is drawn round b on the side away from a, then one round a on the side away
    // from b. The two straight sides come from the jump between the arcs and from closing the
    // path.
    const float phi = std::atan2(b.y - a.y, b.x - a.x);
    std::vector<Point> pts;
    arc_points(pts, b.x, b.y, r, phi - kPi / 2, phi + kPi / 2);
    arc_points(pts, a.x, a.y, r, phi + kPi / 2, phi + 3 * kPi / 2);
    polyline(pts, true);
  }
  // A corner at `at` whose legs run along +dx and +dy (each ±1), rounded
  // with radius r.
  void corner(Point at, Point dir, float leg, float r) const {
    // The arc's centre lies r inwards along both legs. The path runs from the end of the y leg
    // through the arc to the end of the x leg, so `leg` should be no shorter than r or the path
    // doubles back.
    const float cx = at.x + dir.x * r, cy = at.y + dir.y * r;
    const float a0 = std::atan2(0.0f, -dir.x);
    float a1 = std::atan2(-dir.y, 0.0f);
    // Brings the angles within half a turn, so the arc takes the short way round. For dir (1, 1),
    // a0 is 180 and a1 is -90 degrees; a1 becomes 270 and the arc covers 90 degrees, not 270.
    if (a1 - a0 > kPi) a1 -= 2 * kPi;
    if (a0 - a1 > kPi) a1 += 2 * kPi;
    std::vector<Point> pts = {{at.x, at.y + dir.y * leg}};
    arc_points(pts, cx, cy, r, a0, a1);
    pts.push_back({at.x + dir.x * leg, at.y});
    polyline(pts, false);
  }
  // An arc about (8, 8.5) of radius 5 with an arrowhead at its end that
  // looks along the direction of travel.
  void turn_arrow(float a0, float a1) const {
    arc(8, 8.5f, 5, a0, a1);
    // The heading is the tangent at the end point: a quarter turn ahead of the radius when angles
    // grow, a quarter turn behind when they fall.
    arrowhead(8 + 5 * std::cos(a1), 8.5f + 5 * std::sin(a1), a0 < a1 ? a1 + kPi / 2 : a1 - kPi / 2, 2.6f);
  }
  void dashed_square() const {
    // The same three spans serve all four sides. The first starts at 2 and the last ends at 13, so
    // the dashes meet at the corners and the gaps fall between them.
    constexpr float kDashes[3][2] = {{2, 4.2f}, {6.4f, 8.6f}, {10.8f, 13}};
    for (const auto& dash : kDashes) {
      line(2.5f, dash[0], 2.5f, dash[1]);
      line(12.5f, dash[0], 12.5f, dash[1]);
      line(dash[0], 2.5f, dash[1], 2.5f);
      line(dash[0], 12.5f, dash[1], 12.5f);
    }
  }
  // A filled shape whose edges lie on pixel centres like a crisp outline.
  void crisp_solid(const std::vector<Point>& grid) const {
    // The fill is not snapped but the outline is; drawing the outline last lets its sharp edge
    // cover the soft edge of the fill.
    solid_polygon(grid);
    crisp(grid, true);
  }
  // Convex shapes go to the sink in one piece. Others are cut into triangles first, since a convex
  // fill would also cover their notches.
  void solid_polygon(const std::vector<Point>& grid) const {
    std::vector<Point> pts;
    for (auto q : grid) pts.push_back(at(q.x, q.y));
    if (pts.size() >= 3 && is_convex(pts)) {
      p_.sink->convex_fill(pts, p_.fill_color);
      return;
    }
    if (pts.size() >= 3) {
      auto tris = ear_clip(pts);
      std::vector<Point> corners;
      for (const auto& t : tris) {
        // ear_clip returns indices into `pts`, which are turned into plain corners here, three per
        // triangle.
        for (auto i : t) corners.push_back(pts[i]);
      }
      if (!corners.empty()) p_.sink->triangles(corners, p_.fill_color);
    }
    // Smooths the border of the bare triangles. It is also drawn when ear_clip gives up, so such a
    // shape still shows as a thin outline.
    if ((p_.fill_color >> 24) != 0 && p_.pixel > 0) p_.sink->polyline(pts, true, p_.pixel, p_.fill_color);
  }

 private:
  const IconPen& p_;
};

float deg(float d) { return d * kPi / 180.0f; }

}  // namespace

// The value indexes the table directly, so it must be one of the listed icons.
std::string_view icon_name(Icon icon) { return kNames[static_cast<std::size_t>(icon)]; }

// Centres the 16-unit grid in the rectangle, sized by its shorter side. `p` is in pixels per point
// and must be above zero, as several results are divided by it.
IconPen fit_icon(const Rect& rect, float p, Rgba colour, IconSink* sink) {
  float u = std::min(rect.max_x - rect.min_x, rect.max_y - rect.min_y) * p / 16.0f;
  // `u` is pixels per grid unit. From 1 upwards it is cut to quarter steps, so a side of 18 pixels
  // gives 1.125, then 1.0, and the icon is drawn 16 pixels wide in the middle. Below 1 it stays as
  // it is, so small icons do not collapse.
  if (u >= 1.0f) u = std::floor(4.0f * u) / 4.0f;
  IconPen pen;
  pen.sink = sink;
  pen.scale = u / p;
  pen.pixel = 1.0f / p;
  // The origin is rounded to a whole pixel, so an icon looks the same wherever its rectangle lies
  // between pixels.
  pen.origin_x = std::round(((rect.min_x + rect.max_x) / 2.0f - 8.0f * pen.scale) * p) / p;
  pen.origin_y = std::round(((rect.min_y + rect.max_y) / 2.0f - 8.0f * pen.scale) * p) / p;
  // Whole pixels and at least one: u = 1.5 (24 pixels) gives round(1.35) = 1, and u = 2 (32
  // pixels) gives round(1.8) = 2.
  pen.stroke_width = std::max(std::round(0.9f * u), 1.0f) / p;
  pen.stroke_color = pen.fill_color = colour;
  return pen;
}

// A stroke an odd number of pixels wide is sharp when its middle lies on a pixel centre, an even
// one when it lies on a boundary. At 1 pixel per point, 3.75 with width 1 becomes 3.5 and fills
// column 3; 5 with width 2 stays 5 and fills columns 4 and 5.
float snap_to_pixel_centre(const IconPen& pen, float c) {
  float k = std::round(pen.stroke_width / pen.pixel);
  // The range test comes first, because casting an infinite or oversized float to an integer is
  // undefined. Such widths count as odd.
  float h = (!std::isfinite(k) || k > 1e6f || static_cast<long long>(k) % 2 != 0) ? 0.5f : 0.0f;
  return (std::round(c / pen.pixel - h) + h) * pen.pixel;
}

// About one and a half segments per unit of arc length, between 6 and 48. A full circle of radius
// 1 gives ceil(9.42) = 10, one of radius 5.5 would need 52 and gets 48.
int arc_segments(float r, float a0, float a1) {
  float n = std::ceil(std::fabs(a1 - a0) * r * 1.5f);
  if (!std::isfinite(n)) return 6;
  return static_cast<int>(std::clamp(n, 6.0f, 48.0f));
}

// Convex when no two corners turn in opposite directions; corners on a straight edge give zero and
// fit both ways. An empty list also returns true, so solid_polygon tests the size first. The path
// is expected to go round only once.
bool is_convex(const std::vector<Point>& p) {
  bool pos = true, neg = true;
  for (std::size_t i = 0; i < p.size(); ++i) {
    float c = cross(p[(i + p.size() - 1) % p.size()], p[i], p[(i + 1) % p.size()]);
    pos = pos && c >= 0;
    neg = neg && c <= 0;
  }
  return pos || neg;
}

// Cuts off one corner triangle at a time until three points are left, so n points give n - 2
// triangles. The polygon must not cross itself. Indices are used so that the points themselves
// stay untouched.
std::vector<std::array<std::size_t, 3>> ear_clip(const std::vector<Point>& polygon) {
  std::vector<std::size_t> idx(polygon.size());
  for (std::size_t i = 0; i < idx.size(); ++i) idx[i] = i;
  float area = 0;
  for (std::size_t i = 0; i < polygon.size(); ++i) {
    const Point& a = polygon[i];
    const Point& b = polygon[(i + 1) % polygon.size()];
    area += a.x * b.y - b.x * a.y;
  }
  // `area` is twice the signed area, and its sign tells the direction of travel. Reversing a
  // negative one makes a positive turn mean an outward corner for the tests below. The pointer of
  // Icon::Move runs anticlockwise and sums to about -100 in grid units, so it is reversed.
  if (area < 0) std::reverse(idx.begin(), idx.end());
  std::vector<std::array<std::size_t, 3>> out;
  while (idx.size() > 3) {
    bool found = false;
    for (std::size_t k = 0; k < idx.size() && !found; ++k) {
      std::size_t i = idx[(k + idx.size() - 1) % idx.size()], kk = idx[k], l = idx[(k + 1) % idx.size()];
      Point I = polygon[i], K = polygon[kk], L = polygon[l];
      // An inward or flat corner cannot be cut off.
      if (cross(I, K, L) <= 0) continue;
      bool inside = false;
      // A triangle that contains another remaining corner, even on its border, would cover ground
      // outside the shape.
      for (std::size_t s : idx) {
        if (s == i || s == kk || s == l) continue;
        Point S = polygon[s];
        if (cross(I, K, S) >= 0 && cross(K, L, S) >= 0 && cross(L, I, S) >= 0) {
          inside = true;
          break;
        }
      }
      if (inside) continue;
      out.push_back({i, kk, l});
      // The list has shifted after this, so `found` ends the scan and the next round starts again
      // from the front.
      idx.erase(idx.begin() + static_cast<std::ptrdiff_t>(k));
      found = true;
    }
    // No corner could be cut, as may happen with repeated or crossing points. The triangles found
    // so far are dropped, so no half-filled shape is drawn.
    if (!found) return {};
  }
  // Fewer than three points skip the loop and this line too, and give an empty list.
  if (idx.size() == 3) out.push_back({idx[0], idx[1], idx[2]});
  return out;
}

namespace {

// A quadratic curve from a to c bent towards b, in 16 equal steps of the
// curve's parameter.
void quadratic(std::vector<Point>& out, Point a, Point b, Point c) {
  // Both ends are included, which makes 17 points. For Icon::Vector the middle one, at t = 0.5, is
  // (5.125, 5.875).
  for (int i = 0; i <= 16; ++i) {
    const float t = static_cast<float>(i) / 16.0f, s = 1 - t;
    out.push_back({s * s * a.x + 2 * s * t * b.x + t * t * c.x, s * s * a.y + 2 * s * t * b.y + t * t * c.y});
  }
}

// The eye's outline: two arcs of radius 7 meeting at (2.5, 7.5) and
// (13.5, 7.5).
std::vector<Point> eye_outline() {
  std::vector<Point> pts;
  // The centres lie 4.33 above and below the line y = 7.5, since sqrt(7² - 5.5²) = 4.33, and the
  // angles are those of the two meeting points. The upper lid runs left to right and the lower one
  // back, so the path closes; stroke merges the doubled corners.
  Pen::arc_points(pts, 8, 11.8301f, 7, -2.4746f, -0.6669f);
  Pen::arc_points(pts, 8, 3.1699f, 7, 0.6669f, 2.4746f);
  return pts;
}

// Four lines of text 3 units apart, each given by its left and right end.
void text_lines(const Pen& d, std::initializer_list<std::pair<float, float>> ends) {
  float y = 3.5f;
  for (const auto& [left, right] : ends) {
    // The lines land at y = 3.5, 6.5, 9.5 and 12.5, the middles of pixel rows at 16 points.
    d.line(left, y, right, y);
    y += 3.0f;
  }
}

// Alignment and distribution: the edges or axis as lines, the arranged
// objects as bars.
void arrangement(const Pen& d, Icon icon) {
  struct Bar {
    float x0, y0, x1, y1;
  };
  struct Arrangement {
    Icon icon;
    Bar lines[2];
    Bar bars[2];
  };
  // Fills the places in the table an icon does not use. It has no extent, so the tests in the
  // loops below skip it.
  constexpr Bar kNone = {0, 0, 0, 0};
  static constexpr Arrangement kTable[] = {
      {Icon::AlignLeft, {{2.5f, 2, 2.5f, 14}, kNone}, {{4, 4, 13, 7}, {4, 9, 9, 12}}},
      {Icon::AlignHCenter, {{7.5f, 2, 7.5f, 14}, kNone}, {{3, 4, 12, 7}, {5, 9, 10, 12}}},
      {Icon::AlignRight, {{13.5f, 2, 13.5f, 14}, kNone}, {{3, 4, 12, 7}, {7, 9, 12, 12}}},
      {Icon::AlignTop, {{2, 2.5f, 14, 2.5f}, kNone}, {{4, 4, 7, 13}, {9, 4, 12, 9}}},
      {Icon::AlignVCenter, {{2, 7.5f, 14, 7.5f}, kNone}, {{4, 3, 7, 12}, {9, 5, 12, 10}}},
      {Icon::AlignBottom, {{2, 13.5f, 14, 13.5f}, kNone}, {{4, 3, 7, 12}, {9, 7, 12, 12}}},
      {Icon::DistributeH, {{2.5f, 2, 2.5f, 14}, {13.5f, 2, 13.5f, 14}}, {{6, 4, 10, 12}, kNone}},
      {Icon::DistributeV, {{2, 2.5f, 14, 2.5f}, {2, 13.5f, 14, 13.5f}}, {{4, 6, 12, 10}, kNone}},
  };
  for (const Arrangement& a : kTable) {
    if (a.icon != icon) continue;
    for (const Bar& l : a.lines) {
      if (l.x1 > l.x0 || l.y1 > l.y0) d.line(l.x0, l.y0, l.x1, l.y1);
    }
    for (const Bar& b : a.bars) {
      if (b.x1 > b.x0) d.solid_rect(b.x0, b.y0, b.x1, b.y1);
    }
  }
}

// Returns false for an icon without a drawing of its own.
bool draw_known(const Pen& d, Icon icon) {
  // Halves such as 2.5 are pixel centres at 16 points and suit outlines; whole numbers are
  // boundaries and suit fills. There is no default case, so a compiler can warn about a missing
  // icon; one that gets past the switch returns false.
  switch (icon) {
    case Icon::Move:
      // The notches beside the tail make this shape concave, so it goes through ear_clip: 7
      // points, 5 triangles.
      d.solid_polygon({{4, 2}, {4, 13.6f}, {6.9f, 10.9f}, {8.8f, 14.8f}, {10.6f, 14}, {8.7f, 10.2f}, {12.6f, 10.2f}});
      return true;
    case Icon::Scale:
      d.rect(2.5f, 7.5f, 8.5f, 13.5f);
      d.line(6, 10, 13, 3);
      d.crisp({{9.5f, 2.5f}, {13.5f, 2.5f}, {13.5f, 6.5f}}, false);
      return true;
    case Icon::Frame:
      d.line(5.5f, 2, 5.5f, 14);
      d.line(10.5f, 2, 10.5f, 14);
      d.line(2, 5.5f, 14, 5.5f);
      d.line(2, 10.5f, 14, 10.5f);
      return true;
    case Icon::Section:
      d.rect(2.5f, 5.5f, 13.5f, 13.5f, 1);
      // The tab reaches from 2 to 6 so that, at 16 points, its left and lower edges match the
      // outer and inner edges of the frame's one-pixel stroke at 2.5 and 5.5.
      d.solid_rect(2, 2, 9, 6, 1);
      return true;
    case Icon::Slice:
      d.rect(2.5f, 2.5f, 13.5f, 13.5f);
      d.line(2.5f, 13.5f, 13.5f, 2.5f);
      return true;
    case Icon::Rectangle:
      d.rect(2.5f, 2.5f, 13.5f, 13.5f, 1);
      return true;
    case Icon::Line:
      d.line(2.5f, 13.5f, 13.5f, 2.5f);
      return true;
    case Icon::Arrow:
      // The shaft stops half a unit short of the head's corner, so its blunt end does not stick
      // out beyond the tip.
      d.line(2.5f, 13.5f, 13, 3);
      d.crisp({{7.5f, 2.5f}, {13.5f, 2.5f}, {13.5f, 8.5f}}, false);
      return true;
    case Icon::Ellipse:
      d.circle(8, 8, 5.5f);
      return true;
    case Icon::Polygon:
      d.crisp({{8, 2.5f}, {13.5f, 12.5f}, {2.5f, 12.5f}}, true);
      return true;
    case Icon::Star: {
      std::vector<Point> pts;
      // Ten points, 36 degrees apart, alternate between radius 6 and 2.7, starting straight up.
      // The centre is at 8.6, not 8, because the star reaches 6 up but only 6·cos 36° = 4.85 down;
      // it then spans 2.6 to 13.45.
      for (int i = 0; i < 10; ++i) {
        float r = i % 2 == 0 ? 6.0f : 2.7f;
        float a = deg(-90.0f + 36.0f * static_cast<float>(i));
        pts.push_back({8 + r * std::cos(a), 8.6f + r * std::sin(a)});
      }
      d.polyline(pts, true);
      return true;
    }
    case Icon::Image:
      d.rect(2.5f, 3.5f, 13.5f, 12.5f, 1);
      d.crisp({{2.5f, 11.5f}, {6, 8}, {9, 11}, {10.5f, 9.5f}, {13.5f, 12.5f}}, false);
      d.dot(10.5f, 6.5f, 1.1f);
      return true;
    case Icon::Pen:
      d.crisp({{8, 2}, {12.5f, 8.5f}, {10.5f, 13.5f}, {5.5f, 13.5f}, {3.5f, 8.5f}}, true);
      d.line(8, 2, 8, 7);
      d.dot(8, 8.8f, 1.2f);
      return true;
    case Icon::Pencil:
      d.crisp({{2.5f, 13.5f}, {3.2f, 10.3f}, {10.5f, 3}, {13, 5.5f}, {5.7f, 12.8f}}, true);
      d.line(9, 4.5f, 11.5f, 7);
      return true;
    case Icon::Text:
      d.line(2, 3.5f, 13, 3.5f);
      d.line(7.5f, 3, 7.5f, 13);
      d.line(2.5f, 3, 2.5f, 6);
      d.line(12.5f, 3, 12.5f, 6);
      d.line(5, 12.5f, 10, 12.5f);
      return true;
    case Icon::Comment: {
      std::vector<Point> pts;
      // The arc covers about 314 degrees and leaves a gap at the lower left. The extra point at
      // (2.5, 13.5) and the closing edge turn that gap into the tail.
      Pen::arc_points(pts, 8.5f, 7.5f, 5, 2.75f, 8.2332f);
      pts.push_back({2.5f, 13.5f});
      d.polyline(pts, true);
      return true;
    }
    case Icon::Actions:
      d.crisp({{9, 2}, {3.5f, 9}, {7.5f, 9}, {6.5f, 14}, {12.5f, 7}, {8.5f, 7}}, true);
      return true;
    case Icon::Chevron:
      d.crisp({{4.5f, 6}, {8, 9.5f}, {11.5f, 6}}, false);
      return true;
    case Icon::ChevronRight:
      d.crisp({{6, 4.5f}, {9.5f, 8}, {6, 11.5f}}, false);
      return true;
    case Icon::ChevronLeft:
      d.crisp({{10, 4.5f}, {6.5f, 8}, {10, 11.5f}}, false);
      return true;
    case Icon::ChevronUp:
      d.crisp({{4.5f, 10}, {8, 6.5f}, {11.5f, 10}}, false);
      return true;
    case Icon::Plus:
      // The 8 is snapped like any other coordinate: at 16 points it becomes 8.5, so the strokes
      // fill column 8 and row 8.
      d.line(8, 3, 8, 13);
      d.line(3, 8, 13, 8);
      return true;
    case Icon::Minus:
      d.line(3, 8, 13, 8);
      return true;
    case Icon::Lock:
      d.rect(3.5f, 7.5f, 12.5f, 13.5f, 1);
      d.dot(8, 10.5f, 1);
      d.line(5.5f, 7.5f, 5.5f, 5.5f);
      d.line(10.5f, 7.5f, 10.5f, 5.5f);
      // The half circle from 180 to 360 degrees passes over the top, and its ends at (5.5, 5.5)
      // and (10.5, 5.5) meet the two legs.
      d.arc(8, 5.5f, 2.5f, kPi, 2 * kPi);
      return true;
    case Icon::Component:
      // Four diamonds, each 2.5 from centre to tip. Icon::ComponentSet repeats the same points as
      // outlines, so a change here belongs there too.
      d.solid_polygon({{8, 1.7f}, {10.5f, 4.2f}, {8, 6.7f}, {5.5f, 4.2f}});
      d.solid_polygon({{11.8f, 5.5f}, {14.3f, 8}, {11.8f, 10.5f}, {9.3f, 8}});
      d.solid_polygon({{8, 9.3f}, {10.5f, 11.8f}, {8, 14.3f}, {5.5f, 11.8f}});
      d.solid_polygon({{4.2f, 5.5f}, {6.7f, 8}, {4.2f, 10.5f}, {1.7f, 8}});
      return true;
    case Icon::Page:
      d.crisp({{3.5f, 2.5f}, {9.5f, 2.5f}, {12.5f, 5.5f}, {12.5f, 13.5f}, {3.5f, 13.5f}}, true);
      // The fold starts and ends at the two points of the cut corner above, so both paths snap to
      // the same pixels there.
      d.crisp({{9.5f, 2.5f}, {9.5f, 5.5f}, {12.5f, 5.5f}}, false);
      return true;
    case Icon::Check:
      d.crisp({{3, 8.5f}, {6.5f, 12}, {13, 4.5f}}, false);
      return true;
    case Icon::Close:
      d.line(4, 4, 12, 12);
      d.line(12, 4, 4, 12);
      return true;
    case Icon::WinMinimize:
      d.line(4, 8, 12, 8);
      return true;
    case Icon::WinMaximize:
      d.rect(3.5f, 3.5f, 12.5f, 12.5f);
      return true;
    case Icon::WinRestore:
      d.rect(3.5f, 5.5f, 10.5f, 12.5f);
      // The window behind is an open path that begins and ends on the edges of the front one, so
      // no line crosses the front window.
      d.crisp({{5.5f, 5.5f}, {5.5f, 3.5f}, {12.5f, 3.5f}, {12.5f, 10.5f}, {10.5f, 10.5f}}, false);
      return true;
    case Icon::Search:
      d.circle(7, 7, 4.5f);
      // The lens ends at 7 + 4.5·cos 45° = 10.18 on the diagonal; the handle starts just outside
      // it.
      d.line(10.3f, 10.3f, 13.5f, 13.5f);
      return true;
    case Icon::Rotate:
      // Travels 324 degrees clockwise from just left of the top to the upper left.
      d.turn_arrow(-0.55f * kPi, 1.25f * kPi);
      return true;
    case Icon::Reset:
      // The mirror image of Rotate: falling angles run anticlockwise, and -405 degrees is the
      // upper right.
      d.turn_arrow(-0.45f * kPi, -2.25f * kPi);
      return true;
    case Icon::Styles:
      d.dot(5, 5, 2.2f);
      d.dot(11, 5, 2.2f);
      d.dot(5, 11, 2.2f);
      d.dot(11, 11, 2.2f);
      return true;
    case Icon::Menu:
      d.line(3, 4.5f, 13, 4.5f);
      d.line(3, 8.5f, 13, 8.5f);
      d.line(3, 12.5f, 13, 12.5f);
      return true;
    case Icon::Play:
      d.solid_polygon({{4.5f, 2.5f}, {13.5f, 8}, {4.5f, 13.5f}});
      return true;
    case Icon::Home:
      d.crisp({{2.5f, 7.5f}, {8, 2.5f}, {13.5f, 7.5f}}, false);
      d.crisp({{4.5f, 6.5f}, {4.5f, 13.5f}, {11.5f, 13.5f}, {11.5f, 6.5f}}, false);
      return true;
    case Icon::Dots:
      d.dot(4, 8, 1.2f);
      d.dot(8, 8, 1.2f);
      d.dot(12, 8, 1.2f);
      return true;
    case Icon::Code:
      d.crisp({{5.5f, 4}, {2, 8}, {5.5f, 12}}, false);
      d.crisp({{10.5f, 4}, {14, 8}, {10.5f, 12}}, false);
      d.line(9, 3, 7, 13);
      return true;
    case Icon::Assets:
      d.polyline({{5, 2}, {8, 5}, {5, 8}, {2, 5}}, true);
      d.circle(11, 5, 2.5f);
      d.rect(2.5f, 9.5f, 7.5f, 13.5f);
      d.crisp({{11, 9}, {13.5f, 13.5f}, {8.5f, 13.5f}}, true);
      return true;
    case Icon::Sun:
      d.circle(8, 8, 3);
      for (int i = 0; i < 8; ++i) {
        float a = deg(45.0f * static_cast<float>(i));
        // Each ray runs from radius 4.8 to 6.3, which leaves a gap round the disc of radius 3.
        d.polyline({{8 + 4.8f * std::cos(a), 8 + 4.8f * std::sin(a)}, {8 + 6.3f * std::cos(a), 8 + 6.3f * std::sin(a)}},
                   false);
      }
      return true;
    case Icon::Moon: {
      // A crescent: the outer circle's long way between the points where a
      // smaller circle up and to the right cuts it, then back along that one.
      const float r0 = 5.5f, r1 = 4.5f, cx1 = 10.5f, cy1 = 5.0f;
      const float dx = cx1 - 8, dy = cy1 - 8, dist = std::sqrt(dx * dx + dy * dy);
      const float base = std::atan2(dy, dx);
      // The law of cosines gives half the angle between the two crossing points, seen from each
      // centre. Here the centres are 3.9 apart, so a0 is about 54 degrees and a1 about 81.
      const float a0 = std::acos((r0 * r0 + dist * dist - r1 * r1) / (2 * r0 * dist));
      const float a1 = std::acos((r1 * r1 + dist * dist - r0 * r0) / (2 * r1 * dist));
      std::vector<Point> pts;
      Pen::arc_points(pts, 8, 8, r0, base + a0, base - a0 + 2 * kPi);
      // Runs backwards so that it starts where the outer arc ended. The angle base + 180 degrees
      // faces the large circle's centre, so this is the stretch that hollows the moon out.
      Pen::arc_points(pts, cx1, cy1, r1, base + kPi + a1, base + kPi - a1);
      d.polyline(pts, true);
      return true;
    }
    case Icon::Detach:
      d.polyline({{8, 2}, {14, 8}, {8, 14}, {2, 8}}, true);
      d.line(3, 13, 13, 3);
      return true;
    case Icon::Variable: {
      std::vector<Point> pts;
      for (int i = 0; i < 6; ++i) {
        // Starting at 30 degrees puts corners at 90 and 270, so the hexagon stands on a point with
        // upright sides.
        float a = deg(30.0f + 60.0f * static_cast<float>(i));
        pts.push_back({8 + 6 * std::cos(a), 8 + 6 * std::sin(a)});
      }
      d.polyline(pts, true);
      d.dot(8, 8, 1.7f);
      return true;
    }
    case Icon::Eraser:
      d.crisp({{2.5f, 10}, {9.5f, 3}, {13.5f, 7}, {7, 13.5f}, {6, 13.5f}}, true);
      // Both ends lie on the long edges of the outline: (5.5, 7) on the upper left one, (9.5, 11)
      // on the lower right one.
      d.line(5.5f, 7, 9.5f, 11);
      d.line(7, 13.5f, 14, 13.5f);
      return true;
    case Icon::ShapeBuilder: {
      d.circle(6, 8, 4.5f);
      d.circle(10, 8, 4.5f);
      std::vector<Point> lens;
      // The circles cross where cos a = 2 / 4.5, so a = 1.1102. The lens takes the right side of
      // the left circle downwards and the left side of the right one back up. Moving or resizing
      // the circles changes this angle.
      Pen::arc_points(lens, 6, 8, 4.5f, -1.1102f, 1.1102f);
      Pen::arc_points(lens, 10, 8, 4.5f, kPi - 1.1102f, kPi + 1.1102f);
      d.solid_polygon(lens);
      return true;
    }
    case Icon::ShapeBuilderRemove:
      d.circle(6, 8, 4.5f);
      d.circle(10, 8, 4.5f);
      d.line(6.2f, 9.8f, 9.8f, 6.2f);
      return true;
    case Icon::Prototype:
      d.circle(4.5f, 11.5f, 2);
      // Starts on the circle's rim: 4.5 + 2·cos 45° = 5.91, and 10.09 in y.
      d.line(6, 10, 13, 3);
      d.crisp({{8.5f, 2.5f}, {13.5f, 2.5f}, {13.5f, 7.5f}}, false);
      return true;
    case Icon::Logo: {
      std::vector<Point> pts = {{13.75f, 13}};
      // Each arc begins where the last one ended: (7.25, 13), then (7.25, 3), then (7.25, 10), and
      // the path ends at (7.25, 6.5). Changing one radius or centre means moving the others.
      Pen::arc_points(pts, 7.25f, 8, 5, deg(90), deg(270));
      Pen::arc_points(pts, 7.25f, 6.5f, 3.5f, deg(-90), deg(90));
      Pen::arc_points(pts, 7.25f, 8.25f, 1.75f, deg(90), deg(270));
      d.heavy(pts, 1.7f);
      // The dots have half the stroke's width as radius and sit on both ends of the path, which
      // rounds them off.
      d.dot(13.75f, 13, 0.85f);
      d.dot(7.25f, 6.5f, 0.85f);
      return true;
    }
    case Icon::ViewGrid:
      d.rect(2.5f, 2.5f, 6.5f, 6.5f, 1);
      d.rect(9.5f, 2.5f, 13.5f, 6.5f, 1);
      d.rect(2.5f, 9.5f, 6.5f, 13.5f, 1);
      d.rect(9.5f, 9.5f, 13.5f, 13.5f, 1);
      return true;
    case Icon::DragHandle:
      for (float y : {4.0f, 8.0f, 12.0f}) {
        d.dot(6, y, 1.1f);
        d.dot(10, y, 1.1f);
      }
      return true;
    case Icon::LiveShared:
      d.dot(8, 8, 1.6f);
      d.circle(8, 8, 5);
      d.arc(8, 8, 7, deg(-40), deg(40));
      return true;
    case Icon::LivePrivate:
      d.dot(8, 8, 1.6f);
      d.circle(8, 8, 5);
      return true;
    case Icon::Hand: {
      // Four fingers over a palm that curls down to the wrist and thumb.
      constexpr float kFingers[4][2] = {{4.5f, 5}, {6.5f, 3.5f}, {8.5f, 4}, {10.5f, 5.5f}};
      // The fingers are 2 wide and 2 apart, so neighbours share a side. The last one ends at x =
      // 12.5, where the palm begins.
      for (const auto& [x, top] : kFingers) {
        std::vector<Point> finger = {{x, 8}, {x, top}};
        Pen::arc_points(finger, x + 1, top, 1, kPi, 2 * kPi);
        finger.push_back({x + 2, 8});
        d.polyline(finger, false);
      }
      std::vector<Point> palm = {{12.5f, 8}, {12.5f, 10}};
      Pen::arc_points(palm, 9.5f, 10, 3, 0, deg(90));
      palm.push_back({8, 13});
      palm.push_back({3, 9.4f});
      Pen::arc_points(palm, 3.6f, 8.6f, 1, 2.2f, 5.3f);
      palm.push_back({4.5f, 8.5f});
      d.polyline(palm, false);
      return true;
    }
    case Icon::Eye:
      d.polyline(eye_outline(), true);
      d.circle(8, 7.5f, 2);
      return true;
    case Icon::EyeOff:
      d.polyline(eye_outline(), true);
      d.line(3, 13, 13, 2);
      return true;
    case Icon::Unlock:
      // The Lock with its shackle swung open on the left.
      d.rect(3.5f, 7.5f, 12.5f, 13.5f, 1);
      d.dot(8, 10.5f, 1);
      d.line(10.5f, 7.5f, 10.5f, 4.5f);
      d.arc(8, 4.5f, 2.5f, kPi, 2 * kPi);
      return true;
    case Icon::Instance:
      d.polyline({{8, 2}, {14, 8}, {8, 14}, {2, 8}}, true);
      return true;
    case Icon::ComponentSet:
      d.polyline({{8, 1.7f}, {10.5f, 4.2f}, {8, 6.7f}, {5.5f, 4.2f}}, true);
      d.polyline({{11.8f, 5.5f}, {14.3f, 8}, {11.8f, 10.5f}, {9.3f, 8}}, true);
      d.polyline({{8, 9.3f}, {10.5f, 11.8f}, {8, 14.3f}, {5.5f, 11.8f}}, true);
      d.polyline({{4.2f, 5.5f}, {6.7f, 8}, {4.2f, 10.5f}, {1.7f, 8}}, true);
      return true;
    case Icon::Group:
      // Four square brackets marking a box that is not drawn.
      d.crisp({{2.5f, 6}, {2.5f, 2.5f}, {6, 2.5f}}, false);
      d.crisp({{10, 2.5f}, {13.5f, 2.5f}, {13.5f, 6}}, false);
      d.crisp({{13.5f, 10}, {13.5f, 13.5f}, {10, 13.5f}}, false);
      d.crisp({{6, 13.5f}, {2.5f, 13.5f}, {2.5f, 10}}, false);
      return true;
    case Icon::Vector: {
      std::vector<Point> curve;
      // The curve leaves from the middle of the lower box's top edge and arrives at the middle of
      // the upper box's left edge.
      quadratic(curve, {3, 11.5f}, {3, 4}, {11.5f, 4});
      d.polyline(curve, false);
      d.rect(1.5f, 11.5f, 4.5f, 14.5f);
      d.rect(11.5f, 2.5f, 14.5f, 5.5f);
      return true;
    }
    case Icon::Bend: {
      std::vector<Point> curve;
      // At its middle the curve is at 0.25·13.5 + 0.5·1.5 + 0.25·13.5 = 7.5, so it just touches
      // the handle line drawn at that height, under the solid square.
      quadratic(curve, {2.5f, 13.5f}, {8, 1.5f}, {13.5f, 13.5f});
      d.polyline(curve, false);
      d.line(3, 7.5f, 13, 7.5f);
      d.dot(3, 7.5f, 1.3f);
      d.dot(13, 7.5f, 1.3f);
      d.solid_rect(7, 6, 9, 9);
      return true;
    }
    case Icon::PaintBucket:
      d.crisp({{2.5f, 8}, {7.5f, 3}, {12.5f, 8}, {7.5f, 13}}, true);
      // The lower half of the diamond, filled, shows the level of the paint.
      d.solid_polygon({{2.5f, 8}, {12.5f, 8}, {7.5f, 13}});
      d.line(7.5f, 3, 5, 0.5f);
      d.dot(13.5f, 11.5f, 1.5f);
      return true;
    case Icon::Lasso: {
      std::vector<Point> loop;
      // Stops at 47, because a point at the full turn would repeat the first.
      for (int i = 0; i < 48; ++i) {
        const float a = 2 * kPi * static_cast<float>(i) / 48.0f;
        loop.push_back({8.5f + 5 * std::cos(a), 6.5f + 3.5f * std::sin(a)});
      }
      d.polyline(loop, true);
      d.polyline({{5, 9.3f}, {4.5f, 11.5f}, {6, 12.5f}, {4.5f, 14.5f}}, false);
      return true;
    }
    case Icon::Cut:
      d.circle(4.5f, 11.5f, 2);
      d.circle(11.5f, 11.5f, 2);
      d.line(6, 10, 11.5f, 2.5f);
      d.line(10, 10, 4.5f, 2.5f);
      return true;
    case Icon::Boolean:
      d.rect(2.5f, 2.5f, 9.5f, 9.5f);
      d.rect(6.5f, 6.5f, 13.5f, 13.5f);
      return true;
    case Icon::Grid:
      d.rect(2.5f, 2.5f, 13.5f, 13.5f);
      d.line(6.5f, 2.5f, 6.5f, 13.5f);
      d.line(9.5f, 2.5f, 9.5f, 13.5f);
      d.line(2.5f, 6.5f, 13.5f, 6.5f);
      d.line(2.5f, 9.5f, 13.5f, 9.5f);
      return true;
    case Icon::AlignLeft:
    case Icon::AlignHCenter:
    case Icon::AlignRight:
    case Icon::AlignTop:
    case Icon::AlignVCenter:
    case Icon::AlignBottom:
    case Icon::DistributeH:
    case Icon::DistributeV:
      // An icon listed here needs its own row in the table of `arrangement`. Without one nothing
      // is drawn, yet true is returned, so the placeholder would not appear either.
      arrangement(d, icon);
      return true;
    case Icon::FlipH:
      // A shape and its filled mirror image across the vertical axis.
      d.crisp({{6.5f, 3.5f}, {6.5f, 12.5f}, {1.5f, 12.5f}}, true);
      d.crisp_solid({{9.5f, 3.5f}, {9.5f, 12.5f}, {14.5f, 12.5f}});
      return true;
    case Icon::FlipV:
      // The same pair as FlipH, mirrored across the level axis y = 8: 6.5 pairs with 9.5 and 1.5
      // with 14.5.
      d.crisp({{3.5f, 6.5f}, {12.5f, 6.5f}, {12.5f, 1.5f}}, true);
      d.crisp_solid({{3.5f, 9.5f}, {12.5f, 9.5f}, {12.5f, 14.5f}});
      return true;
    case Icon::CornerRadius:
      d.corner({3.5f, 3.5f}, {1, 1}, 9, 5);
      return true;
    case Icon::IndependentCorners:
      // The signs point from each corner towards the middle of the icon, which keeps the legs
      // inside the square.
      d.corner({2.5f, 2.5f}, {1, 1}, 4, 2);
      d.corner({13.5f, 2.5f}, {-1, 1}, 4, 2);
      d.corner({2.5f, 13.5f}, {1, -1}, 4, 2);
      d.corner({13.5f, 13.5f}, {-1, -1}, 4, 2);
      return true;
    case Icon::LinkOn:
      d.capsule({4, 12}, {6.5f, 9.5f}, 2.2f);
      d.capsule({9.5f, 6.5f}, {12, 4}, 2.2f);
      // Runs along the diagonal that both capsules lie on, and ends inside each of them, so it
      // reads as the joint.
      d.line(6.2f, 9.8f, 9.8f, 6.2f);
      return true;
    case Icon::LinkOff:
      // The two links pulled apart, with sparks where they broke.
      d.capsule({3.5f, 12.5f}, {5.5f, 10.5f}, 2);
      d.capsule({10.5f, 5.5f}, {12.5f, 3.5f}, 2);
      d.line(5.5f, 2, 5.5f, 4.5f);
      d.line(11.5f, 14, 11.5f, 11.5f);
      d.line(2, 5.5f, 4.5f, 5.5f);
      d.line(14, 10.5f, 11.5f, 10.5f);
      return true;
    case Icon::LayoutH:
      d.solid_rect(2, 4, 7, 12, 1);
      d.solid_rect(9, 4, 14, 12, 1);
      return true;
    case Icon::LayoutV:
      d.solid_rect(4, 2, 12, 7, 1);
      d.solid_rect(4, 9, 12, 14, 1);
      return true;
    case Icon::LayoutWrap:
      // Two items in the first row, the third wrapped to the next one.
      d.solid_rect(2, 2, 7, 7, 1);
      d.solid_rect(9, 2, 14, 7, 1);
      d.solid_rect(2, 9, 7, 14, 1);
      d.crisp({{13.5f, 9}, {13.5f, 11.5f}, {9.5f, 11.5f}}, false);
      d.arrowhead(9.5f, 11.5f, kPi, 2);
      return true;
    case Icon::LayoutGrid:
      d.solid_rect(2, 2, 7, 7, 1);
      d.solid_rect(9, 2, 14, 7, 1);
      d.solid_rect(2, 9, 7, 14, 1);
      d.solid_rect(9, 9, 14, 14, 1);
      return true;
    case Icon::AutoLayout:
      // Items stacked in the direction of the arrow.
      d.solid_rect(2, 2, 9, 6, 1);
      d.solid_rect(2, 10, 9, 14, 1);
      d.line(12.5f, 2, 12.5f, 13.5f);
      d.arrowhead(12.5f, 13.5f, kPi / 2, 2.5f);
      return true;
    case Icon::ClipContent: {
      // A frame with a disc that is cut off at its corner.
      d.rect(2.5f, 2.5f, 13.5f, 13.5f);
      std::vector<Point> quarter = {{13.5f, 13.5f}};
      // With the frame's corner as the first point this makes a closed quarter disc from (6.5,
      // 13.5) up to (13.5, 6.5), so it does not leave the frame.
      Pen::arc_points(quarter, 13.5f, 13.5f, 7, kPi, 1.5f * kPi);
      d.solid_polygon(quarter);
      return true;
    }
    case Icon::Effects:
      // A box and its drop shadow.
      d.rect(2.5f, 2.5f, 10.5f, 10.5f, 1);
      d.crisp({{13.5f, 5.5f}, {13.5f, 13.5f}, {5.5f, 13.5f}}, false);
      return true;
    case Icon::Bell: {
      std::vector<Point> bell = {{2.5f, 12}, {4, 10.5f}, {4, 7}};
      // The dome's ends at (4, 7) and (12, 7) continue the sides; closing the path draws the rim
      // at y = 12.
      Pen::arc_points(bell, 8, 7, 4, kPi, 2 * kPi);
      bell.push_back({12, 10.5f});
      bell.push_back({13.5f, 12});
      d.polyline(bell, true);
      d.arc(8, 12.5f, 1.8f, 0, kPi);
      d.line(8, 1.5f, 8, 3);
      return true;
    }
    case Icon::Panels:
      d.rect(2.5f, 2.5f, 13.5f, 13.5f, 1);
      d.line(5.5f, 2.5f, 5.5f, 13.5f);
      d.line(10.5f, 2.5f, 10.5f, 13.5f);
      return true;
    case Icon::Help: {
      d.circle(8, 8, 6);
      std::vector<Point> hook;
      // Sweeps 243 degrees from the left over the top, then the two added points bring the hook
      // back to x = 8 and straight down.
      Pen::arc_points(hook, 8, 6.3f, 2, kPi, 2.35f * kPi);
      hook.push_back({8, 9.3f});
      hook.push_back({8, 10});
      d.polyline(hook, false);
      d.dot(8, 11.9f, 0.9f);
      return true;
    }
    case Icon::Mask:
      d.rect(2.5f, 2.5f, 13.5f, 13.5f, 1);
      d.dot(8, 8, 3.5f);
      return true;
    // Text alignment: four lines of text set left, centred, right or full.
    case Icon::TextAlignLeft:
      text_lines(d, {{2, 14}, {2, 10}, {2, 14}, {2, 10}});
      return true;
    case Icon::TextAlignCenter:
      text_lines(d, {{2, 14}, {4, 12}, {2, 14}, {4, 12}});
      return true;
    case Icon::TextAlignRight:
      text_lines(d, {{2, 14}, {6, 14}, {2, 14}, {6, 14}});
      return true;
    case Icon::TextAlignJustify:
      text_lines(d, {{2, 14}, {2, 14}, {2, 14}, {2, 9}});
      return true;
    // Vertical text alignment: an arrow towards the top, middle or bottom.
    case Icon::TextTop:
      d.line(2, 2.5f, 14, 2.5f);
      d.line(7.5f, 5, 7.5f, 14);
      // The angle -90 degrees is up on screen, because y grows downwards.
      d.arrowhead(7.5f, 5, -kPi / 2, 3);
      return true;
    case Icon::TextMiddle:
      d.line(2, 7.5f, 14, 7.5f);
      d.line(7.5f, 1.5f, 7.5f, 5.5f);
      d.arrowhead(7.5f, 5.5f, kPi / 2, 2.5f);
      d.line(7.5f, 13.5f, 7.5f, 9.5f);
      d.arrowhead(7.5f, 9.5f, -kPi / 2, 2.5f);
      return true;
    case Icon::TextBottom:
      d.line(2, 13.5f, 14, 13.5f);
      d.line(7.5f, 2, 7.5f, 11);
      d.arrowhead(7.5f, 11, kPi / 2, 3);
      return true;
    case Icon::Eyedropper:
      // A tube from the lower left to a bulb at the upper right.
      d.polyline({{2.5f, 13.5f}, {3, 11.5f}, {8.5f, 6}, {10, 7.5f}, {4.5f, 13}}, true);
      d.capsule({10.8f, 5.2f}, {12.5f, 3.5f}, 1.8f);
      d.line(7.5f, 4.5f, 11.5f, 8.5f);
      return true;
    case Icon::Library:
      // A book upright and one leaning against it.
      d.rect(2.5f, 2.5f, 6.5f, 13.5f);
      d.polyline({{8, 3.4f}, {10.9f, 2.6f}, {14.3f, 13}, {11.4f, 13.8f}}, true);
      return true;
    case Icon::Layers:
      d.polyline({{8, 2}, {14, 5.5f}, {8, 9}, {2, 5.5f}}, true);
      d.polyline({{2, 8.5f}, {8, 12}, {14, 8.5f}}, false);
      d.polyline({{2, 11.5f}, {8, 15}, {14, 11.5f}}, false);
      return true;
    case Icon::Opacity: {
      d.circle(8, 8, 5.5f);
      std::vector<Point> half;
      // From -90 to 90 degrees by way of the right; closing the path along the upright diameter
      // gives the filled half.
      Pen::arc_points(half, 8, 8, 5.5f, -kPi / 2, kPi / 2);
      d.solid_polygon(half);
      return true;
    }
    case Icon::Blend: {
      // A drop: straight sides from the tip to where they touch the round.
      std::vector<Point> drop = {{8, 2}};
      // The sides touch the circle where the angle from the upward direction has cosine 4.5 / 7.5
      // = 0.6, which is 53.13 degrees. Counted from -90, that gives -36.87 and 216.87. Moving the
      // tip or the circle changes both angles.
      Pen::arc_points(drop, 8, 9.5f, 4.5f, deg(-36.87f), deg(216.87f));
      d.polyline(drop, true);
      return true;
    }
    case Icon::Export:
      d.crisp({{2.5f, 9.5f}, {2.5f, 13.5f}, {12.5f, 13.5f}, {12.5f, 9.5f}}, false);
      d.line(7.5f, 2.5f, 7.5f, 10.5f);
      d.arrowhead(7.5f, 2.5f, -kPi / 2, 3.5f);
      return true;
    case Icon::StrokeIcon:
      // Strokes of three weights.
      d.line(2, 3.5f, 14, 3.5f);
      d.solid_rect(2, 6, 14, 8);
      d.solid_rect(2, 10, 14, 13);
      return true;
    case Icon::Fill:
      d.solid_rect(3, 3, 13, 13, 2);
      return true;
    case Icon::Undo: {
      std::vector<Point> path = {{3.5f, 6.5f}, {10, 6.5f}};
      Pen::arc_points(path, 10, 9.5f, 3, -kPi / 2, kPi / 2);
      path.push_back({6, 12.5f});
      d.polyline(path, false);
      d.arrowhead(3.5f, 6.5f, kPi, 3);
      return true;
    }
    case Icon::Redo: {
      std::vector<Point> path = {{12.5f, 6.5f}, {6, 6.5f}};
      // Falls from -90 to -270 degrees, so the bend goes round on the left: the mirror image of
      // Undo, with each x replaced by 16 - x.
      Pen::arc_points(path, 6, 9.5f, 3, -kPi / 2, -1.5f * kPi);
      path.push_back({10, 12.5f});
      d.polyline(path, false);
      d.arrowhead(12.5f, 6.5f, 0, 3);
      return true;
    }
    // Boolean operations on two overlapping squares: the result filled.
    case Icon::Union:
      d.solid_rect(2, 2, 10, 10);
      d.solid_rect(6, 6, 14, 14);
      return true;
    case Icon::Subtract:
      // The first square without the overlap from 6 to 10, as two bars that meet at y = 6 but do
      // not overlap, so a translucent colour stays even.
      d.solid_rect(2, 2, 10, 6);
      d.solid_rect(2, 6, 6, 10);
      d.rect(6.5f, 6.5f, 13.5f, 13.5f);
      return true;
    case Icon::Intersect:
      d.rect(2.5f, 2.5f, 9.5f, 9.5f);
      d.rect(6.5f, 6.5f, 13.5f, 13.5f);
      d.solid_rect(6, 6, 10, 10);
      return true;
    case Icon::Exclude:
      // Two bars for each square leave the shared part from 6 to 10 empty.
      d.solid_rect(2, 2, 10, 6);
      d.solid_rect(2, 6, 6, 10);
      d.solid_rect(10, 6, 14, 10);
      d.solid_rect(6, 10, 14, 14);
      return true;
    // Sizing: hug the contents, fill the container, keep a fixed size.
    case Icon::Hug:
      d.crisp({{2.5f, 4}, {6, 7.5f}, {2.5f, 11}}, false);
      d.crisp({{13.5f, 4}, {10, 7.5f}, {13.5f, 11}}, false);
      return true;
    case Icon::FillContainer:
      d.crisp({{5.5f, 4}, {2, 7.5f}, {5.5f, 11}}, false);
      d.crisp({{10.5f, 4}, {14, 7.5f}, {10.5f, 11}}, false);
      d.line(2.5f, 7.5f, 13.5f, 7.5f);
      return true;
    case Icon::Fixed:
      d.line(2.5f, 4, 2.5f, 11);
      d.line(13.5f, 4, 13.5f, 11);
      d.line(2.5f, 7.5f, 13.5f, 7.5f);
      return true;
    case Icon::PaddingH:
      d.rect(2.5f, 2.5f, 13.5f, 13.5f, 1);
      // The bars keep one unit of space to the inner edge of the frame, which is at 3 and 13 with
      // a one-pixel stroke.
      d.solid_rect(4, 4, 6, 12);
      d.solid_rect(10, 4, 12, 12);
      return true;
    case Icon::PaddingV:
      d.rect(2.5f, 2.5f, 13.5f, 13.5f, 1);
      d.solid_rect(4, 4, 12, 6);
      d.solid_rect(4, 10, 12, 12);
      return true;
    case Icon::Gap:
      // The space between two items.
      d.solid_rect(2, 2, 5, 14);
      d.solid_rect(11, 2, 14, 14);
      d.line(6, 8, 10, 8);
      return true;
    case Icon::Clock:
      d.circle(8, 8, 6);
      d.crisp({{8.5f, 4}, {8.5f, 8.5f}, {11.5f, 8.5f}}, false);
      return true;
    case Icon::VariableWidth: {
      std::vector<Point> lens;
      for (int i = 0; i <= 12; ++i) {
        const float t = static_cast<float>(i) / 12.0f;
        lens.push_back({2 + 11 * t, 7.5f - 3 * std::sin(kPi * t)});
      }
      // The lower edge runs back from 11 to 1 and leaves out both ends, which the upper edge
      // already has; 13 and 11 points make a ring of 24.
      for (int i = 11; i >= 1; --i) {
        const float t = static_cast<float>(i) / 12.0f;
        lens.push_back({2 + 11 * t, 7.5f + 3 * std::sin(kPi * t)});
      }
      d.solid_polygon(lens);
      d.line(7.5f, 2, 7.5f, 13);
      d.dot(7.5f, 2, 1.5f);
      d.dot(7.5f, 13, 1.5f);
      return true;
    }
    case Icon::Swap:
      d.line(3, 5.5f, 13, 5.5f);
      d.arrowhead(13, 5.5f, 0, 2.5f);
      d.line(3, 10.5f, 13, 10.5f);
      d.arrowhead(3, 10.5f, kPi, 2.5f);
      return true;
    case Icon::Link:
      d.capsule({4, 8}, {6, 8}, 2.5f);
      d.capsule({10, 8}, {12, 8}, 2.5f);
      d.line(5.5f, 8, 10.5f, 8);
      return true;
    case Icon::Preview:
      d.rect(2.5f, 2.5f, 13.5f, 13.5f, 2);
      d.solid_polygon({{6.5f, 5}, {11, 8}, {6.5f, 11}});
      return true;
    case Icon::Section2:
      d.rect(2.5f, 2.5f, 13.5f, 13.5f, 1);
      d.line(2.5f, 6.5f, 13.5f, 6.5f);
      return true;
    case Icon::AbsolutePosition:
      // A box pinned to its own place inside the frame.
      d.rect(2.5f, 2.5f, 13.5f, 13.5f, 1);
      d.solid_rect(5, 5, 9, 9);
      return true;
    case Icon::Slot:
      d.dashed_square();
      // The plus is centred on 7.5, the middle of the dashed square, whose sides lie at 2.5 and
      // 12.5.
      d.line(7.5f, 5, 7.5f, 10);
      d.line(5, 7.5f, 10, 7.5f);
      return true;
    case Icon::Adjust:
      d.line(2, 4.5f, 14, 4.5f);
      d.dot(10, 4.5f, 2);
      d.line(2, 11.5f, 14, 11.5f);
      d.dot(6, 11.5f, 2);
      return true;
    case Icon::ViewList:
      for (float y : {4.5f, 8.5f, 12.5f}) {
        d.dot(3, y, 1);
        d.line(6, y, 14, y);
      }
      return true;
    case Icon::Reaction:
      // A pointer clicking a target.
      d.circle(6.5f, 6.5f, 4);
      d.solid_polygon({{8, 8}, {14, 10.5f}, {11, 11}, {10.5f, 14}});
      return true;
    // Arc settings of an ellipse: where it starts, how far it sweeps and
    // the size of its hole.
    case Icon::ArcStart:
      // Three quarters of a turn clockwise, from the right to the top. The line and the dot mark
      // the end at angle 0, where the arc begins.
      d.arc(8, 8, 5.5f, 0, 1.5f * kPi);
      d.line(8, 8, 13.5f, 8);
      d.dot(13.5f, 8, 1.4f);
      return true;
    case Icon::ArcSweep: {
      std::vector<Point> pie = {{8, 8}};
      // The path leaves from the centre, follows the arc from the top clockwise to the left, and
      // closes back to the centre, which gives both straight edges.
      Pen::arc_points(pie, 8, 8, 5.5f, -kPi / 2, kPi);
      d.polyline(pie, true);
      return true;
    }
    case Icon::ArcRatio:
      d.circle(8, 8, 5.5f);
      d.circle(8, 8, 2.5f);
      return true;
    case Icon::GamutWarning:
      d.crisp({{7.5f, 2.5f}, {13.5f, 13.5f}, {1.5f, 13.5f}}, true);
      d.line(7.5f, 6, 7.5f, 10);
      d.dot(7.5f, 11.8f, 0.8f);
      return true;
    case Icon::Online: {
      // A globe: its rim, the equator and one meridian.
      d.circle(8, 8, 6);
      std::vector<Point> meridian;
      for (int i = 0; i < 24; ++i) {
        const float a = 2 * kPi * static_cast<float>(i) / 24.0f;
        // An ellipse as tall as the rim, so it touches the circle at the top and bottom. As in the
        // lasso, the full turn is left out.
        meridian.push_back({8 + 2.5f * std::cos(a), 8 + 6 * std::sin(a)});
      }
      d.polyline(meridian, true);
      d.line(2, 8, 14, 8);
      return true;
    }
  }
  // Reached for a value without a case; draw_icon then puts a placeholder in its place.
  return false;
}

}  // namespace

// Runs the real drawing code into a sink that discards everything, so no separate list of finished
// icons has to be kept. The answer tells that the switch has a case for the icon, not that shapes
// came out of it.
bool icon_has_drawing(Icon icon) {
  struct NullSink : IconSink {
    void polyline(const std::vector<Point>&, bool, float, Rgba) override {}
    void convex_fill(const std::vector<Point>&, Rgba) override {}
    void triangles(const std::vector<Point>&, Rgba) override {}
    void rect(Point, Point, float, float, Rgba) override {}
    void solid_rect(Point, Point, float, Rgba) override {}
  } sink;
  // An opaque colour and a nonzero stroke width, so the outline methods run in full instead of
  // returning early.
  IconPen pen = fit_icon({0, 0, 16, 16}, 1.0f, 0xFFFFFFFF, &sink);
  return draw_known(Pen(pen), icon);
}

void draw_icon(const IconPen& pen, Icon icon) {
  Pen d(pen);
  // The placeholder is a plain rounded box, so an icon without a case still shows up at its place
  // and size.
  if (!draw_known(d, icon)) d.rect(3.5f, 3.5f, 12.5f, 12.5f, 2);
}

namespace {

ImVec2 v(Point p) { return {p.x, p.y}; }

// Passes shapes on to ImGui, copying the points into ImGui's vector type. Coordinates arrive in
// points, already snapped, and must not be shifted here.
class DrawListSink : public IconSink {
 public:
  explicit DrawListSink(ImDrawList* dl) : dl_(dl) {}
  void polyline(const std::vector<Point>& pts, bool closed, float width, Rgba colour) override {
    std::vector<ImVec2> vs;
    for (auto p : pts) vs.push_back(v(p));
    dl_->AddPolyline(vs.data(), static_cast<int>(vs.size()), colour, closed ? ImDrawFlags_Closed : ImDrawFlags_None,
                     width);
  }
  void convex_fill(const std::vector<Point>& pts, Rgba colour) override {
    std::vector<ImVec2> vs;
    for (auto p : pts) vs.push_back(v(p));
    dl_->AddConvexPolyFilled(vs.data(), static_cast<int>(vs.size()), colour);
  }
  // One plain mesh: triangles filled one by one would each get an
  // anti-aliased fringe, and the fringes would show as light seams inside
  // the shape. The shape's outline, drawn after it, smooths the outside.
  void triangles(const std::vector<Point>& c, Rgba colour) override {
    // Drops any points beyond the last whole triangle, since the mesh is read in threes.
    const int count = static_cast<int>(c.size() / 3 * 3);
    if (count == 0) return;
    // Untextured shapes in a draw list sample a white pixel of the font texture, so the vertex
    // colour comes out unchanged.
    const ImVec2 uv = ImGui::GetFontTexUvWhitePixel();
    // PrimVtx writes one index and one vertex per call, so the reserved numbers must match the
    // loop exactly.
    dl_->PrimReserve(count, count);
    for (int i = 0; i < count; ++i) dl_->PrimVtx(v(c[static_cast<std::size_t>(i)]), uv, colour);
  }
  // Not AddRect: it moves the corners half a point inwards, which would
  // take them off the pixel centres they were snapped to.
  void rect(Point a, Point b, float radius, float width, Rgba colour) override {
    // Leaves before the path is begun, so no points are put into the list for a transparent
    // colour.
    if ((colour >> 24) == 0) return;
    dl_->PathRect(v(a), v(b), radius);
    // PathStroke also empties the path, so the next shape starts afresh.
    dl_->PathStroke(colour, ImDrawFlags_Closed, width);
  }
  void solid_rect(Point a, Point b, float radius, Rgba colour) override {
    dl_->AddRectFilled(v(a), v(b), colour, radius);
  }

 private:
  // Borrowed: the list must stay valid while the sink is in use.
  ImDrawList* dl_;
};

}  // namespace

// Draws the icon centred in `rect`, given in the draw list's coordinates. The pen holds pointers
// to a sink on the stack, which works because both live until draw_icon has returned; the pen
// should not be kept beyond this call.
void paint_icon(ImDrawList* draw_list, const Rect& rect, Icon icon, Rgba colour, float pixels_per_point) {
  DrawListSink sink(draw_list);
  draw_icon(fit_icon(rect, pixels_per_point, colour, &sink), icon);
}

}  // namespace sketvane::ui
