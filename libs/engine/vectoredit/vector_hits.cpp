/*
 * Answers pointer queries about the edited vectors and computes the page-space geometry drawn for
 * them. Hit testing brings the page point into the layer through the inverse world transform,
 * while the overlay sends layer points out through the same transform. Both take their tangent
 * handles from one function, so the handles drawn are the ones that can be hit. The group box is
 * first checked against the session's tool, pen path and selections, and a running rotate drag
 * then replaces it with the turned box of the press.
 */
#include "engine/vectoredit/vector_hits.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <variant>

#include "doc/tree/geometry.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/pointer_state.hpp"
#include "engine/core/vector_session.hpp"
#include "engine/vectoredit/session.hpp"
#include "geom/segment.hpp"

namespace sketvane::engine::vectoredit {

namespace {

// Exactly (0, 0); a NaN component counts as not zero.
bool is_zero(geom::Point p) { return p.x == 0 && p.y == 0; }

geom::Point position(const doc::Vertex& v) { return {v.x, v.y}; }

// Stays squared to spare a root; callers compare it with a squared radius.
double distance_sq(geom::Point a, geom::Point b) {
  const double dx = a.x - b.x;
  const double dy = a.y - b.y;
  return dx * dx + dy * dy;
}

// The list must already be in ascending order, or the binary search can miss a value that is
// there.
bool holds(const std::vector<std::uint64_t>& sorted, std::uint64_t v) {
  return std::binary_search(sorted.begin(), sorted.end(), v);
}

// The session's lists stay in their own order; only the copy is sorted for the lookups.
std::vector<std::uint64_t> sorted_copy(const std::vector<std::uint64_t>& list) {
  std::vector<std::uint64_t> out = list;
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

// At zoom 8, 6 screen points are 0.75 page units; at 0.25 they are 24. The floor keeps a zoom of
// zero from dividing by zero.
double screen_tolerance(double screen_points, double zoom) { return screen_points / std::max(zoom, 0.000001); }

std::vector<HandleRef> visible_handles(const doc::VectorNetwork& network, const VectorEditSession& session) {
  // The points selected on their own: the selection without the points
  // that only a selected region holds.
  std::vector<std::uint64_t> own = sorted_copy(session.vertices);
  // With vertices {0} and region_vertices {0} nothing is left in own, so point 0 shows no handle.
  if (!session.region_vertices.empty()) {
    const std::vector<std::uint64_t> through_regions = sorted_copy(session.region_vertices);
    std::erase_if(own, [&](std::uint64_t v) { return holds(through_regions, v); });
  }
  const std::vector<std::uint64_t> segments = sorted_copy(session.segments);
  std::vector<HandleRef> out;
  for (std::uint64_t i = 0; i < network.segments.size(); ++i) {
    const doc::Segment& s = network.segments[i];
    const bool selected = holds(segments, i);
    // A selected segment shows both of its handles, a selected point just the one at its own end.
    // The ends are not checked against the point list here, so callers do that before they look up
    // the point.
    if (!is_zero(s.ta) && (selected || holds(own, s.a))) out.emplace_back(i, true);
    if (!is_zero(s.tb) && (selected || holds(own, s.b))) out.emplace_back(i, false);
  }
  return out;
}

std::optional<VectorHover> vector_hit_test(const doc::Document& document, const VectorEditSession& session, double x,
                                           double y, double tolerance) {
  const doc::VectorNetwork* network = vector_network_of(document, session.id);
  if (!network) return std::nullopt;
  const geom::Transform w = doc::world_transform(document, session.id);
  const geom::Point p = geom::affine_inverse(w).apply({x, y});
  // A transform that cannot be inverted ends here. A NaN coordinate would make each comparison of
  // the box reject below false and so reach the curve search.
  if (!std::isfinite(p.x) || !std::isfinite(p.y)) return std::nullopt;
  // A layer scaled by 3 on both axes has determinant 9, so a tolerance of 6 becomes 2 layer units.
  // Under uneven scaling this is an average: 4 by 1 gives a radius of 3, which spans 12 page units
  // along x and 3 along y.
  const double r = tolerance / std::max(std::sqrt(std::abs(w.a * w.d - w.b * w.c)), 1e-9);
  const double reach = r * r;
  const std::size_t n = network->vertices.size();

  for (const auto& [s, start] : visible_handles(*network, session)) {
    const doc::Segment& seg = network->segments[s];
    const std::uint64_t v = start ? seg.a : seg.b;
    if (v >= n) continue;
    const geom::Point tangent = start ? seg.ta : seg.tb;
    const geom::Point handle{network->vertices[v].x + tangent.x, network->vertices[v].y + tangent.y};
    // The first handle within reach wins, even when a later one is nearer.
    if (distance_sq(handle, p) <= reach) return VectorHover{VectorHover::Handle{s, start}};
  }

  std::optional<std::uint64_t> vertex;
  double best = reach;
  for (std::uint64_t v = 0; v < n; ++v) {
    const double d = distance_sq(position(network->vertices[v]), p);
    // The first candidate may lie exactly at the reach, but a later one must be strictly nearer,
    // so a tie keeps the lower index. Between points at (50, 50) and (54, 50), a pointer at (52,
    // 50) is 4 away squared from both and takes the first.
    if (vertex ? d < best : d <= best) {
      vertex = v;
      best = d;
    }
  }
  if (vertex) return VectorHover{VectorHover::Vertex{*vertex}};

  std::optional<VectorHover::Segment> segment;
  best = reach;
  for (std::uint64_t i = 0; i < network->segments.size(); ++i) {
    const doc::Segment& s = network->segments[i];
    if (s.a >= n || s.b >= n) continue;
    const geom::Point a = position(network->vertices[s.a]);
    const geom::Point b = position(network->vertices[s.b]);
    // A cheap reject first: the curve lies inside its control points' box.
    const double x0 = std::min({a.x, a.x + s.ta.x, b.x + s.tb.x, b.x});
    const double x1 = std::max({a.x, a.x + s.ta.x, b.x + s.tb.x, b.x});
    const double y0 = std::min({a.y, a.y + s.ta.y, b.y + s.tb.y, b.y});
    const double y1 = std::max({a.y, a.y + s.ta.y, b.y + s.tb.y, b.y});
    // The box is widened by r on each side, so a curve that passes within reach of the point is
    // not rejected.
    if (p.x < x0 - r || p.x > x1 + r || p.y < y0 - r || p.y > y1 + r) continue;
    // Tangents are offsets from their own point. With both zero the curve is a straight line, but
    // t does not run evenly along it: a quarter of the way along is t = 0.326, not 0.25.
    const geom::CubicSegment curve{a, {a.x + s.ta.x, a.y + s.ta.y}, {b.x + s.tb.x, b.y + s.tb.y}, b};
    const geom::Nearest found = geom::nearest(geom::PathSegment{curve}, p, kCurveAccuracy);
    if (segment ? found.distance_sq < best : found.distance_sq <= best) {
      segment = VectorHover::Segment{i, found.t};
      best = found.distance_sq;
    }
  }
  if (segment) return VectorHover{*segment};
  return std::nullopt;
}

std::optional<std::pair<NodeId, VectorHover>> vector_hover(const doc::Document& document,
                                                           const VectorEditSession& session, double x, double y,
                                                           double tolerance) {
  // A hit of any kind on the active layer ends the search, even if another layer has something
  // nearer.
  if (auto hit = vector_hit_test(document, session, x, y, tolerance)) return std::pair{session.id, *hit};
  for (const EditedLayer& layer : session.others) {
    if (auto hit = vector_hit_test(document, layer_session(session, layer), x, y, tolerance))
      return std::pair{layer.id, *hit};
  }
  return std::nullopt;
}

std::optional<VectorEditOverlay> vector_edit_overlay(const doc::Document& document, const VectorEditSession& session) {
  const doc::VectorNetwork* network = vector_network_of(document, session.id);
  if (!network) return std::nullopt;
  const geom::Transform w = doc::world_transform(document, session.id);
  const std::size_t n = network->vertices.size();
  VectorEditOverlay out;
  out.anchor = session.anchor;
  out.segments.reserve(network->segments.size());
  for (const doc::Segment& s : network->segments) {
    // A segment with an end that names no point is left out, while the handles below carry the
    // network's own segment index.
    if (s.a >= n || s.b >= n) continue;
    const geom::Point a = position(network->vertices[s.a]);
    const geom::Point b = position(network->vertices[s.b]);
    out.segments.push_back(
        {w.apply(a), w.apply({a.x + s.ta.x, a.y + s.ta.y}), w.apply({b.x + s.tb.x, b.y + s.tb.y}), w.apply(b)});
  }
  out.vertices.reserve(n);
  // No point is skipped, so places in this list match the network's point indices.
  for (const doc::Vertex& v : network->vertices) out.vertices.push_back(w.apply(position(v)));
  for (const auto& [s, start] : visible_handles(*network, session)) {
    const doc::Segment& seg = network->segments[s];
    const std::uint64_t v = start ? seg.a : seg.b;
    if (v >= n) continue;
    const geom::Point at = position(network->vertices[v]);
    const geom::Point tangent = start ? seg.ta : seg.tb;
    // The tangent is added before the transform is applied; transforming it alone would add the
    // layer's translation a second time.
    out.handles.push_back({s, start, w.apply(at), w.apply({at.x + tangent.x, at.y + tangent.y})});
  }
  const std::vector<std::uint64_t> through_regions = sorted_copy(session.region_vertices);
  for (std::uint64_t v : session.vertices)
    if (!holds(through_regions, v)) out.selected_vertices.push_back(v);
  out.selected_segments = session.segments;
  out.selected_handles = session.handles;
  return out;
}

std::optional<TouchedVertices> vertex_selection_box(const doc::Document& document,
                                                    const VectorEditSession& session) {
  if (session.anchor || session.tool != VectorTool::Move) return std::nullopt;
  for (const EditedLayer& other : session.others)
    if (!other.vertices.empty() || !other.segments.empty()) return std::nullopt;
  std::optional<TouchedVertices> box = touched_vertices(document, session);
  // One selected segment is enough, since it touches two points, and a flat box passes if its
  // other axis has length. The negated form also turns away sizes that are NaN.
  if (!box || box->vertices.size() < 2 || !(box->width > 1e-9 || box->height > 1e-9)) return std::nullopt;
  return box;
}

std::optional<TouchedVertices> vertex_selection_box(const Engine& engine) {
  const OpenDoc* tab = engine.active_tab();
  if (!tab || !tab->edit.vector_edit) return std::nullopt;
  return vertex_selection_box(*tab->document, *tab->edit.vector_edit);
}

std::optional<std::array<geom::Point, 4>> vector_points_box(const Engine& engine) {
  if (!engine.active_tab()) return std::nullopt;
  // While a drag turns the selected points the box turns with them about
  // its centre; otherwise it stands as it is.
  if (pointer_drag_active(engine)) {
    // Other kinds of drag leave turning null and fall through to the standing box.
    const auto* vector = std::get_if<VectorEditDrag>(&engine.pointer->drag);
    const auto* turning = vector ? std::get_if<RotatePointsDrag>(&vector->drag) : nullptr;
    if (turning) {
      const geom::Transform& f = turning->frame;
      const geom::Point c = f.apply({turning->width / 2, turning->height / 2});
      const double a = turning->angle * std::numbers::pi / 180;
      const double cos_a = std::cos(a);
      const double sin_a = std::sin(a);
      std::array<geom::Point, 4> out{f.apply({0, 0}), f.apply({turning->width, 0}),
                                     f.apply({turning->width, turning->height}), f.apply({0, turning->height})};
      // The turn happens on the page, after the frame, so a skewed frame does not distort it. A
      // positive angle takes +x towards +y. For a 40 by 20 box at (10, 20) the centre is (30, 30);
      // at 90 degrees the corner (10, 20) has offset (-20, -10) and lands on (40, 10).
      for (geom::Point& p : out) {
        const geom::Point d{p.x - c.x, p.y - c.y};
        p = {c.x + cos_a * d.x - sin_a * d.y, c.y + sin_a * d.x + cos_a * d.y};
      }
      return out;
    }
  }
  const std::optional<TouchedVertices> box = vertex_selection_box(engine);
  if (!box) return std::nullopt;
  return box_corners(*box);
}

// The order follows the box's own axes: under a quarter turn clockwise the first corner is at the
// top right on the page.
std::array<geom::Point, 4> box_corners(const TouchedVertices& box) {
  const geom::Transform& f = box.frame;
  return {f.apply({0, 0}), f.apply({box.width, 0}), f.apply({box.width, box.height}), f.apply({0, box.height})};
}

// Starts as the identity, so a flat axis keeps its coordinates and is never divided by its size.
// If q lies before p on an axis, the scale is negative and mirrors the points.
geom::Transform box_resize_transform(const TouchedVertices& box, geom::Point p, geom::Point q) {
  geom::Transform s;
  if (box.width > 1e-9) {
    s.a = (q.x - p.x) / box.width;
    s.e = p.x;
  }
  if (box.height > 1e-9) {
    s.d = (q.y - p.y) / box.height;
    s.f = p.y;
  }
  // The rightmost factor acts first: page to box, resize, back to page. For a box at (100, 200) of
  // width 0 and height 100, p = (5, 10) and q = (5, 60) give d = 0.5 and f = 10, so page (100,
  // 300) becomes (0, 100), then (0, 60), then (100, 260).
  return geom::affine_mul(box.frame, geom::affine_mul(s, geom::affine_inverse(box.frame)));
}

}  // namespace sketvane::engine::vectoredit
