#include "engine/canvas/canvas_ops.hpp"

#include <algorithm>
#include <cmath>

#include "doc/tree/geometry.hpp"
#include "engine/core/engine.hpp"

namespace sketvane::engine {
namespace {

constexpr std::size_t kAncestorSteps = 10'001;
constexpr double kDragPixels = 2;
constexpr double kTinyHandle = 1e-9;

bool bounds_finite(const geom::Bounds& b) {
  return std::isfinite(b.x0) && std::isfinite(b.y0) && std::isfinite(b.x1) && std::isfinite(b.y1);
}

std::optional<geom::Point> normalised(geom::Point v) {
  const double len = std::hypot(v.x, v.y);
  if (!(len > kTinyHandle)) return std::nullopt;
  return geom::Point{v.x / len, v.y / len};
}

}  // namespace

geom::Transform absolute_transform(const doc::Document& document, NodeId id) {
  const doc::Node* n = document.node(id);
  if (n == nullptr) return {};
  geom::Transform t = n->transform;
  std::optional<NodeId> up = n->parent;
  for (std::size_t step = 0; up && step < kAncestorSteps; ++step) {
    const doc::Node* p = document.node(*up);
    if (p == nullptr || p->is(doc::NodeType::Page)) break;
    t = geom::affine_mul(p->transform, t);
    up = p->parent;
  }
  return t;
}

std::optional<geom::Bounds> node_box_bounds(const doc::Document& document, const geom::Transform& extra, NodeId id) {
  const doc::Node* n = document.node(id);
  if (n == nullptr) return std::nullopt;
  const geom::Transform t = geom::affine_mul(extra, absolute_transform(document, id));
  return geom::transformed_rect_bounds(t, geom::Bounds{0, 0, n->width, n->height});
}

std::optional<geom::Bounds> node_box_snap_bounds(const doc::Document& document, const geom::Transform& extra,
                                                 NodeId id) {
  auto b = node_box_bounds(document, extra, id);
  if (!b || !bounds_finite(*b)) return std::nullopt;
  return b;
}

std::optional<std::pair<geom::Point, geom::Point>> side_marker_segment(const Engine& engine,
                                                                       std::span<const NodeId> ids, bool vertical,
                                                                       double size) {
  const OpenDoc* tab = engine.active_tab();
  if (tab == nullptr) return std::nullopt;
  std::optional<geom::Bounds> all;
  for (NodeId id : ids) all = geom::unite(all, doc::world_bounds(*tab->document, id));
  if (!all) return std::nullopt;
  const double offset = std::isfinite(size) ? std::clamp(size / 2, 3.0, 24.0) : 3.0;
  if (vertical) return std::pair{geom::Point{all->x0 - offset, all->y0}, geom::Point{all->x0 - offset, all->y1}};
  return std::pair{geom::Point{all->x0, all->y0 - offset}, geom::Point{all->x1, all->y0 - offset}};
}

base::json::Value guide_args_with_frame(const base::json::Value& args, NodeId owner, NodeId page) {
  if (owner == page) return args;
  if (!args.is_object() && !args.is_null()) return args;
  base::json::Object out = args.is_object() ? base::json::Object(args.as_object()) : base::json::Object();
  out.insert("frame", base::json::Value(owner));
  return base::json::Value(std::move(out));
}

bool drag_started(const DragStart& gesture, const geom::Transform& transform, double x, double y) {
  const geom::Point p = transform.apply(geom::Point{x, y});
  const double distance = std::hypot(p.x - gesture.start.x, p.y - gesture.start.y) * gesture.pixel_scale;
  return distance >= kDragPixels;
}

geom::Point transform_vector(const geom::Transform& t, double dx, double dy) {
  return {t.a * dx + t.c * dy, t.b * dx + t.d * dy};
}

std::vector<std::vector<geom::Point>> collect_polylines(std::span<const geom::PathEl> elements) {
  std::vector<std::vector<geom::Point>> out;
  for (const geom::PathEl& el : elements) {
    if (const auto* m = std::get_if<geom::MoveTo>(&el)) {
      out.push_back({m->p});
    } else if (const auto* l = std::get_if<geom::LineTo>(&el)) {
      if (!out.empty()) out.back().push_back(l->p);
    }
  }
  return out;
}

bool vertex_has_handle(const doc::VectorNetwork& network, std::uint64_t vertex) {
  auto non_zero = [](geom::Point h) { return !(h.x == 0 && h.y == 0); };
  for (const doc::Segment& s : network.segments) {
    if (s.a == vertex && non_zero(s.ta)) return true;
    if (s.b == vertex && non_zero(s.tb)) return true;
  }
  return false;
}

geom::Point end_vertex_direction(const doc::VectorNetwork& network, std::uint64_t vertex, double length,
                                 geom::Point fallback) {
  const doc::Segment* only = nullptr;
  std::size_t meeting = 0;
  for (const doc::Segment& s : network.segments) {
    if (s.a != vertex && s.b != vertex) continue;
    ++meeting;
    only = &s;
  }
  geom::Point dir = fallback;
  if (meeting == 1) {
    const bool at_start = only->a == vertex;
    const geom::Point handle = at_start ? only->ta : only->tb;
    const std::uint64_t other = at_start ? only->b : only->a;
    if (auto d = normalised({-handle.x, -handle.y})) {
      dir = *d;
    } else if (vertex < network.vertices.size() && other < network.vertices.size()) {
      const doc::Vertex& from = network.vertices[vertex];
      const doc::Vertex& to = network.vertices[other];
      if (auto d2 = normalised({from.x - to.x, from.y - to.y})) dir = *d2;
    }
  }
  return {dir.x * length, dir.y * length};
}

}  // namespace sketvane::engine
