#include "ui/icons.hpp"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sketvane::ui {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

#define SKETVANE_ICON_NAME(name) #name,
constexpr std::array<std::string_view, kIconCount> kNames = {SKETVANE_ICONS(SKETVANE_ICON_NAME)};
#undef SKETVANE_ICON_NAME

float cross(Point a, Point b, Point c) { return (b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x); }

// The pen's operations in grid units.
class Pen {
 public:
  explicit Pen(const IconPen& p) : p_(p) {}

  Point at(float x, float y) const { return {p_.origin_x + x * p_.scale, p_.origin_y + y * p_.scale}; }
  float round_px(float c) const { return std::round(c / p_.pixel) * p_.pixel; }
  Point centre(Point q) const { return {snap_to_pixel_centre(p_, q.x), snap_to_pixel_centre(p_, q.y)}; }
  bool strokes() const { return (p_.stroke_color >> 24) != 0 && p_.stroke_width > 0; }

  void line(float x0, float y0, float x1, float y1) const {
    if (!strokes()) return;
    Point a = at(x0, y0), b = at(x1, y1);
    if (y0 == y1) {
      a = {round_px(a.x), snap_to_pixel_centre(p_, a.y)};
      b = {round_px(b.x), a.y};
    } else if (x0 == x1) {
      a = {snap_to_pixel_centre(p_, a.x), round_px(a.y)};
      b = {a.x, round_px(b.y)};
    }
    p_.sink->polyline({a, b}, false, p_.stroke_width, p_.stroke_color);
  }
  void polyline(const std::vector<Point>& grid, bool closed) const {
    if (!strokes()) return;
    std::vector<Point> pts;
    for (auto q : grid) pts.push_back(at(q.x, q.y));
    p_.sink->polyline(pts, closed, p_.stroke_width, p_.stroke_color);
  }
  void crisp(const std::vector<Point>& grid, bool closed) const {
    if (!strokes()) return;
    std::vector<Point> pts;
    for (auto q : grid) pts.push_back(centre(at(q.x, q.y)));
    p_.sink->polyline(pts, closed, p_.stroke_width, p_.stroke_color);
  }
  float radius_points(float r) const { return std::clamp(std::round(r * p_.scale), 0.0f, 255.0f); }
  void rect(float x0, float y0, float x1, float y1, float r = 0) const {
    if (!strokes()) return;
    p_.sink->rect(centre(at(x0, y0)), centre(at(x1, y1)), radius_points(r), p_.stroke_width, p_.stroke_color);
  }
  void solid_rect(float x0, float y0, float x1, float y1, float r = 0) const {
    Point a = at(x0, y0), b = at(x1, y1);
    p_.sink->solid_rect({round_px(a.x), round_px(a.y)}, {round_px(b.x), round_px(b.y)}, radius_points(r),
                        p_.fill_color);
  }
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
    pts.pop_back();
    polyline(pts, true);
  }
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
    p_.sink->polyline(pts, false, width * p_.scale, p_.fill_color);
  }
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
        for (auto i : t) corners.push_back(pts[i]);
      }
      if (!corners.empty()) p_.sink->triangles(corners, p_.fill_color);
    }
    if ((p_.fill_color >> 24) != 0 && p_.pixel > 0) p_.sink->polyline(pts, true, p_.pixel, p_.fill_color);
  }

 private:
  const IconPen& p_;
};

float deg(float d) { return d * kPi / 180.0f; }

}  // namespace

std::string_view icon_name(Icon icon) { return kNames[static_cast<std::size_t>(icon)]; }

IconPen fit_icon(const Rect& rect, float p, Rgba colour, IconSink* sink) {
  float u = std::min(rect.max_x - rect.min_x, rect.max_y - rect.min_y) * p / 16.0f;
  if (u >= 1.0f) u = std::floor(4.0f * u) / 4.0f;
  IconPen pen;
  pen.sink = sink;
  pen.scale = u / p;
  pen.pixel = 1.0f / p;
  pen.origin_x = std::round(((rect.min_x + rect.max_x) / 2.0f - 8.0f * pen.scale) * p) / p;
  pen.origin_y = std::round(((rect.min_y + rect.max_y) / 2.0f - 8.0f * pen.scale) * p) / p;
  pen.stroke_width = std::max(std::round(0.9f * u), 1.0f) / p;
  pen.stroke_color = pen.fill_color = colour;
  return pen;
}

