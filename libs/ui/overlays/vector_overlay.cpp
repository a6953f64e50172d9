#include "ui/overlays/vector_overlay.hpp"

#include <algorithm>
#include <cmath>
#include <set>

#include "doc/tree/geometry.hpp"
#include "engine/vectoredit/point_edits.hpp"
#include "ui/overlays/selection_box.hpp"

namespace sketvane::ui {

namespace {

constexpr float kK = 0.70710677f;

template <class T>
bool has(const std::vector<T>& list, const T& v) {
  return std::find(list.begin(), list.end(), v) != list.end();
}

// A cubic through four screen points as a polyline fine enough for the eye.
std::vector<Vec2> cubic_points(const std::array<Vec2, 4>& p) {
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

}  // namespace

std::optional<VectorEditView> vector_edit_view(const doc::Document& document, const engine::VectorEditState& session) {
  const doc::Node* n = document.node(session.node);
  if (!n) return std::nullopt;
  const auto* vector = n->as<doc::kinds::Vector>();
  if (!vector) return std::nullopt;
  const doc::VectorNetwork& net = vector->network;
  const geom::Transform t = doc::world_transform(document, session.node);
  VectorEditView view;
  view.node = session.node;
  for (const doc::Vertex& v : net.vertices) view.vertices.push_back(t.apply({v.x, v.y}));
  view.selected_vertices = engine::vectoredit::selected_vertices(session);
  view.selected_segments = engine::vectoredit::selected_segments(session);
  const std::set<std::uint64_t> shown_at(view.selected_vertices.begin(), view.selected_vertices.end());
  for (std::uint64_t i = 0; i < net.segments.size(); ++i) {
    const doc::Segment& s = net.segments[i];
    if (s.a >= net.vertices.size() || s.b >= net.vertices.size()) continue;
    const geom::Point a{net.vertices[s.a].x, net.vertices[s.a].y}, b{net.vertices[s.b].x, net.vertices[s.b].y};
    const geom::Point ca{a.x + s.ta.x, a.y + s.ta.y}, cb{b.x + s.tb.x, b.y + s.tb.y};
    view.segments.push_back({t.apply(a), t.apply(ca), t.apply(cb), t.apply(b)});
    const bool segment_selected = has(view.selected_segments, i);
    if ((shown_at.count(s.a) || segment_selected) && !(s.ta.x == 0 && s.ta.y == 0)) {
      view.handles.push_back({i, true, t.apply(a), t.apply(ca)});
    }
    if ((shown_at.count(s.b) || segment_selected) && !(s.tb.x == 0 && s.tb.y == 0)) {
      view.handles.push_back({i, false, t.apply(b), t.apply(cb)});
    }
  }
  return view;
}

std::vector<engine::VectorEditState> extra_vector_sessions(const engine::VectorEditState& session) {
  std::vector<engine::VectorEditState> out;
  for (const engine::VectorPart& part : session.selection) {
    if (part.layer == session.node) continue;
    if (std::any_of(out.begin(), out.end(), [&](const engine::VectorEditState& s) { return s.node == part.layer; })) {
      continue;
    }
    out.push_back({part.layer, session.selection});
  }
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

void paint_vector_edit(const CanvasContext& ctx, ShapeList& out, const VectorEditView& view, bool show_handles,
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
  if (primary) {
    for (const engine::MeasureLine& g : ctx.overlay.guides) {
      out.add(LineShape{ctx.to_screen(g.x0, g.y0), ctx.to_screen(g.x1, g.y1), {1.4f, kAccent}});
    }
  }
  for (std::uint64_t i = 0; i < view.segments.size(); ++i) {
    const auto& s = view.segments[i];
    const float width = has(view.selected_segments, i) ? 3.0f : hovered_segment(i) ? 2.5f : 1.5f;
    out.add(PathShape{cubic_points({ctx.to_screen(s[0]), ctx.to_screen(s[1]), ctx.to_screen(s[2]), ctx.to_screen(s[3])}),
                      false, 0, {width, kAccent}});
  }
  if (show_handles) {
    for (const VectorEditView::Handle& h : view.handles) {
      const Vec2 v = ctx.to_screen(h.vertex), p = ctx.to_screen(h.handle);
      out.add(LineShape{v, p, {1, kAccent}});
      bool is_hovered = false;
      if (hover) {
        const auto* hh = std::get_if<engine::VectorHover::Handle>(&hover->value);
        is_hovered = hh && hh->seg == h.segment && hh->start == h.at_start;
      }
      const bool selected = has(view.selected_handles, std::pair<std::uint64_t, bool>{h.segment, h.at_start});
      out.add(CircleShape{p, is_hovered ? 4.5f : 3.5f, selected ? kAccent : kWhite, {1, kAccent}});
    }
  }
  for (std::uint64_t i = 0; i < view.vertices.size(); ++i) {
    const Vec2 c = ctx.to_screen(view.vertices[i]);
    bool is_hovered = false;
    if (hover) {
      const auto* hv = std::get_if<engine::VectorHover::Vertex>(&hover->value);
      is_hovered = hv && hv->index == i;
    }
    const float r = is_hovered ? 4.5f : 3.5f;
    out.add(RectShape{{c.x - r, c.y - r, c.x + r, c.y + r}, 5, has(view.selected_vertices, i) ? kAccent : kWhite,
                      {1, kAccent}, true});
    if (view.anchor && *view.anchor == i) out.add(CircleShape{c, 7.5f, 0, {1, kAccent}});
  }
  if (primary && ctx.overlay.rubber) {
    const auto& r = *ctx.overlay.rubber;
    add_dashed_path(out, {ctx.to_screen(r[0], r[1]), ctx.to_screen(r[2], r[3])}, {1, kAccent});
  }
}

std::optional<Rect> paint_vector_edit_step(const CanvasContext& ctx, ShapeList& out) {
  const engine::OpenDoc* tab = ctx.tab();
  if (!tab || !tab->edit.vector_edit) return std::nullopt;
  const engine::VectorEditState& session = *tab->edit.vector_edit;
  const auto view = vector_edit_view(*tab->document, session);
  if (!view) return std::nullopt;
  // The further layers edited with the main one, under it.
  for (const engine::VectorEditState& other : extra_vector_sessions(session)) {
    const auto extra = vector_edit_view(*tab->document, other);
    if (!extra) continue;
    std::optional<engine::VectorHover> hover;
    if (ctx.overlay.vector_hover_on == other.node) hover = ctx.overlay.vector_hover;
    paint_vector_edit(ctx, out, *extra, true, hover, false);
  }
  std::optional<engine::VectorHover> hover;
  if (!ctx.overlay.vector_hover_on || *ctx.overlay.vector_hover_on == session.node) hover = ctx.overlay.vector_hover;
  paint_vector_edit(ctx, out, *view, true, hover, true);
  const auto box = engine::vectoredit::touched_vertices(*tab->document, session);
  if (!box || box->vertices.size() < 2 || !(box->width > 0 || box->height > 0)) return std::nullopt;
  const geom::Transform& f = box->frame;
  const std::array<geom::Point, 4> page{f.apply({0, 0}), f.apply({box->width, 0}), f.apply({box->width, box->height}),
                                        f.apply({0, box->height})};
  const auto len = [](geom::Point a, geom::Point b) { return std::hypot(b.x - a.x, b.y - a.y); };
  const std::string label = measure_text(len(page[0], page[1])) + " × " + measure_text(len(page[0], page[3]));
  return paint_selection_box(ctx, out, quad_to_screen(ctx, page), kAccent, true, 4, label);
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
