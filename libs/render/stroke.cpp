/*
 * Turns a node's stroke into a filled path, by one of three routes. Boxes with per-side weights
 * and simple closed shapes stroked inside or outside are built directly from an outer and an inner
 * edge. Other strokes go through the general outliner, whose results are kept in the stroke cache
 * under a digest of their inputs. Long vector strokes that qualify can instead be written straight
 * to raster form. The predicates that tell callers which route applies repeat the tests of the
 * building code, so the two must change together.
 */
#include "render/stroke.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/hash.hpp"
#include "doc/tree/geometry_outline.hpp"
#include "geom/flatten.hpp"
#include "geom/shapes.hpp"
#include "pathops/stroke_outline.hpp"
#include "render/geometry.hpp"

namespace sketvane::render {
namespace {

using doc::Node;
using doc::NodeType;

bool own_vertex_styles(const Node& node) {
  const auto* v = node.as<doc::NodeKind::Vector>();
  if (!v) return false;
  return std::any_of(v->network.vertices.begin(), v->network.vertices.end(),
                     [](const doc::Vertex& x) { return x.cap.has_value() || x.join.has_value(); });
}

// Key for the stroke cache. stroke_path takes a hit on this value alone, so a stroke property that
// alters the general outline has to be hashed here, or an edit to it would keep returning the old
// path.
std::uint64_t stroke_digest(const Node& node, const geom::BezierPath& outline, bool closed) {
  const doc::StrokeProps& s = node.stroke;
  base::SipHasher13 h;
  hash_path(h, outline);
  h.write_f64(s.weight);
  h.write_u8(static_cast<std::uint8_t>(s.align));
  h.write_u8(static_cast<std::uint8_t>(s.cap_start));
  h.write_u8(static_cast<std::uint8_t>(s.cap_end));
  h.write_u8(static_cast<std::uint8_t>(s.join));
  h.write_f64(s.miter_limit);
  h.write_u8(closed ? 1 : 0);
  for (double d : s.dashes) h.write_f64(d);
  // The list varies in length, so its count goes in as well as its values.
  h.write_u64(s.dashes.size());
  if (own_vertex_styles(node)) {
    const auto& vertices = node.as<doc::NodeKind::Vector>()->network.vertices;
    for (const doc::Vertex& v : vertices) {
      // A presence flag goes ahead of each optional value, so that a vertex with only a cap hashes
      // differently from one with only a join of the same number.
      h.write_u64(v.cap ? 1 : 0);
      if (v.cap) h.write_u8(static_cast<std::uint8_t>(*v.cap));
      h.write_u64(v.join ? 1 : 0);
      if (v.join) h.write_u8(static_cast<std::uint8_t>(*v.join));
    }
  }
  if (s.width_profile) {
    for (const doc::WidthPoint& p : s.width_profile->points) {
      h.write_f64(p.t);
      h.write_f64(p.scale);
      h.write_f64(p.bias);
    }
  }
  if (s.brush) {
    h.write(s.brush->preset);
    h.write_u8(255);
    h.write_f64(s.brush->spacing);
    h.write_f64(s.brush->size_jitter);
    h.write_f64(s.brush->rotation_jitter);
    h.write_f64(s.brush->scatter);
    h.write_u32(s.brush->seed);
  }
  return h.finish();
}

}  // namespace

bool has_visible_stroke_paint(const Node& node) {
  return std::any_of(node.strokes->begin(), node.strokes->end(),
                     [](const doc::Paint& p) { return p.visible; });
}

// Also serves as the `closed` flag for stroking: a line is open, a vector is closed only if its
// network has regions, and other types count as closed.
bool node_has_fill(const Node& node) {
  if (node.is(NodeType::Line)) return false;
  if (const auto* v = node.as<doc::NodeKind::Vector>()) return !v->network.regions.empty();
  return true;
}

// The centre line to be stroked, in the node's own coordinates. Only a boolean operation uses
// `text`, and only it can give nothing here, when its combined path can't be had.
std::optional<geom::BezierPath> stroke_geometry(const doc::Document& document, const Node& node,
                                                const TextServices* text) {
  if (node.is(NodeType::Vector)) return doc::node_path(node);
  if (node.is(NodeType::BooleanOp)) {
    auto r = render_path(document, node, 0, text);
    if (!r) return std::nullopt;
    return std::move(r->path);
  }
  return doc::shape_path(node);
}

// Sides run top, right, bottom, left. For a 100 by 50 box with sides 2, 4, 6, 8 centred, the outer
// edge is (-4, -1) to (102, 53) and the inner one (4, 1) to (98, 47). Negative or non-finite
// weights count as 0.
geom::BezierPath rect_stroke_outline(double width, double height, const std::array<double, 4>& sides,
                                     doc::StrokeAlign align) {
  std::array<double, 4> w{};
  for (int i = 0; i < 4; ++i) w[i] = std::isfinite(sides[i]) ? std::max(sides[i], 0.0) : 0.0;
  // Share of each weight that lies outside the box.
  const double out = align == doc::StrokeAlign::Inside ? 0 : align == doc::StrokeAlign::Center ? 0.5 : 1;
  const double ox0 = -w[3] * out, oy0 = -w[0] * out, ox1 = width + w[1] * out, oy1 = height + w[2] * out;
  const double ix0 = ox0 + w[3], iy0 = oy0 + w[0], ix1 = ox1 - w[1], iy1 = oy1 - w[2];
  geom::BezierPath path;
  if (!(ox1 > ox0) || !(oy1 > oy0)) return path;
  path = rect_path({ox0, oy0, ox1, oy1});
  // Once opposite sides meet there is no hole left, and the outer rectangle alone stands for a
  // solid stroke.
  if (ix1 > ix0 && iy1 > iy0) {
    const geom::BezierPath inner = rect_path({ix0, iy0, ix1, iy1});
    path.elements.insert(path.elements.end(), inner.elements.begin(), inner.elements.end());
  }
  return path;
}

// The node's outline moved inwards by `d`, or outwards when `d` is negative, kept in the node's
// coordinates. Gives nothing when no width or height is left, or when the shape has no simple
// parallel edge: smoothed corners, partial or hollow ellipses, and other types.
std::optional<geom::BezierPath> inset_shape_path(const Node& node, double d) {
  const double w = node.width - 2 * d;
  const double h = node.height - 2 * d;
  // Written as a negated test so that NaN sizes are turned away too.
  if (!(w > 0) || !(h > 0)) return std::nullopt;
  if (is_box_shaped(node.type())) {
    if (node.cold().corners.smoothing != 0) return std::nullopt;
    std::array<double, 4> radii{};
    for (int i = 0; i < 4; ++i) {
      const double r = node.cold().corners.radii[i];
      // Radii shrink with the inset and grow with an outset: 8 becomes 5 at d = 3, 0 at d = 10,
      // and 10 at d = -2. A square corner stays square even when the box grows.
      radii[i] = r > 0 ? std::max(r - d, 0.0) : 0.0;
    }
    geom::BezierPath p = geom::rounded_rect_path(w, h, radii, 0);
    // The rounded box is built from the origin at its reduced size, so it has to be shifted by `d`
    // to stay centred on the node.
    return geom::map_points(p, [&](geom::Point q) { return geom::Point{q.x + d, q.y + d}; });
  }
  if (const auto* e = node.as<doc::NodeKind::Ellipse>()) {
    if (std::abs(e->sweep) < 2 * std::numbers::pi - 1e-9 || e->inner != 0) return std::nullopt;
    geom::BezierPath p;
    p.move_to({node.width / 2 + std::abs(w) / 2, node.height / 2});
    geom::append_arc(p, {node.width / 2, node.height / 2}, std::abs(w) / 2, std::abs(h) / 2, 0,
                     2 * std::numbers::pi, 0.05);
    p.close_path();
    return p;
  }
  return std::nullopt;
}

namespace {

// Per-side weights take the rectangle route only with square corners. A rounded box with sides set
// is refused here and by aligned_outer_edge, so it goes to the general outliner.
bool per_side_box(const Node& node) {
  const bool box = node.is(NodeType::Frame) || node.is(NodeType::Rectangle) || node.is(NodeType::Component) ||
                   node.is(NodeType::Instance);
  return node.stroke->sides && box && has_square_corners(node);
}

// The outer edge of a plain one-weight stroke aligned inside or outside a
// closed box or whole ellipse, which is drawn as its two edges; none for
// every other stroke.
std::optional<geom::BezierPath> aligned_outer_edge(const Node& node, bool closed) {
  const doc::StrokeProps& s = node.stroke;
  // Per-side weights never take the one-weight shortcut: it would draw
  // every side at `weight`.
  const bool plain =
      s.dashes.empty() && (!s.width_profile || s.width_profile->points.empty()) && !s.brush && !s.sides;
  if (!plain || !closed || s.align == doc::StrokeAlign::Center) return std::nullopt;
  // An inside stroke has the shape itself as its outer edge, while an outside one reaches a full
  // weight beyond it.
  return inset_shape_path(node, s.align == doc::StrokeAlign::Inside ? 0 : -s.weight);
}

}  // namespace

// True exactly when stroke_path would use the general outliner and its cache. ShapesAhead relies
// on this to prepare only strokes whose result is kept, since the direct routes store nothing.
bool stroke_outlined(const Node& node, bool closed) {
  return !per_side_box(node) && !aligned_outer_edge(node, closed);
}

// `outline` is used only by the general route; the first two work from the node's size and
// corners. The order of the tests must match stroke_outlined.
SharedPath stroke_path(const Node& node, const geom::BezierPath& outline, bool closed) {
  const doc::StrokeProps& s = node.stroke;
  if (per_side_box(node)) {
    return std::make_shared<const geom::BezierPath>(
        rect_stroke_outline(node.width, node.height, *s.sides, s.align));
  }
  if (auto outer = aligned_outer_edge(node, closed)) {
    auto inner = inset_shape_path(node, s.align == doc::StrokeAlign::Inside ? s.weight : 0);
    // An inside stroke whose weight is half the width or more has no inner edge: a 10 wide box at
    // weight 5 leaves a width of 0, so the outer edge alone is returned and the stroke is solid.
    if (inner) outer->elements.insert(outer->elements.end(), inner->elements.begin(), inner->elements.end());
    return std::make_shared<const geom::BezierPath>(std::move(*outer));
  }
  GeometryCache& cache = stroke_cache();
  const std::uint64_t digest = stroke_digest(node, outline, closed);
  if (SharedPath hit = cache.find(digest)) return hit;
  const doc::VectorNetwork* overrides = nullptr;
  if (own_vertex_styles(node)) overrides = &node.as<doc::NodeKind::Vector>()->network;
  auto path =
      std::make_shared<const geom::BezierPath>(pathops::stroke_outline(outline, s, closed, overrides));
  cache.insert(digest, path);
  return path;
}

// Tells whether flattening the network would give at least kLongPathSegments pieces, stopping as
// soon as that is reached. `budget`, when given, is lowered by one for each segment measured and
// can be shared between calls. Running out returns false, so with a budget false may only mean
// that the answer was not reached.
bool long_path(const doc::VectorNetwork& network, std::size_t* budget) {
  if (network.segments.size() >= kLongPathSegments) return true;
  const std::vector<doc::Vertex>& vertices = network.vertices;
  std::size_t steps = 0;
  for (const doc::Segment& seg : network.segments) {
    if (budget) {
      if (*budget == 0) return false;
      --*budget;
    }
    // A segment naming a vertex that doesn't exist counts as one step, which keeps the lookups
    // below within bounds.
    if (seg.is_straight() || seg.a >= vertices.size() || seg.b >= vertices.size()) {
      ++steps;
    } else {
      const geom::Point a{vertices[seg.a].x, vertices[seg.a].y};
      const geom::Point b{vertices[seg.b].x, vertices[seg.b].y};
      steps += geom::flatten_steps(geom::CubicSegment{a, a + seg.ta, b + seg.tb, b}, geom::kFlattenTolerance);
    }
    if (steps >= kLongPathSegments) return true;
  }
  return false;
}

// Streaming is for long vector strokes that need the general outliner and that it reports as
// plain. ShapesAhead leaves these out, so their paths are not put in the cache ahead of drawing.
bool stroke_streamed(const Node& node, bool closed) {
  const auto* vector = node.as<doc::NodeKind::Vector>();
  if (!vector || !long_path(vector->network) || !stroke_outlined(node, closed)) return false;
  return pathops::stroke_outline_is_plain(node.stroke, closed, own_vertex_styles(node) ? &vector->network : nullptr);
}

// Writes the outline into the raster path as it is produced, without building a Bezier path or
// touching the cache. If the outliner declines, whatever was written is dropped and the caller
// gets nothing.
std::optional<RasterPath> streamed_stroke_raster(const Node& node, const geom::BezierPath& outline, bool closed) {
  const auto* vector = node.as<doc::NodeKind::Vector>();
  RasterPathWriter out;
  if (!pathops::stroke_outline_to(out, outline, node.stroke, closed,
                                  vector && own_vertex_styles(node) ? &vector->network : nullptr))
    return std::nullopt;
  return std::move(out).take();
}

// Gives nothing for node types that have no stroke outline here, for strokes with no visible
// paint, and for weights that are zero, negative or NaN. These tests come first because fetching
// the geometry may mean combining a whole boolean operation.
std::optional<SharedPath> node_stroke_path(const doc::Document& document, const Node& node,
                                           const TextServices* text) {
  if (node.is(NodeType::Page) || node.is(NodeType::Group) || node.is(NodeType::Text)) return std::nullopt;
  if (!has_visible_stroke_paint(node) || !(node.stroke->weight > 0)) return std::nullopt;
  auto geometry = stroke_geometry(document, node, text);
  if (!geometry) return std::nullopt;
  return stroke_path(node, *geometry, node_has_fill(node));
}

}  // namespace sketvane::render
