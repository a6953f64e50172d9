#include "engine/canvas/corner_handles.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "doc/tree/geometry.hpp"
#include "engine/json/searches.hpp"
#include "geom/shapes.hpp"
#include "geom/transform.hpp"

namespace sketvane::engine {

namespace {

namespace json = base::json;
using doc::NodeType;

constexpr double kTiny = 1e-9;
constexpr double kMinHalfAngle = 1e-6;
constexpr double kMinScreenSide = 48;
constexpr double kCornerOffset = 10;  // screen points

using geom::dot;
using geom::length;

// Sizes the corner geometry can work with: a negative or non-finite side
// would give a negative largest radius.
bool usable_size(const doc::Node& n) {
  return std::isfinite(n.width) && std::isfinite(n.height) && n.width >= 0 && n.height >= 0;
}

bool has_corner_handles(const doc::Node& n) {
  return is_rectangle_like(n) || n.is(NodeType::Polygon) || n.is(NodeType::Star);
}

std::vector<geom::Point> polygon_points(double w, double h, std::uint32_t count) {
  const std::uint32_t n = std::clamp<std::uint32_t>(count, 3, 120);
  std::vector<geom::Point> out;
  out.reserve(n);
  for (std::uint32_t i = 0; i < n; ++i) {
    const double theta = i * 2 * std::numbers::pi / n - std::numbers::pi / 2;
    out.push_back({w / 2 + std::cos(theta) * w / 2, h / 2 + std::sin(theta) * h / 2});
  }
  return out;
}

double round_one_decimal(double v) { return std::round(v * 10) / 10; }

double clamped_radius(const CornerRecord& r) { return std::clamp(r.radius, 0.0, std::max(r.maximum, 0.0)); }

// The layer-to-page transform and its area scale, when handles can be
// placed through it.
struct Placement {
  geom::Transform transform;
  double scale = 0;
};
std::optional<Placement> placement(const doc::Document& d, NodeId id) {
  const geom::Transform t = doc::world_transform(d, id);
  const double s = std::sqrt(std::abs(t.a * t.d - t.b * t.c));
  if (!std::isfinite(s) || !(s > kTiny)) return std::nullopt;
  return Placement{t, s};
}

}  // namespace

bool is_rectangle_like(const doc::Node& n) {
  switch (n.type()) {
    case NodeType::Frame:
    case NodeType::Section:
    case NodeType::Rectangle:
    case NodeType::Component:
    case NodeType::ComponentSet:
    case NodeType::Instance: return true;
    default: return false;
  }
}

std::optional<CornerRecord> polygon_corner_record(std::span<const geom::Point> points, double radius) {
  if (points.size() < 2) return std::nullopt;
  const geom::Point p0 = points.front();
  const geom::Point e1{points[1].x - p0.x, points[1].y - p0.y};
  const geom::Point e2{points.back().x - p0.x, points.back().y - p0.y};
  const double l1 = length(e1), l2 = length(e2);
  if (!(l1 >= kTiny) || !(l2 >= kTiny)) return std::nullopt;
  const geom::Point u1{e1.x / l1, e1.y / l1}, u2{e2.x / l2, e2.y / l2};
  const double angle = std::acos(std::clamp(dot(u1, u2), -1.0, 1.0));
  const geom::Point bisector{u1.x + u2.x, u1.y + u2.y};
  const double lb = length(bisector);
  if (!(lb > kTiny)) return std::nullopt;
  const double half = angle / 2;
  if (!(half > kMinHalfAngle)) return std::nullopt;
  return CornerRecord{p0, {bisector.x / lb, bisector.y / lb}, half, std::min(l1, l2) / 2 * std::tan(half), radius};
}

std::vector<CornerRecord> corner_handle_records(const doc::Node& n) {
  if (!usable_size(n)) return {};
  const double w = n.width, h = n.height;
  const auto& r = n.cold().corners.radii;
  if (is_rectangle_like(n)) {
    const double d = 1 / std::numbers::sqrt2, q = std::numbers::pi / 4, m = std::min(w, h) / 2;
    return {{{0, 0}, {d, d}, q, m, r[0]},
            {{w, 0}, {-d, d}, q, m, r[1]},
            {{w, h}, {-d, -d}, q, m, r[2]},
            {{0, h}, {d, -d}, q, m, r[3]}};
  }
  std::vector<geom::Point> points;
  if (const auto* p = n.as<doc::NodeKind::Polygon>()) points = polygon_points(w, h, p->count);
  if (const auto* s = n.as<doc::NodeKind::Star>()) points = geom::star_points(w, h, s->count, s->inner_ratio);
  if (auto record = polygon_corner_record(points, r[0])) return {*record};
  return {};
}

std::vector<CornerHandle> corner_handle_points(std::span<const CornerRecord> corners, const geom::Transform& transform,
                                               double minimum, std::size_t first) {
  std::vector<CornerHandle> out;
  out.reserve(corners.size());
  for (std::size_t i = 0; i < corners.size(); ++i) {
    const CornerRecord& c = corners[i];
    const double along = clamped_radius(c) / std::sin(c.half_angle);
    // A floor that is not a number is no floor: the comparison is false.
    const double distance = along < minimum ? minimum : along;
    const geom::Point local{c.point.x + c.direction.x * distance, c.point.y + c.direction.y * distance};
    out.push_back({ShapeHandle{ShapeHandle::Radius{first + i}}, transform.apply(local)});
  }
  return out;
}

std::vector<CornerHandle> corner_handles(const doc::Document& d, std::span<const NodeId> ids, double zoom) {
  if (ids.size() != 1) return {};
  const doc::Node* n = d.node(ids[0]);
  if (!n || n->locked || !n->visible || !has_corner_handles(*n) || !usable_size(*n)) return {};
  const std::optional<Placement> at = placement(d, n->id);
  if (!at || !std::isfinite(zoom) || !(zoom > 0)) return {};
  if (!(std::min(n->width, n->height) * at->scale * zoom >= kMinScreenSide)) return {};
  const double offset = kCornerOffset / (zoom * at->scale);
  std::vector<CornerHandle> out = corner_handle_points(corner_handle_records(*n), at->transform, offset);
  if (const auto* s = n->as<doc::NodeKind::Star>()) {
    const auto points = geom::star_points(n->width, n->height, s->count, s->inner_ratio);
    if (points.size() >= 2) out.push_back({ShapeHandle{ShapeHandle::Ratio{}}, at->transform.apply(points[1])});
  }
  return out;
}

std::optional<std::pair<NodeId, ShapeHandle>> corner_handle_at(const doc::Document& d, std::span<const NodeId> ids,
                                                                double x, double y, double zoom) {
  std::vector<OutlinePoint<ShapeHandle>> points;
  for (const CornerHandle& h : corner_handles(d, ids, zoom)) points.push_back({h.target, h.position});
  const std::optional<ShapeHandle> picked = nearest_within_reach<ShapeHandle>(points, {x, y}, zoom);
  if (!picked) return std::nullopt;
  return std::pair{ids[0], *picked};
}

std::optional<json::Value> corner_handle_drag(const doc::Document& d, NodeId id, const ShapeHandle& target, double x,
                                              double y, bool separate) {
  const doc::Node* n = d.node(id);
  if (!n || !usable_size(*n)) return std::nullopt;
  const geom::Point g = geom::affine_inverse(doc::world_transform(d, id)).apply({x, y});
  if (!std::isfinite(g.x) || !std::isfinite(g.y)) return std::nullopt;
  if (std::holds_alternative<ShapeHandle::Ratio>(target.value)) {
    const auto* s = n->as<doc::NodeKind::Star>();
    if (!s) return std::nullopt;
    const geom::Point half{n->width / 2, n->height / 2};
    const auto points = geom::star_points(n->width, n->height, s->count, 1.0);
    if (points.size() < 2) return std::nullopt;
    const geom::Point u{points[1].x / half.x - 1, points[1].y / half.y - 1};
    const geom::Point v{g.x / half.x - 1, g.y / half.y - 1};
    const double ratio = dot(u, v) / std::max(dot(u, u), 1e-12);
    if (!std::isfinite(ratio)) return std::nullopt;
    return json::Value(json::Object{{"innerRadius", json::Value::f64_or_null(std::clamp(ratio, 0.001, 1.0))}});
  }
  const std::uint64_t i = std::get<ShapeHandle::Radius>(target.value).corner;
  const std::vector<CornerRecord> records = corner_handle_records(*n);
  if (i >= records.size()) return std::nullopt;
  const CornerRecord& c = records[i];
  const double projected = dot({g.x - c.point.x, g.y - c.point.y}, c.direction) * std::sin(c.half_angle);
  if (!std::isfinite(projected)) return std::nullopt;
  const double r = std::clamp(projected, 0.0, std::max(c.maximum, 0.0));
  std::string_view property = "cornerRadius";
  if (separate && is_rectangle_like(*n)) {
    static constexpr std::string_view kCorner[] = {"topLeftRadius", "topRightRadius", "bottomRightRadius",
                                                   "bottomLeftRadius"};
    if (i >= 4) return std::nullopt;
    property = kCorner[i];
  }
  return json::Value(json::Object{{json::Key(property), json::Value::f64_or_null(r)}});
}

std::optional<double> corner_handle_value(const doc::Document& d, NodeId id, const ShapeHandle& target) {
  const doc::Node* n = d.node(id);
  if (!n) return std::nullopt;
  if (std::holds_alternative<ShapeHandle::Ratio>(target.value)) {
    const auto* s = n->as<doc::NodeKind::Star>();
    if (!s) return std::nullopt;
    return round_one_decimal(s->inner_ratio * 100);
  }
  const std::uint64_t i = std::get<ShapeHandle::Radius>(target.value).corner;
  const std::vector<CornerRecord> records = corner_handle_records(*n);
  if (i >= records.size()) return std::nullopt;
  return round_one_decimal(clamped_radius(records[i]));
}

}  // namespace sketvane::engine
