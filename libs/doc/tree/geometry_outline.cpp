/*
 * Builds the local-space path that a layer's fills and strokes use, choosing the construction by
 * node type. Everything is read from the node itself, so no ancestor transform takes part and a
 * page point must be mapped into the layer's space before it is tested against the result. The two
 * path functions differ only for vector layers, where one prefers the filled regions and the other
 * takes the whole network.
 */
#include "doc/tree/geometry_outline.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "doc/vector/vector_path.hpp"
#include "geom/shapes.hpp"

namespace sketvane::doc {

namespace {

double finite_or_zero(double v) { return std::isfinite(v) ? v : 0.0; }

}  // namespace

std::vector<geom::Point> polygon_points(double width, double height, std::uint32_t count) {
  // The lower bound also keeps the division by n away from zero: a count of 0 gives a triangle.
  const std::uint32_t n = std::clamp<std::uint32_t>(count, 3, 120);
  const double cx = finite_or_zero(width) / 2;
  const double cy = finite_or_zero(height) / 2;
  std::vector<geom::Point> out;
  out.reserve(n);
  for (std::uint32_t i = 0; i < n; ++i) {
    // The quarter turn taken off puts vertex 0 at the top. In a 100 by 100 box with n = 4, i = 1
    // gives an angle of 0 and the point (100, 50).
    const double theta = static_cast<double>(i) * 2 * std::numbers::pi / n - std::numbers::pi / 2;
    out.push_back({cx + cx * std::cos(theta), cy + cy * std::sin(theta)});
  }
  return out;
}

std::optional<geom::BezierPath> shape_path(const Node& node) {
  switch (node.type()) {
    case NodeType::Page:
    case NodeType::Group:
    case NodeType::BooleanOp:
      return std::nullopt;
    case NodeType::Frame:
    case NodeType::Section:
    case NodeType::Rectangle:
    case NodeType::Component:
    case NodeType::ComponentSet:
    case NodeType::Instance:
      return geom::rounded_rect_path(node.width, node.height, node.cold().corners.radii,
                                     node.cold().corners.smoothing);
    case NodeType::Text:
    case NodeType::Slice:
      return geom::rounded_rect_path(node.width, node.height, {0, 0, 0, 0}, 0);
    case NodeType::Ellipse: {
      const auto& e = *node.as<NodeKind::Ellipse>();
      return geom::ellipse_path(node.width, node.height, e.start, e.sweep, e.inner);
    }
    case NodeType::Polygon: {
      const auto points = polygon_points(node.width, node.height, node.as<NodeKind::Polygon>()->count);
      // A polygon has one rounding for all its vertices, taken from the first radius; the other
      // three are ignored.
      return geom::rounded_polygon_path(points, node.cold().corners.radii[0]);
    }
    case NodeType::Star: {
      const auto& s = *node.as<NodeKind::Star>();
      const auto points = geom::star_points(node.width, node.height, s.count, s.inner_ratio);
      return geom::rounded_polygon_path(points, node.cold().corners.radii[0]);
    }
    case NodeType::Line: {
      geom::BezierPath p;
      p.move_to({0, 0});
      p.line_to({node.width, 0});
      return p;
    }
    case NodeType::Vector: {
      const VectorNetwork& net = node.as<NodeKind::Vector>()->network;
      // A network that yields no fill, such as an open chain, falls back to its stroke path.
      geom::BezierPath fill = fill_path(net);
      if (!fill.empty()) return fill;
      return to_path(net);
    }
  }
  return std::nullopt;
}

std::optional<geom::BezierPath> node_path(const Node& node) {
  if (const auto* vec = node.as<NodeKind::Vector>()) return to_path(vec->network);
  return shape_path(node);
}

}  // namespace sketvane::doc