float snap_to_pixel_centre(const IconPen& pen, float c) {
  float k = std::round(pen.stroke_width / pen.pixel);
  float h = (!std::isfinite(k) || k > 1e6f || static_cast<long long>(k) % 2 != 0) ? 0.5f : 0.0f;
  return (std::round(c / pen.pixel - h) + h) * pen.pixel;
}

int arc_segments(float r, float a0, float a1) {
  float n = std::ceil(std::fabs(a1 - a0) * r * 1.5f);
  if (!std::isfinite(n)) return 6;
  return static_cast<int>(std::clamp(n, 6.0f, 48.0f));
}

bool is_convex(const std::vector<Point>& p) {
  bool pos = true, neg = true;
  for (std::size_t i = 0; i < p.size(); ++i) {
    float c = cross(p[(i + p.size() - 1) % p.size()], p[i], p[(i + 1) % p.size()]);
    pos = pos && c >= 0;
    neg = neg && c <= 0;
  }
  return pos || neg;
}

std::vector<std::array<std::size_t, 3>> ear_clip(const std::vector<Point>& polygon) {
  std::vector<std::size_t> idx(polygon.size());
  for (std::size_t i = 0; i < idx.size(); ++i) idx[i] = i;
  float area = 0;
  for (std::size_t i = 0; i < polygon.size(); ++i) {
    const Point& a = polygon[i];
    const Point& b = polygon[(i + 1) % polygon.size()];
    area += a.x * b.y - b.x * a.y;
  }
  if (area < 0) std::reverse(idx.begin(), idx.end());
  std::vector<std::array<std::size_t, 3>> out;
  while (idx.size() > 3) {
    bool found = false;
    for (std::size_t k = 0; k < idx.size() && !found; ++k) {
      std::size_t i = idx[(k + idx.size() - 1) % idx.size()], kk = idx[k], l = idx[(k + 1) % idx.size()];
      Point I = polygon[i], K = polygon[kk], L = polygon[l];
      if (cross(I, K, L) <= 0) continue;
      bool inside = false;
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
      idx.erase(idx.begin() + static_cast<std::ptrdiff_t>(k));
      found = true;
    }
    if (!found) return {};
  }
  if (idx.size() == 3) out.push_back({idx[0], idx[1], idx[2]});
  return out;
}

