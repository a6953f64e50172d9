#include "ui/overlays/vector_overlay.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <ranges>

#include "doc/tree/geometry.hpp"
#include "engine/vectoredit/pointer/pointer.hpp"
#include "engine/vectoredit/region_hatching.hpp"
#include "engine/vectoredit/session.hpp"
#include "engine/vectoredit/vector_hits.hpp"
#include "engine/vectoredit/width_points.hpp"
#include "ui/canvas/view_state.hpp"
#include "ui/overlays/selection_box.hpp"

namespace sketvane::ui {

namespace {

constexpr float kK = 0.70710677f;

// How far a mark reaches from its point: the anchor's ring, the widest.
constexpr float kMarkReach = 8.5f;
// The corner radius asked of a point's mark (the toolkit rounds less on a
// mark as small as a point's).
constexpr float kMarkCorner = 5;

// The corner the toolkit rounds a mark of half side `half` by: a rounding
// is cut to one point less than the half side.
float drawn_corner(float half) { return std::clamp(std::min(kMarkCorner, half - 1), 0.0f, half); }

// Which of `count` indices the list names.
std::vector<bool> index_mask(const std::vector<std::uint64_t>& list, std::size_t count) {
  std::vector<bool> mask(count, false);
  for (const std::uint64_t i : list)
    if (i < count) mask[i] = true;
  return mask;
}

// Whether every point lies beyond the same side of the area.
template <std::size_t N>
bool beyond_one_side(const std::array<Vec2, N>& p, const Rect& area) {
  const auto all = [&](auto&& beyond) { return std::all_of(p.begin(), p.end(), beyond); };
  return all([&](Vec2 q) { return q.x < area.min_x; }) || all([&](Vec2 q) { return q.x > area.max_x; }) ||
         all([&](Vec2 q) { return q.y < area.min_y; }) || all([&](Vec2 q) { return q.y > area.max_y; });
}

// The cells of an area of the canvas, half a screen point wide, that the marks
// drawn so far wholly cover. Vertex marks are opaque, so a mark or segment
// whose every touched cell is covered by marks drawn after it cannot show.
class CoveredCells {
 public:
  // How far beyond its outline the toolkit's soft edge may touch, and how
  // far within it a filled shape is opaque.
  static constexpr float kTouch = 1, kOpaque = 0.5f;
  // Cells to a screen point each way.
  static constexpr float kCells = 2;

  explicit CoveredCells(const Rect& area)
      : x0_(std::floor(area.min_x)),
        y0_(std::floor(area.min_y)),
        width_(std::max(static_cast<int>(std::ceil((area.max_x - x0_) * kCells)), 0)),
        height_(std::max(static_cast<int>(std::ceil((area.max_y - y0_) * kCells)), 0)),
        stride_((static_cast<std::size_t>(width_) + 63) / 64),
        words_(stride_ * static_cast<std::size_t>(height_), 0) {}

  // Whether every cell the box touches is covered; a cell beyond the area
  // never is.
  bool covers(const Rect& box) const {
    const float x0 = std::floor((box.min_x - x0_) * kCells), y0 = std::floor((box.min_y - y0_) * kCells);
    const float x1 = std::ceil((box.max_x - x0_) * kCells), y1 = std::ceil((box.max_y - y0_) * kCells);
    if (!(x0 >= 0 && y0 >= 0 && x1 <= static_cast<float>(width_) && y1 <= static_cast<float>(height_)))
      return false;
    for (int y = static_cast<int>(y0); y < static_cast<int>(y1); ++y)
      if (!row_covered(y, static_cast<int>(x0), static_cast<int>(x1))) return false;
    return true;
  }