namespace {

// Returns false for an icon without a drawing of its own.
bool draw_known(const Pen& d, Icon icon) {
  switch (icon) {
    case Icon::Move:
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
      d.arc(8, 5.5f, 2.5f, kPi, 2 * kPi);
      return true;
    case Icon::Component:
      d.solid_polygon({{8, 1.7f}, {10.5f, 4.2f}, {8, 6.7f}, {5.5f, 4.2f}});
      d.solid_polygon({{11.8f, 5.5f}, {14.3f, 8}, {11.8f, 10.5f}, {9.3f, 8}});
      d.solid_polygon({{8, 9.3f}, {10.5f, 11.8f}, {8, 14.3f}, {5.5f, 11.8f}});
      d.solid_polygon({{4.2f, 5.5f}, {6.7f, 8}, {4.2f, 10.5f}, {1.7f, 8}});
      return true;
    case Icon::Page:
      d.crisp({{3.5f, 2.5f}, {9.5f, 2.5f}, {12.5f, 5.5f}, {12.5f, 13.5f}, {3.5f, 13.5f}}, true);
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
      d.line(3, 8, 13, 8);
      return true;
    case Icon::WinMaximize:
      d.rect(3.5f, 3.5f, 12.5f, 12.5f);
      return true;
    case Icon::WinRestore:
      d.rect(3.5f, 5.5f, 10.5f, 12.5f);
      d.crisp({{5.5f, 5.5f}, {5.5f, 3.5f}, {12.5f, 3.5f}, {12.5f, 10.5f}, {10.5f, 10.5f}}, false);
      return true;
    case Icon::Search:
      d.circle(7, 7, 4.5f);
      d.line(10.3f, 10.3f, 13.5f, 13.5f);
      return true;
    case Icon::Rotate:
      d.arc(8, 8.5f, 5, -0.55f * kPi, 1.25f * kPi);
      d.arrowhead(4.4645f, 4.9645f, 1.75f * kPi, 2.6f);
      return true;
    case Icon::Reset:
      d.arc(8, 8.5f, 5, -0.45f * kPi, -2.25f * kPi);
      d.arrowhead(11.5355f, 4.9645f, -2.75f * kPi, 2.6f);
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
      const float a0 = std::acos((r0 * r0 + dist * dist - r1 * r1) / (2 * r0 * dist));
      const float a1 = std::acos((r1 * r1 + dist * dist - r0 * r0) / (2 * r1 * dist));
      std::vector<Point> pts;
      Pen::arc_points(pts, 8, 8, r0, base + a0, base - a0 + 2 * kPi);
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
        float a = deg(30.0f + 60.0f * static_cast<float>(i));
        pts.push_back({8 + 6 * std::cos(a), 8 + 6 * std::sin(a)});
      }
      d.polyline(pts, true);
      d.dot(8, 8, 1.7f);
      return true;
    }
    case Icon::Eraser:
      d.crisp({{2.5f, 10}, {9.5f, 3}, {13.5f, 7}, {7, 13.5f}, {6, 13.5f}}, true);
      d.line(5.5f, 7, 9.5f, 11);
      d.line(7, 13.5f, 14, 13.5f);
      return true;
    case Icon::ShapeBuilder: {
      d.circle(6, 8, 4.5f);
      d.circle(10, 8, 4.5f);
      std::vector<Point> lens;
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
      d.line(6, 10, 13, 3);
      d.crisp({{8.5f, 2.5f}, {13.5f, 2.5f}, {13.5f, 7.5f}}, false);
      return true;
    case Icon::Logo: {
      std::vector<Point> pts = {{13.75f, 13}};
      Pen::arc_points(pts, 7.25f, 8, 5, deg(90), deg(270));
      Pen::arc_points(pts, 7.25f, 6.5f, 3.5f, deg(-90), deg(90));
      Pen::arc_points(pts, 7.25f, 8.25f, 1.75f, deg(90), deg(270));
      d.heavy(pts, 1.7f);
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
    default:
      return false;
  }
}

}  // namespace

bool icon_has_drawing(Icon icon) {
  struct NullSink : IconSink {
    void polyline(const std::vector<Point>&, bool, float, Rgba) override {}
    void convex_fill(const std::vector<Point>&, Rgba) override {}
    void triangles(const std::vector<Point>&, Rgba) override {}
    void rect(Point, Point, float, float, Rgba) override {}
    void solid_rect(Point, Point, float, Rgba) override {}
  } sink;
  IconPen pen = fit_icon({0, 0, 16, 16}, 1.0f, 0xFFFFFFFF, &sink);
  return draw_known(Pen(pen), icon);
}

void draw_icon(const IconPen& pen, Icon icon) {
  Pen d(pen);
  if (!draw_known(d, icon)) d.rect(3.5f, 3.5f, 12.5f, 12.5f, 2);
}

namespace {

ImVec2 v(Point p) { return {p.x, p.y}; }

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
  void triangles(const std::vector<Point>& c, Rgba colour) override {
    for (std::size_t i = 0; i + 2 < c.size(); i += 3) dl_->AddTriangleFilled(v(c[i]), v(c[i + 1]), v(c[i + 2]), colour);
  }
  void rect(Point a, Point b, float radius, float width, Rgba colour) override {
    dl_->AddRect(v(a), v(b), colour, radius, ImDrawFlags_None, width);
  }
  void solid_rect(Point a, Point b, float radius, Rgba colour) override {
    dl_->AddRectFilled(v(a), v(b), colour, radius);
  }

 private:
  ImDrawList* dl_;
};

}  // namespace

void paint_icon(ImDrawList* draw_list, const Rect& rect, Icon icon, Rgba colour, float pixels_per_point) {
  DrawListSink sink(draw_list);
  draw_icon(fit_icon(rect, pixels_per_point, colour, &sink), icon);
}

}  // namespace sketvane::ui