  // The cell rows a square of half side `half`, its corners rounded by
  // `corner`, touches (or holds whole cells of), about the cell corner
  // nearest its centre: worked out once for a shape, grown (or shrunk) by a
  // cell so that they hold wherever within half a cell of that corner the
  // centre lies. Each row: (row, first cell, end cell) from that corner.
  using Spans = std::vector<std::array<int, 3>>;
  static Spans spans(float half, float corner, bool touched) {
    constexpr float cell = 1 / kCells;
    const float by = touched ? cell : -cell;
    half += by;
    if (!(half > 0)) return {};
    half *= kCells;
    const float round = std::clamp(std::max(corner + by, 0.0f) * kCells, 0.0f, half), flat = half - round;
    Spans rows;
    const int last = static_cast<int>(touched ? std::ceil(half) : std::floor(half));
    for (int y = -last; y < last; ++y) {
      // A touched row's nearest edge to the centre decides its reach, a held
      // row's farthest.
      const float top = static_cast<float>(y), bottom = top + 1;
      const float dy = touched ? (top <= 0 && bottom >= 0 ? 0 : std::min(std::abs(top), std::abs(bottom)))
                               : std::max(std::abs(top), std::abs(bottom));
      const float beyond = dy - flat;
      const float reach =
          beyond <= 0 ? half : flat + std::sqrt(std::max(round * round - beyond * beyond, 0.0f));
      const int end = static_cast<int>(touched ? std::ceil(reach) : std::floor(reach));
      if (end > 0) rows.push_back({y, -end, end});
    }
    return rows;
  }

  // Whether every cell a shape's touched spans name is covered.
  bool covers(Vec2 centre, const Spans& touched) const {
    const auto [x, y] = nearest_corner(centre);
    for (const auto& [row, from, to] : touched) {
      if (!(x + from >= 0 && x + to <= width_ && y + row >= 0 && y + row < height_ &&
            row_covered(y + row, x + from, x + to)))
        return false;
    }
    return true;
  }

  // Covers the cells a shape's held spans name.
  void cover(Vec2 centre, const Spans& held) {
    const auto [x, y] = nearest_corner(centre);
    for (const auto& [row, from, to] : held) {
      const int first = std::max(x + from, 0), end = std::min(x + to, width_);
      if (y + row >= 0 && y + row < height_ && first < end) cover_row(y + row, first, end);
    }
  }

 private:
  std::pair<int, int> nearest_corner(Vec2 p) const {
    return {static_cast<int>(std::lround((p.x - x0_) * kCells)),
            static_cast<int>(std::lround((p.y - y0_) * kCells))};
  }

  // The bits of cells [from, to) within one word of a row.
  template <typename Fn>
  void for_words(int y, int from, int to, Fn&& fn) const {
    const std::size_t row = static_cast<std::size_t>(y) * stride_;
    for (int x = from; x < to;) {
      const int end = std::min(to, (x / 64 + 1) * 64);
      const int count = end - x;
      const std::uint64_t bits = (count == 64 ? ~std::uint64_t{0} : ((std::uint64_t{1} << count) - 1))
                                 << (x % 64);
      if (!fn(row + static_cast<std::size_t>(x / 64), bits)) return;
      x = end;
    }
  }
  bool row_covered(int y, int from, int to) const {
    bool covered = true;
    for_words(y, from, to,
              [&](std::size_t word, std::uint64_t bits) { return covered = (words_[word] & bits) == bits; });
    return covered;
  }
  void cover_row(int y, int from, int to) {
    for_words(y, from, to, [&](std::size_t word, std::uint64_t bits) {
      words_[word] |= bits;
      return true;
    });
  }

  float x0_, y0_;
  int width_, height_;
  std::size_t stride_;
  std::vector<std::uint64_t> words_;
};

// A cubic through four screen points as a polyline fine enough for the eye;
// a straight one (its control points on its ends) as its two ends.
std::vector<Vec2> cubic_points(const std::array<Vec2, 4>& p) {
  const auto same = [](Vec2 a, Vec2 b) { return a.x == b.x && a.y == b.y; };
  if (same(p[0], p[1]) && same(p[2], p[3])) return {p[0], p[3]};
  const float length = std::hypot(p[1].x - p[0].x, p[1].y - p[0].y) + std::hypot(p[2].x - p[1].x, p[2].y - p[1].y) +
                       std::hypot(p[3].x - p[2].x, p[3].y - p[2].y);
  const int steps = std::isfinite(length) ? std::clamp(static_cast<int>(length / 4), 1, 128) : 1;
  std::vector<Vec2> out;
  out.reserve(static_cast<std::size_t>(steps) + 1);
  for (int i = 0; i <= steps; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(steps), u = 1 - t;
    const float a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
    out.push_back({a * p[0].x + b * p[1].x + c * p[2].x + d * p[3].x, a * p[0].y + b * p[1].y + c * p[2].y + d * p[3].y});
  }
  return out;
}

// The tab's page-to-screen mapping: a uniform zoom and a translation.
geom::Transform page_to_screen_transform(const CanvasContext& ctx, const engine::OpenDoc& tab) {
  const ScreenPoint origin{ctx.canvas.min_x, ctx.canvas.min_y};
  const ScreenPoint o = page_to_screen(tab.view, origin, {0, 0});
  const ScreenPoint x = page_to_screen(tab.view, origin, {1, 0});
  const ScreenPoint y = page_to_screen(tab.view, origin, {0, 1});
  return {x.x - o.x, x.y - o.y, y.x - o.x, y.y - o.y, o.x, o.y};
}

// The engine's hatching of the selected and hovered regions, over the
// visible canvas.
void paint_region_hatching(const CanvasContext& ctx, ShapeList& out, const engine::OpenDoc& tab) {
  const geom::Bounds clip{ctx.canvas.min_x, ctx.canvas.min_y, ctx.canvas.max_x, ctx.canvas.max_y};
  for (const engine::vectoredit::HatchSegment& s :
       engine::vectoredit::vector_region_hatching(*ctx.engine, page_to_screen_transform(ctx, tab), clip)) {
    const Vec2 a{static_cast<float>(s.x0), static_cast<float>(s.y0)};
    const Vec2 b{static_cast<float>(s.x1), static_cast<float>(s.y1)};
    out.add(LineShape{a, b, {1.25f, kAccent}});
  }
}

}  // namespace

void paint_width_item(const CanvasContext& ctx, ShapeList& out, const engine::vectoredit::WidthMark& item, bool preview,
                      std::optional<std::uint64_t> selected) {
  const Vec2 p = ctx.to_screen(item.centre);
  const Vec2 a = ctx.to_screen(item.right);
  const Vec2 b = ctx.to_screen(item.left);
  const Rgba colour = preview ? rgba(7, 77, 128, 128) : kAccent;
  out.add(LineShape{a, b, {3, rgba(160, 160, 160, 160)}});
  out.add(LineShape{a, b, {1, colour}});
  float ra = 3.5f, rb = 3.5f, rp = 4;
  if (!preview && ctx.overlay.width_hover) {
    const auto& hover = ctx.overlay.width_hover->value;
    if (const auto* handle = std::get_if<engine::WidthHover::Handle>(&hover); handle && handle->index == item.index)
      (handle->side == engine::HandleSide::Right ? ra : rb) = 4.5f;
    if (const auto* point = std::get_if<engine::WidthHover::Point>(&hover); point && point->index == item.index)
      rp = 5;
  }
  out.add(CircleShape{a, ra, kWhite, {1, colour}});
  out.add(CircleShape{b, rb, kWhite, {1, colour}});
  const bool is_selected = !preview && selected == item.index;
  out.add(CircleShape{p, rp, is_selected ? kAccent : kWhite, {1, colour}});
}

std::vector<engine::VectorEditSession> extra_vector_sessions(const engine::VectorEditSession& session) {
  std::vector<engine::VectorEditSession> out;
  out.reserve(session.others.size());
  for (const engine::EditedLayer& other : session.others)
    out.push_back(engine::vectoredit::layer_session(session, other));
  return out;
}

void paint_region_hatch(ShapeList& out, const std::vector<std::vector<Vec2>>& polygons, Rgba colour) {
  struct Edge {
    float x0, y0, x1, y1;
  };
  std::vector<Edge> edges;
  float ymin = std::numeric_limits<float>::infinity(), ymax = -ymin;
  for (const auto& polygon : polygons) {
    for (std::size_t i = 0; i < polygon.size(); ++i) {
      const Vec2 p = polygon[i], q = polygon[(i + 1) % polygon.size()];
      const Edge e{(p.x + p.y) * kK, (p.y - p.x) * kK, (q.x + q.y) * kK, (q.y - q.x) * kK};
      edges.push_back(e);
      ymin = std::min({ymin, e.y0, e.y1});
      ymax = std::max({ymax, e.y0, e.y1});
    }
  }
  if (std::isfinite(ymin) && std::isfinite(ymax) && (ymax - ymin) / 6 <= 4000) {
    std::vector<std::pair<Vec2, Vec2>> segments;
    std::vector<float> xs;
    for (float y = std::ceil(ymin / 6) * 6; y < ymax; y += 6) {
      xs.clear();
      for (const Edge& e : edges) {
        if ((e.y0 <= y && y < e.y1) || (e.y1 <= y && y < e.y0)) xs.push_back(e.x0 + (y - e.y0) * (e.x1 - e.x0) / (e.y1 - e.y0));
      }
      std::sort(xs.begin(), xs.end());
      for (std::size_t i = 0; i + 1 < xs.size(); i += 2) {
        auto back = [&](float u, float v) { return Vec2{(u - v) * kK, (u + v) * kK}; };
        segments.emplace_back(back(xs[i], y), back(xs[i + 1], y));
      }
    }
    for (const auto& [a, b] : segments) {
      out.add(LineShape{a, b, {3, rgba(200, 200, 200, 200)}});
      out.add(LineShape{a, b, {1.25f, colour}});
    }
  }
  for (const auto& polygon : polygons) {
    out.add(PathShape{polygon, true, 0, {4, rgba(200, 200, 200, 200)}});
    out.add(PathShape{polygon, true, 0, {2, colour}});
  }
}

void paint_vector_edit(const CanvasContext& ctx, ShapeList& out, const engine::VectorEditOverlay& view, bool show_handles,
                       const std::optional<engine::VectorHover>& hover, bool primary) {
  auto hovered_segment = [&](std::uint64_t i) {
    if (!hover) return false;
    const auto* s = std::get_if<engine::VectorHover::Segment>(&hover->value);
    return s && s->seg == i;
  };
  if (primary && !ctx.overlay.face.empty()) {
    std::vector<std::vector<Vec2>> polygons;
    for (const auto& polygon : ctx.overlay.face) {
      std::vector<Vec2> screen;
      for (const geom::Point& p : polygon) screen.push_back(ctx.to_screen(p));
      polygons.push_back(std::move(screen));
    }
    paint_region_hatch(out, polygons, kAccent);
  }
  if (primary && ctx.engine && ctx.tab()) {
    // The page through the view: its zoom and where the page origin lies
    // on the screen.
    const engine::ViewState& v = ctx.tab()->view;
    const ScreenPoint origin = page_to_screen(v, {ctx.canvas.min_x, ctx.canvas.min_y}, {0, 0});
    const geom::Transform view{v.zoom, 0, 0, v.zoom, origin.x, origin.y};
    const std::array<double, 4> visible{ctx.canvas.min_x, ctx.canvas.min_y, ctx.canvas.max_x, ctx.canvas.max_y};
    for (const engine::MeasureLine& g : engine::vectoredit::vector_edit_guides(*ctx.engine, view, visible)) {
      out.add(LineShape{{static_cast<float>(g.x0), static_cast<float>(g.y0)},
                        {static_cast<float>(g.x1), static_cast<float>(g.y1)},
                        {1.4f, kAccent}});
    }
  }
  // What lies wholly beyond the canvas (by more than a mark's reach) is
  // left out; selections are looked up in masks, where a list searched for
  // each point made selecting all of 10^5 points cost seconds a frame.
  const Rect seen{ctx.canvas.min_x - kMarkReach, ctx.canvas.min_y - kMarkReach, ctx.canvas.max_x + kMarkReach,
                  ctx.canvas.max_y + kMarkReach};
  const auto in_view = [&](Vec2 p) {
    return seen.min_x <= p.x && p.x <= seen.max_x && seen.min_y <= p.y && p.y <= seen.max_y;
  };
  // The points' marks, worked out before anything is drawn: the marks
  // drawn last cover what lies under them.
  struct Mark {
    Vec2 centre;
    float half;
    bool selected, anchor, kept;
  };
  std::vector<Mark> marks;
  const std::vector<bool> selected_vertices = index_mask(view.selected_vertices, view.vertices.size());
  // A point's mark within half a device pixel of the one drawn before it,
  // and drawn alike, would not show: a long path drawn by hand has
  // thousands of points under each other when seen whole.
  std::optional<std::pair<Vec2, bool>> last_mark;
  const float near = 0.5f / std::max(ctx.pixels_per_point, 1e-3f);
  for (std::uint64_t i = 0; i < view.vertices.size(); ++i) {
    const Vec2 c = ctx.to_screen(view.vertices[i]);
    if (!in_view(c)) continue;
    bool is_hovered = false;
    if (hover) {
      const auto* hv = std::get_if<engine::VectorHover::Vertex>(&hover->value);
      is_hovered = hv && hv->index == i;
    }
    const bool anchor = view.anchor && *view.anchor == i;
    const bool selected = selected_vertices[i];
    if (!is_hovered && !anchor && last_mark && last_mark->second == selected &&
        std::abs(last_mark->first.x - c.x) <= near && std::abs(last_mark->first.y - c.y) <= near)
      continue;
    marks.push_back({c, is_hovered ? 4.5f : 3.5f, selected, anchor, is_hovered || anchor});
    last_mark = is_hovered || anchor ? std::nullopt : std::optional{std::pair{c, selected}};
  }
  // From the top mark down, a mark whose every touched cell the marks above
  // it cover is left out: a path of many points seen whole has them heaped.
  // The hovered point and the anchor are always drawn. Fewer marks cost
  // less to draw than to sort out.
  constexpr std::size_t kCrowded = 2048;
  const Rect marked = points_box(std::views::transform(marks, &Mark::centre), 4.5f + CoveredCells::kTouch);
  CoveredCells covered(
      marks.size() < kCrowded
          ? Rect{}
          : Rect{std::max(marked.min_x, ctx.canvas.min_x), std::max(marked.min_y, ctx.canvas.min_y),
                 std::min(marked.max_x, ctx.canvas.max_x), std::min(marked.max_y, ctx.canvas.max_y)});
  // The cells of the two sizes of mark, drawn and hovered.
  static const auto spans_of = [](float half, bool touched) {
    const float by = touched ? CoveredCells::kTouch : -CoveredCells::kOpaque;
    return CoveredCells::spans(half + by, std::max(drawn_corner(half) + by, 0.0f), touched);
  };
  static const std::array<CoveredCells::Spans, 2> touched_by{spans_of(3.5f, true), spans_of(4.5f, true)},
      held_by{spans_of(3.5f, false), spans_of(4.5f, false)};
  for (auto m = marks.rbegin(); m != marks.rend(); ++m) {
    const std::size_t size = m->half > 4 ? 1 : 0;
    if (!m->kept && covered.covers(m->centre, touched_by[size])) continue;
    m->kept = true;
    if (marks.size() >= kCrowded) covered.cover(m->centre, held_by[size]);
  }

  // Segments under the marks; a short one the marks wholly cover is left
  // out (a long one is drawn, its cells not worth the walk).
  constexpr float kLongest = 64;
  const std::vector<bool> selected_segments = index_mask(view.selected_segments, view.segments.size());
  for (std::uint64_t i = 0; i < view.segments.size(); ++i) {
    const auto& s = view.segments[i];
    const std::array<Vec2, 4> p{ctx.to_screen(s[0]), ctx.to_screen(s[1]), ctx.to_screen(s[2]),
                                ctx.to_screen(s[3])};
    if (beyond_one_side(p, seen)) continue;
    const float width = selected_segments[i] ? 3.0f : hovered_segment(i) ? 2.5f : 1.5f;
    const Rect box = points_box(p, width / 2 + CoveredCells::kTouch);
    if (box.max_x - box.min_x <= kLongest && box.max_y - box.min_y <= kLongest && covered.covers(box))
      continue;
    out.add(PathShape{cubic_points(p), false, 0, {width, kAccent}});
  }
  if (show_handles) {
    std::vector<engine::HandleRef> selected_handles = view.selected_handles;
    std::sort(selected_handles.begin(), selected_handles.end());
    for (const engine::VectorHandleView& h : view.handles) {
      const Vec2 v = ctx.to_screen(h.vertex), p = ctx.to_screen(h.handle);
      if (beyond_one_side(std::array<Vec2, 2>{v, p}, seen)) continue;
      out.add(LineShape{v, p, {1, kAccent}});
      bool is_hovered = false;
      if (hover) {
        const auto* hh = std::get_if<engine::VectorHover::Handle>(&hover->value);
        is_hovered = hh && hh->seg == h.seg && hh->start == h.start;
      }
      const bool selected = std::binary_search(selected_handles.begin(), selected_handles.end(),
                                               engine::HandleRef{h.seg, h.start});
      out.add(CircleShape{p, is_hovered ? 4.5f : 3.5f, selected ? kAccent : kWhite, {1, kAccent}});
    }
  }
  for (const Mark& m : marks) {
    if (!m.kept) continue;
    const Vec2 c = m.centre;
    out.add(RectShape{{c.x - m.half, c.y - m.half, c.x + m.half, c.y + m.half},
                      kMarkCorner,
                      m.selected ? kAccent : kWhite,
                      {1, kAccent},
                      true});
    if (m.anchor) out.add(CircleShape{c, 7.5f, 0, {1, kAccent}});
  }
  if (primary && ctx.overlay.rubber) {
    const auto& r = *ctx.overlay.rubber;
    add_dashed_path(out, {ctx.to_screen(r[0], r[1]), ctx.to_screen(r[2], r[3])}, {1, kAccent});
  }
}

std::optional<Rect> paint_vector_edit_step(const CanvasContext& ctx, ShapeList& out) {
  const engine::OpenDoc* tab = ctx.tab();
  if (!tab || !tab->edit.vector_edit) return std::nullopt;
  const engine::VectorEditSession& session = *tab->edit.vector_edit;
  const doc::Document& document = *tab->document;
  const auto view = engine::vectoredit::vector_edit_overlay(document, session);
  if (!view) return std::nullopt;
  // The further layers edited with the active one, under it.
  for (const engine::VectorEditSession& other : extra_vector_sessions(session)) {
    const auto extra = engine::vectoredit::vector_edit_overlay(document, other);
    if (!extra) continue;
    std::optional<engine::VectorHover> hover;
    if (ctx.overlay.vector_hover_on == other.id) hover = ctx.overlay.vector_hover;
    paint_vector_edit(ctx, out, *extra, session.tool != engine::VectorTool::Width, hover, false);
  }
  const bool width_tool = session.tool == engine::VectorTool::Width;
  // The selected and hovered regions first, under the paths and points.
  paint_region_hatching(ctx, out, *tab);
  std::optional<engine::VectorHover> hover;
  if (!ctx.overlay.vector_hover_on || *ctx.overlay.vector_hover_on == session.id) hover = ctx.overlay.vector_hover;
  paint_vector_edit(ctx, out, *view, !width_tool, hover, true);
  if (width_tool) {
    for (const auto& item : engine::vectoredit::width_points_overlay(document, session, ctx.zoom()))
      paint_width_item(ctx, out, item, false, session.width_point);
    const auto* on_path = ctx.overlay.width_hover
                              ? std::get_if<engine::WidthHover::Path>(&ctx.overlay.width_hover->value)
                              : nullptr;
    if (on_path) {
      for (const auto& item : engine::vectoredit::width_hover_overlay(document, session, on_path->t, ctx.zoom()))
        paint_width_item(ctx, out, item, true, std::nullopt);
    }
    return std::nullopt;
  }
  const auto page = engine::vectoredit::vector_points_box(*ctx.engine);
  if (!page) return std::nullopt;
  const auto len = [](geom::Point a, geom::Point b) { return std::hypot(b.x - a.x, b.y - a.y); };
  const std::string label = measure_text(len((*page)[0], (*page)[1])) + " × " + measure_text(len((*page)[0], (*page)[3]));
  return paint_selection_box(ctx, out, quad_to_screen(ctx, *page), kAccent, true, 4, label);
}

void paint_shape_builder(const CanvasContext& ctx, ShapeList& out) {
  if (!ctx.builder_regions) return;
  const auto& regions = *ctx.builder_regions;
  std::vector<std::vector<std::vector<Vec2>>> screen(regions.size());
  for (std::size_t i = 0; i < regions.size(); ++i) {
    for (const auto& polygon : regions[i]) {
      std::vector<Vec2> pts;
      for (const geom::Point& p : polygon) pts.push_back(ctx.to_screen(p));
      out.add(PathShape{pts, true, 0, {2.5f, rgba(150, 150, 150, 150)}});
      out.add(PathShape{pts, true, 0, {1, kAccent}});
      screen[i].push_back(std::move(pts));
    }
  }
  for (std::uint64_t index : ctx.overlay.builder_regions) {
    if (index < screen.size()) paint_region_hatch(out, screen[index], ctx.overlay.builder_remove ? ctx.tokens.danger : kAccent);
  }
}

}  // namespace sketvane::ui
